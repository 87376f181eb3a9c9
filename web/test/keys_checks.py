"""The keys panel as a person uses it: its buttons clicked with the (trusted)
mouse, the keys to bind pressed as trusted key events, and the game reading
a rebound key as the key it stands for. Each check returns None or what went
wrong.
"""

import input_checks as ic
import player_checks as pc

BUTTON = "document.querySelector('#keys button[data-setting=\"%s\"]')"
SAID = "document.getElementById('keys-said').textContent"


def shown(b, setting):
    return b.evaluate(BUTTON % setting + ".textContent")


def bind(b, setting, name):
    """Clicks the button of `setting` and presses the key `name`."""
    pc.click(b, "#keys button[data-setting='%s']" % setting)
    b.wait_for(BUTTON % setting + ".classList.contains('listening')", 5)
    ic.tap_key(b, name)


def check_rebinding(b, base, expect, compare):
    """Player 1's left bound to J: a key taken or a menu letter refused with
    a sentence, J held moves the top tank left (repeated for player 1), the
    letters set puts player 2 on A, and the reset gives the game's keys back;
    ending on the replay tool's screen for the keys the game read."""
    ic.start_live(b, base)
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    bind(b, "player1.left", "j")
    if shown(b, "player1.left") != "J" or b.evaluate("document.activeElement.id") != "screen":
        return "keys: after J the button shows %r, the focus is on %r" % (
            shown(b, "player1.left"), b.evaluate("document.activeElement.id"))
    bind(b, "player2.fire", "j")
    if "J drives Player 1's left already" not in b.evaluate(SAID) or \
            shown(b, "player2.fire") != "press a key":
        return "keys: J for a second action: %r, the button %r" % (
            b.evaluate(SAID), shown(b, "player2.fire"))
    ic.tap_key(b, "p")
    if "P is a menu key" not in b.evaluate(SAID):
        return "keys: P bound: %r" % b.evaluate(SAID)
    ic.tap_key(b, "Escape")
    if shown(b, "player2.fire") != "0":
        return "keys: after Escape player 2's fire shows %r" % shown(b, "player2.fire")
    pc.click(b, "#screen")

    ic.tap_key(b, "p")
    ic.wait_reads(b, "p", 1)
    ic.key(b, "keyDown", "j")
    try:
        ic.wait_reads(b, ",", 12, 10)  # a press, then the game's repeat for player 1
    finally:
        ic.key(b, "keyUp", "j")
    if ic.reads_of(b, "j"):
        return "keys: the game read J itself"
    # The letters set: player 2 on A, D and S.
    b.evaluate("(() => { const s = document.getElementById('key-set'); s.value = 'letters'; "
               "s.dispatchEvent(new Event('change')); })()")
    if shown(b, "player2.left") != "A" or shown(b, "player1.left") != ",":
        return "keys: the letters set shows %r and %r" % (shown(b, "player2.left"),
                                                          shown(b, "player1.left"))
    ic.tap_key(b, "a")
    ic.wait_reads(b, "4", 1)
    pc.click(b, "#keys-reset")
    ic.tap_key(b, "j")
    ic.wait_reads(b, "j", 1)
    commas = ic.reads_of(b, ",")
    script = "p " + ", " * commas + "4 j"
    return compare("rebound keys", ic.stop_live(b), expect(script), reads=False)


def check_keys_remembered(b, base):
    """Out of the test mode the page keeps the keys for the next visit."""

    def visit():
        b.navigate("about:blank")
        b.navigate(base)
        b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)

    try:
        visit()
        bind(b, "player2.right", "k")
        visit()
        if shown(b, "player2.right") != "K":
            return "keys remembered: bound K, the next visit shows %r" % shown(b, "player2.right")
        # A text the game refuses (kept by another build): the game's keys, said so.
        b.evaluate("localStorage.setItem('murgolax-keys', JSON.stringify({set: 'keypad', keys: "
                   "{'player1.left': 'q', 'player1.right': '.', 'player1.fire': 'space', "
                   "'player2.left': '4', 'player2.right': '6', 'player2.fire': '0'}}))")
        visit()
        b.wait_for(SAID + ".length > 0", 10)
        if shown(b, "player1.left") != "," or "menu key" not in b.evaluate(SAID):
            return "keys remembered: a refused text gave %r, %r" % (shown(b, "player1.left"),
                                                                    b.evaluate(SAID))
    finally:
        b.evaluate("localStorage.clear()")
    return None


EDGE = """(() => {
  const e = document.getElementById('edge'), r = e.getBoundingClientRect();
  const box = document.getElementById('screen').getBoundingClientRect();
  return {shown: !e.hidden, text: e.textContent, top: r.top - box.top, width: r.width - box.width,
          focus: document.activeElement.id || document.activeElement.tagName};
})()"""


def check_focus_edge(b, base):
    """Keys that would go nowhere are said so on the picture's top edge:
    after Tab moves the focus to the page's own controls; a click on the
    words gives the game the keys again."""
    ic.start_live(b, base)
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    pc.click(b, "#screen")
    if b.evaluate(EDGE)["shown"]:
        return "focus: the edge speaks while the game has the keys"
    b.page("Input.dispatchKeyEvent", type="keyDown", key="Tab", code="Tab",
           windowsVirtualKeyCode=9)
    b.page("Input.dispatchKeyEvent", type="keyUp", key="Tab", code="Tab", windowsVirtualKeyCode=9)
    b.wait_for("!document.getElementById('edge').hidden", 5)
    got = b.evaluate(EDGE)
    if "Click the game" not in got["text"] or abs(got["top"]) > 1 or abs(got["width"]) > 1:
        return "focus: after Tab (to %s) the edge says %r at %s" % (got["focus"], got["text"], got)
    pc.click(b, "#edge")
    got = b.evaluate(EDGE)
    if got["shown"] or got["focus"] != "screen":
        return "focus: after a click on the words, shown %s and the focus on %s" % (
            got["shown"], got["focus"])
    ic.stop_live(b)
    return None
