"""The page played as a person plays it: trusted input through the DevTools
protocol (keys, touches with several fingers), gamepads as the Gamepad API
reports them, and the last screen compared with the replay tool's.

Each check loads the page in its test mode behind a script of idle reads,
so that only the input sent here reaches the game; it then asks the page to
stop at its next key read and compares that screen with the screen the
replay tool gives for a key script with the same effect. Each returns None
or what went wrong.
"""

import time

# Idle reads behind which the checks type: more than any check makes.
IDLE = "idle*9000000"

# Both tanks pushed to their edges (top tank right to 580, bottom tank left
# to 2), player 1 firing from there (a miss), then the quit prompt answered
# no: what the touch and gamepad checks play.
EDGES_SCRIPT = "p " + ". " * 40 + "4 " * 40 + "space q n"

VK = {",": 188, ".": 190, " ": 32, "p": 80, "q": 81, "n": 78, "x": 88, "y": 89, "Pause": 19,
      "4": 100, "6": 102, "0": 96}
CODES = {",": "Comma", ".": "Period", " ": "Space", "p": "KeyP", "q": "KeyQ", "n": "KeyN",
         "x": "KeyX", "y": "KeyY", "Pause": "Pause", "4": "Numpad4", "6": "Numpad6", "0": "Numpad0"}


def key(b, kind, name):
    """A trusted key event: kind "keyDown" or "keyUp"; `name` one of
    CODES, any lower-case letter, "Enter" or "Escape"."""
    if len(name) == 1 and name.isalpha():
        code, vk = "Key" + name.upper(), ord(name.upper())
    elif name in ("Enter", "Escape"):
        code, vk = name, {"Enter": 13, "Escape": 27}[name]
    else:
        code, vk = CODES[name], VK[name]
    params = {"type": kind, "key": name, "code": code, "windowsVirtualKeyCode": vk}
    if kind == "keyDown" and (len(name) == 1 or name == "Enter"):
        params["text"] = "\r" if name == "Enter" else name
    if code.startswith("Numpad"):
        params["location"] = 3
    b.page("Input.dispatchKeyEvent", **params)


def tap_key(b, name):
    key(b, "keyDown", name)
    key(b, "keyUp", name)


def reads_of(b, character):
    """Key reads of `character`, either case."""
    return b.evaluate("murgolaxMetrics.keys.filter(k => k[1] === %d || k[1] === %d).length" % (
        ord(character), ord(character.upper())))


def all_reads(b):
    return b.evaluate("murgolaxMetrics.keys.length")


def start_live(b, base):
    b.navigate("about:blank")
    b.navigate(base + "#test=" + IDLE)
    b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)


def stop_live(b, timeout=20):
    """Stops the program at its next key read; returns the page's result."""
    b.evaluate("window.murgolaxStopTest = true")
    text = b.wait_for("(document.getElementById('result') || {}).textContent", timeout)
    import json
    return json.loads(text)


def wait_reads(b, character, count, timeout=10):
    b.wait_for("murgolaxMetrics.keys.filter(k => k[1] === %d || k[1] === %d).length >= %d" % (
        ord(character), ord(character.upper()), count), timeout)


def enter_battle_by_keys(b, base):
    start_live(b, base)
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    tap_key(b, "p")
    wait_reads(b, "p", 1)
    time.sleep(0.3)


def check_keyboard(b, base, expect, compare):
    """Typed keys and both players' held keys at once, from the keyboard."""
    enter_battle_by_keys(b, base)
    key(b, "keyDown", ".")
    key(b, "keyDown", "4")
    time.sleep(2.5)
    counts = (reads_of(b, "."), reads_of(b, "4"))
    key(b, "keyUp", ".")
    key(b, "keyUp", "4")
    # Both repeat at once: a press, then 30 a second after half a second.
    if min(counts) < 38:
        return "held keys: '.' read %d times, '4' %d times in 2.5 s" % counts
    tap_key(b, " ")
    for name in "qn":
        tap_key(b, name)
        wait_reads(b, name, 1)
    return compare("keyboard, both players holding keys", stop_live(b), expect(EDGES_SCRIPT),
                   reads=False)


def check_pause_with_held_key(b, base, expect, compare):
    """Pause while a battle key is held: nothing repeats to end it, a new
    key ends it, and the held key repeats again only once pressed anew."""
    enter_battle_by_keys(b, base)
    key(b, "keyDown", ".")
    wait_reads(b, ".", 4)
    tap_key(b, "Pause")
    time.sleep(0.2)
    paused_at = all_reads(b)
    time.sleep(1.0)
    if all_reads(b) != paused_at:
        return "pause: %d keys read while paused with '.' held" % (all_reads(b) - paused_at)
    tap_key(b, "x")
    time.sleep(1.0)
    if reads_of(b, "x") != 0:
        return "pause: the key that ended the pause was read too"
    if all_reads(b) != paused_at:
        return "pause: '.' held through the pause repeated %d times after it" % (
            all_reads(b) - paused_at)
    key(b, "keyUp", ".")
    key(b, "keyDown", ".")
    time.sleep(2.2)
    key(b, "keyUp", ".")
    if reads_of(b, ".") < 40:
        return "pause: '.' pressed anew read only %d times in all" % reads_of(b, ".")
    return compare("pause with a key held", stop_live(b), expect("p " + ". " * 40), reads=False)


# ---- touch ----

def centre(b, selector):
    return b.evaluate("(() => { const r = document.querySelector(%r).getBoundingClientRect(); "
                      "return [r.left + r.width / 2, r.top + r.height / 2]; })()" % selector)


def touch(b, kind, points):
    b.page("Input.dispatchTouchEvent", type=kind,
           touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points])


def tap(b, selector, finger=9):
    """The shortest tap: the finger lifted as soon as the page has seen it
    land, within one frame, before the game's next key read."""
    x, y = centre(b, selector)
    touch(b, "touchStart", [(finger, (x, y))])
    touch(b, "touchEnd", [])


LAYOUT = """(() => {
  const box = document.getElementById('screen').getBoundingClientRect();
  const keys = Array.from(document.querySelectorAll('.pad .key')).filter(k => !k.hidden);
  const small = keys.filter(k => { const r = k.getBoundingClientRect();
                                   return r.width < 44 || r.height < 44; }).length;
  // The battlefield's middle: all but a 5 % border of the picture.
  const mx = box.width * 0.05, my = box.height * 0.05;
  const over = keys.filter(k => { const r = k.getBoundingClientRect();
    return r.right > box.left + mx && r.left < box.right - mx &&
           r.bottom > box.top + my && r.top < box.bottom - my; }).length;
  const outside = keys.filter(k => { const r = k.getBoundingClientRect();
    return r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight; }).length;
  const pad1 = document.getElementById('pad1').getBoundingClientRect();
  const pad2 = document.getElementById('pad2').getBoundingClientRect();
  const scrolls = document.scrollingElement.scrollHeight > innerHeight + 1 ||
                  document.scrollingElement.scrollWidth > innerWidth + 1;
  const menu = ['#pad1', '#pad2'].map(p => Array.from(document.querySelectorAll(p + ' .menu .key'))
    .filter(k => !k.hidden).map(k => k.dataset.key).join(' '));
  return {touch: document.documentElement.classList.contains('touch'), keys: keys.length, menu: menu,
          small: small, over: over, outside: outside,
          pad1: [pad1.left, pad1.top, pad1.right, pad1.bottom],
          pad2: [pad2.left, pad2.top, pad2.right, pad2.bottom],
          box: [box.left, box.top, box.right, box.bottom], height: innerHeight, scrolls: scrolls,
          sides: document.documentElement.classList.contains('sides'),
          turned: getComputedStyle(document.getElementById('pad1')).transform,
          select: getComputedStyle(document.querySelector('.pad .key')).userSelect};
})()"""

# The arrow of player P's pad (1 or 2) that points to the screen's left or
# right as it is drawn: a pad turned half round shows its left arrow
# pointing to the screen's right.
ARROW = """((player, way) => {
  const pad = document.getElementById('pad' + player);
  const turned = new DOMMatrix(getComputedStyle(pad).transform).a < 0;
  for (const name of ['left', 'right']) {
    const drawn = pad.querySelector('[data-key=' + name + ']').textContent[0] === '\u25C0' ?
        'left' : 'right';
    if ((turned ? {left: 'right', right: 'left'}[drawn] : drawn) === way)
      return '#pad' + player + ' [data-key=' + name + ']';
  }
  return null;
})"""


def arrow(b, player, way):
    """The selector of player `player`'s arrow pointing `way` on the screen."""
    return b.evaluate("%s(%d, %r)" % (ARROW, player, way))


def check_touch_layout(b):
    """The controls of both players on their own edges (or, on a phone held
    sideways, at their own sides of the picture, which is then at least 80 %
    of the screen's height), thumb-sized, off the battlefield's middle,
    within the screen, and a page that neither scrolls nor selects."""
    try:
        # The menu keys show from the game's first key read on.
        b.wait_for("(%s).menu.join() === 'P I Q WHO,P I Q full WHO'" % LAYOUT, 5)
    except TimeoutError:
        pass
    got = b.evaluate(LAYOUT)
    wrong = []
    # At the title menu: P, I and Q for each player, who plays their tank,
    # and full screen.
    if not got["touch"] or got["menu"] != ["P I Q WHO", "P I Q full WHO"] or got["keys"] != 15:
        wrong.append("touch controls %s with %d keys, menus %s" % (
            "shown" if got["touch"] else "not shown", got["keys"], got["menu"]))
    if got["small"]:
        wrong.append("%d keys smaller than 44 CSS px" % got["small"])
    if got["over"]:
        wrong.append("%d keys over the battlefield's middle" % got["over"])
    if got["outside"]:
        wrong.append("%d keys outside the screen" % got["outside"])
    pad1, pad2, box = got["pad1"], got["pad2"], got["box"]
    if got["sides"]:
        if not (pad1[2] <= box[0] + 1 and pad2[0] >= box[2] - 1):
            wrong.append("player 1's controls not left of the picture or player 2's not right")
        if got["turned"] not in ("none", ""):
            wrong.append("player 1's controls turned at a side")
        if box[3] - box[1] < 0.8 * got["height"]:
            wrong.append("the picture is %.0f px high of %d" % (box[3] - box[1], got["height"]))
    else:
        if not (pad1[1] <= box[1] and pad2[3] >= box[3]):
            wrong.append("player 1's controls not above the picture or player 2's not below")
        if got["turned"] in ("none", ""):
            wrong.append("player 1's controls not turned to face them")
    if got["scrolls"]:
        wrong.append("the page scrolls")
    if got["select"] != "none":
        wrong.append("a long press selects the controls' text")
    return "; ".join(wrong) or None


def check_arrows(b):
    """In a battle: each arrow, tapped, moves its player's tank the way it
    points on the screen (as its player sees it)."""
    moves = {(1, "left"): ",", (1, "right"): ".", (2, "left"): "4", (2, "right"): "6"}
    for (player, way), key_read in moves.items():
        before = reads_of(b, key_read)
        selector = arrow(b, player, way)
        tap(b, selector)
        try:
            wait_reads(b, key_read, before + 1, 5)
        except TimeoutError:
            return "touch: player %d's arrow pointing %s (%s) did not give %r" % (
                player, way, selector, key_read)
    return None


# The choice for the top tank in the row beside the screen.
TOP_SEAT = "Number(document.querySelector('#seat1 input:checked').value)"


def check_who_keys(b):
    """On a touch screen (the title menu shown): each tap of player 1's WHO
    key steps the top tank through the choices, and four come back round."""
    shown = "document.querySelector('#pad1 [data-key=WHO]').textContent"
    steps = []
    for _ in range(4):
        tap(b, "#pad1 [data-key=WHO]")
        steps.append((b.evaluate(TOP_SEAT), b.evaluate(shown)))
    want = [(1, "CPUeasy"), (2, "CPUnormal"), (3, "CPUhard"), (0, "YOUplays")]
    if steps != want:
        return "players: player 1's WHO key gave %s, not %s" % (steps, want)
    return None


def check_fullscreen_key(b):
    """Player 2's FULL key puts the game in full screen and takes it out."""
    for want in ("true", "false"):
        tap(b, "#pad2 [data-key=full]")
        try:
            b.wait_for("(document.fullscreenElement === document.getElementById('stage')) === %s"
                       % want, 5)
        except TimeoutError:
            return "touch: the FULL key left full screen %s" % (
                "off" if want == "true" else "on")
    return None


def check_touch(b, base, expect, compare, width, height):
    """Two players on one tablet: two fingers holding both players'
    directions, a third firing, then the menu keys; ending on the replay
    tool's screen for the same keys."""
    b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    b.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
           deviceScaleFactor=1, mobile=True)
    try:
        start_live(b, base)
        failure = check_touch_layout(b) or check_who_keys(b) or check_fullscreen_key(b)
        if failure:
            return "touch layout %dx%d: %s" % (width, height, failure)
        tap(b, "#pad2 [data-key=P]")
        wait_reads(b, "p", 1)
        try:
            b.wait_for("(%s).menu.join() === 'Q WHO,Q full WHO'" % LAYOUT, 3)
        except TimeoutError:
            return "touch: in a battle the menus offer %s, not Q" % b.evaluate(LAYOUT)["menu"]
        failure = check_arrows(b)
        if failure:
            return "%s (%dx%d)" % (failure, width, height)
        # From here to the quit prompt the battle goes on: its menu keys stay.
        b.evaluate("window.murgolaxMenuChanges = 0; new MutationObserver(m => "
                   "murgolaxMenuChanges += m.length).observe(document.getElementById('stage'), "
                   "{attributes: true, subtree: true, attributeFilter: ['hidden']})")
        time.sleep(0.3)
        right1 = centre(b, arrow(b, 1, "right"))
        left2 = centre(b, arrow(b, 2, "left"))
        fire1 = centre(b, "#pad1 [data-key=fire]")
        touch(b, "touchStart", [(1, right1)])
        touch(b, "touchStart", [(1, right1), (2, left2)])
        time.sleep(2.5)
        counts = (reads_of(b, "."), reads_of(b, "4"))
        if min(counts) < 38:
            return "touch: two fingers held, '.' read %d times, '4' %d times in 2.5 s" % counts
        # A third finger fires while the two stay down.
        touch(b, "touchStart", [(1, right1), (2, left2), (3, fire1)])
        time.sleep(0.1)
        touch(b, "touchMove", [(1, right1), (2, left2)])
        touch(b, "touchEnd", [])
        wait_reads(b, " ", 1)
        if reads_of(b, " ") != 1:
            return "touch: the third finger fired %d times" % reads_of(b, " ")
        changes = b.evaluate("murgolaxMenuChanges")
        if changes:
            return "touch: the menu keys changed %d times while tanks moved and fired" % changes
        tap(b, "#pad1 [data-key=Q]")
        wait_reads(b, "q", 1)
        try:
            b.wait_for("(%s).menu[0] === 'Y N WHO'" % LAYOUT, 3)
        except TimeoutError:
            return "touch: at the quit prompt the menus offer %s" % b.evaluate(LAYOUT)["menu"]
        tap(b, "#pad1 [data-key=N]")
        wait_reads(b, "n", 1)
        return compare("touch, three fingers", stop_live(b), expect(EDGES_SCRIPT), reads=False)
    finally:
        b.page("Emulation.setTouchEmulationEnabled", enabled=False)
        b.page("Emulation.clearDeviceMetricsOverride")


# ---- gamepads ----

# Pads whose readings the checks set, as navigator.getGamepads() returns them.
FAKE_PADS = """
  window.murgolaxFakePads = [];
  navigator.getGamepads = () => window.murgolaxFakePads;
  window.murgolaxPlugPad = (index) => {
    const pad = {index: index, id: 'check pad ' + index, connected: true, mapping: 'standard',
                 buttons: [], axes: [0, 0, 0, 0]};
    for (let i = 0; i < 17; ++i) pad.buttons.push({pressed: false, value: 0});
    window.murgolaxFakePads[index] = pad;
    const event = new Event('gamepadconnected');
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  window.murgolaxPadButton = (index, button, down) => {
    window.murgolaxFakePads[index].buttons[button] = {pressed: down, value: down ? 1 : 0};
  };
"""


def check_pads_in_page(b, base, expect, compare):
    """Two pads plugged in one after the other drive both tanks through the
    page's reading of the Gamepad API, ending on the replay tool's screen."""
    script = b.page("Page.addScriptToEvaluateOnNewDocument", source=FAKE_PADS)["identifier"]
    try:
        start_live(b, base)

        def press(index, button, hold=0.1):
            b.evaluate("murgolaxPadButton(%d, %d, true)" % (index, button))
            time.sleep(hold)
            b.evaluate("murgolaxPadButton(%d, %d, false)" % (index, button))
            time.sleep(0.1)

        b.evaluate("murgolaxPlugPad(0)")
        press(0, 9)  # Start
        wait_reads(b, "p", 1)
        b.evaluate("murgolaxPadButton(0, 15, true)")  # D-pad right, held
        b.evaluate("murgolaxPlugPad(1); murgolaxFakePads[1].axes[0] = -0.9")  # stick left
        time.sleep(2.5)
        counts = (reads_of(b, "."), reads_of(b, "4"))
        b.evaluate("murgolaxPadButton(0, 15, false); murgolaxFakePads[1].axes[0] = 0")
        if min(counts) < 38:
            return "gamepads: '.' read %d times, '4' %d times in 2.5 s" % counts
        press(0, 0)  # south button: fire
        press(0, 8)  # Back: "Q"
        wait_reads(b, "q", 1)
        press(1, 1)  # east button of the second pad: "N"
        wait_reads(b, "n", 1)
        return compare("gamepads", stop_live(b), expect(EDGES_SCRIPT), reads=False)
    finally:
        b.page("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
