"""Who plays each tank, chosen on the page as a person chooses it: the
rows of choices beside the screen clicked with the (trusted) mouse, and the
choice kept for the next visit (the WHO keys of a touch screen are tapped
in input_checks.py). Each check returns None or what went wrong.
"""

import json
import time

import input_checks as ic

# The game's key reads of each tank's keys (the computer presses ",", "."
# and space for the top tank, "4", "6" and "0" for the bottom one).
TOP_KEYS = ",. "
BOTTOM_KEYS = "460"

SEATS = "[1, 2].map(t => Number(document.querySelector('#seat' + t + ' input:checked').value))"


def click(b, selector):
    """A trusted click of the left mouse button in the middle of an element."""
    x, y = ic.centre(b, selector)
    for kind in ("mousePressed", "mouseReleased"):
        b.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def choose(b, tank, seat):
    """Clicks the choice `seat` (0 a person, 1 to 3 the computer at easy,
    normal, hard) in the row of `tank` (1 the top tank, 2 the bottom one)."""
    click(b, "#seat%d label:has(input[value='%d'])" % (tank, seat))


def reads_among(b, characters):
    return b.evaluate("murgolaxMetrics.keys.filter(k => %s.includes(k[1])).length" %
                      json.dumps([ord(c) for c in characters]))


def wait_among(b, characters, count, timeout):
    b.wait_for("murgolaxMetrics.keys.filter(k => %s.includes(k[1])).length >= %d" % (
        json.dumps([ord(c) for c in characters]), count), timeout)


def held_reads(b, name, read_as, seconds):
    """Holds the trusted key `name` for `seconds`; how many reads of
    `read_as` the game made meanwhile."""
    before = ic.reads_of(b, read_as)
    ic.key(b, "keyDown", name)
    time.sleep(seconds)
    ic.key(b, "keyUp", name)
    time.sleep(0.1)
    return ic.reads_of(b, read_as) - before


def check_computer_on_top(b, base):
    """The computer chosen for the top tank with the mouse: the keys go back
    to the game, the top tank moves with nobody typing, the person's keys
    (either set) drive the bottom tank, and a person chosen again during
    the battle takes over once the battle stops for the quit prompt."""
    ic.start_live(b, base)
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    choose(b, 1, 3)
    got = (b.evaluate(SEATS), b.evaluate("document.activeElement.id"))
    if got != ([3, 0], "screen"):
        return "players: after the click the choices are %s and the focus is on %r" % got
    time.sleep(0.3)
    ic.tap_key(b, "p")
    ic.wait_reads(b, "p", 1)
    try:
        wait_among(b, TOP_KEYS, 3, 15)
    except TimeoutError:
        return "players: the computer moved the top tank %d times in 15 s" % reads_among(b, TOP_KEYS)
    if reads_among(b, BOTTOM_KEYS):
        return "players: with nobody typing the bottom tank moved"
    # Held for a second and a half: a press, then 30 repeats a second.
    moved = (held_reads(b, ".", "6", 1.5), held_reads(b, "4", "4", 1.5))
    if min(moved) < 10:
        return "players: player 1's '.' moved the bottom tank %d times, '4' %d times" % moved
    choose(b, 1, 0)
    # The computer moves at least every 3 s against a tank that waits.
    try:
        wait_among(b, TOP_KEYS, reads_among(b, TOP_KEYS) + 1, 10)
    except TimeoutError:
        return "players: the computer left the battle in play when a person was chosen"
    for name in "qn":
        ic.tap_key(b, name)
        ic.wait_reads(b, name, 1)
    time.sleep(0.5)
    before = reads_among(b, TOP_KEYS)
    time.sleep(2)
    if reads_among(b, TOP_KEYS) != before:
        return "players: the computer still plays after the quit prompt with a person chosen"
    ic.stop_live(b)
    return None


def check_computer_on_both(b, base):
    """The computer on both tanks: it starts a match on its own and plays
    both tanks, and typed keys do nothing."""
    ic.start_live(b, base)
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    choose(b, 1, 2)
    choose(b, 2, 1)
    if b.evaluate(SEATS) != [2, 1]:
        return "players: after two clicks the choices are %s" % b.evaluate(SEATS)
    try:
        ic.wait_reads(b, "p", 1, 15)
        wait_among(b, TOP_KEYS, 2, 20)
        wait_among(b, BOTTOM_KEYS, 2, 20)
    except TimeoutError:
        return "players: on its own the computer read %d 'p', %d top and %d bottom keys" % (
            ic.reads_of(b, "p"), reads_among(b, TOP_KEYS), reads_among(b, BOTTOM_KEYS))
    ic.tap_key(b, "q")
    time.sleep(1)
    if ic.reads_of(b, "q"):
        return "players: a key typed while the computer plays both tanks reached the game"
    ic.stop_live(b)
    return None


# What the page stored, and the choices it shows on the next visit: its own
# record, and the bottom tank's alone as the page kept it before.
REMEMBERED = [
    ({"murgolax-players": "13"}, [1, 3]),
    ({"murgolax-opponent": "2"}, [0, 2]),
    ({"murgolax-players": "x9"}, [0, 0]),
    ({}, [0, 0]),
]


def check_remembered(b, base):
    """The page (out of its test mode) keeps the choices for the next visit."""

    def visit():
        b.navigate("about:blank")
        b.navigate(base)
        b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)

    wrong = []
    try:
        visit()
        choose(b, 1, 2)
        choose(b, 2, 3)
        visit()
        if b.evaluate(SEATS) != [2, 3]:
            wrong.append("clicked 2 and 3, the next visit shows %s" % b.evaluate(SEATS))
        for stored, want in REMEMBERED:
            b.evaluate("localStorage.clear(); Object.entries(%s).forEach(e => "
                       "localStorage.setItem(e[0], e[1]))" % json.dumps(stored))
            visit()
            if b.evaluate(SEATS) != want:
                wrong.append("stored %s, shown %s" % (stored, b.evaluate(SEATS)))
    finally:
        b.evaluate("localStorage.clear()")
    return "players remembered: " + "; ".join(wrong) if wrong else None
