// Gamepads through the browser's Gamepad API, mapped as the window maps
// them: the first pad connected drives player 1 (the top tank), the second
// player 2; a pad connected later takes a free player, a pad taken away
// frees its player for a pad without one.
//
//   D-pad or left stick left/right   the player's left/right key (",", "."
//                                    or "4", "6"), held and repeated like
//                                    the keyboard's battle keys
//   south button (A), right trigger  the player's fire key (" " or "0"), the same
//   Start "P", Back "Q", west (X) "C", north (Y) "Y", east (B) "N",
//   left shoulder "I"                one keystroke per press
//
// Button and axis numbers are those of the API's standard layout. The pads
// are read once per animation frame, and only while one is connected.
//
// read() is pure: from a pad's state (buttons as {pressed, value}, axes)
// and what the last reading left, it gives the controls that went down or
// up. check_web.py feeds it recorded states.
'use strict';

var MurgolaxPads = (function () {
  // Stick and trigger thresholds, as the window's (of 32767): past "on" a
  // control counts as pushed, and it stays so until back within "off".
  var STICK_ON = 16000 / 32767;
  var STICK_OFF = 12000 / 32767;
  var TRIGGER_ON = 24000 / 32767;
  var TRIGGER_OFF = 8000 / 32767;

  var HELD = {14: 'dpadLeft', 15: 'dpadRight', 0: 'fireButton'};
  var MENU = {9: 'P', 8: 'Q', 2: 'C', 3: 'Y', 1: 'N', 4: 'I'};
  var RIGHT_TRIGGER = 7;

  // The battle key each held control gives, per player.
  var BATTLE = [
    {dpadLeft: ',', stickLeft: ',', dpadRight: '.', stickRight: '.', fireButton: ' ',
     fireTrigger: ' '},
    {dpadLeft: '4', stickLeft: '4', dpadRight: '6', stickRight: '6', fireButton: '0',
     fireTrigger: '0'},
  ];

  function pressed(button) {
    if (button === undefined || button === null) return false;
    return typeof button === 'object' ? !!button.pressed : button > 0.5;
  }
  function value(button) {
    if (button === undefined || button === null) return 0;
    return typeof button === 'object' ? Number(button.value) || 0 : Number(button) || 0;
  }

  // One reading of a pad: `last` is what the previous reading returned as
  // `state` (null at first). Returns {state, changes: [[control, down]]},
  // where a control is one of the HELD names, 'stickLeft', 'stickRight',
  // 'fireTrigger' (down and up) or a menu key (down only).
  function read(pad, last) {
    var before = last || {held: {}, buttons: [], stick: 0, trigger: false};
    var state = {held: {}, buttons: [], stick: before.stick, trigger: before.trigger};
    var changes = [];
    var buttons = pad.buttons || [];
    for (var i = 0; i < buttons.length; ++i) state.buttons[i] = pressed(buttons[i]);
    Object.keys(HELD).forEach(function (index) {
      var name = HELD[index];
      state.held[name] = state.buttons[index] === true;
      if (state.held[name] !== !!before.held[name]) changes.push([name, state.held[name]]);
    });
    Object.keys(MENU).forEach(function (index) {
      if (state.buttons[index] && !before.buttons[index]) changes.push([MENU[index], true]);
    });
    var x = Number((pad.axes || [])[0]) || 0;
    var stick = state.stick;
    if (x <= -STICK_ON) stick = -1;
    if (x >= STICK_ON) stick = 1;
    if (Math.abs(x) < STICK_OFF) stick = 0;
    if (stick !== state.stick) {
      if (state.stick !== 0) changes.push([state.stick < 0 ? 'stickLeft' : 'stickRight', false]);
      if (stick !== 0) changes.push([stick < 0 ? 'stickLeft' : 'stickRight', true]);
      state.stick = stick;
    }
    var t = value(buttons[RIGHT_TRIGGER]);
    var trigger = state.trigger ? t > TRIGGER_OFF : t >= TRIGGER_ON;
    if (trigger !== state.trigger) {
      changes.push(['fireTrigger', trigger]);
      state.trigger = trigger;
    }
    return {state: state, changes: changes};
  }

  // The key a control of `player`'s pad gives.
  function keyOf(control, player) {
    return BATTLE[player][control] || control;
  }

  // The players of the pads connected: ids in order of connection.
  function assign(players, id) {
    if (players.indexOf(id) >= 0) return players;
    var free = players.indexOf(null);
    var next = players.slice();
    if (free >= 0 && free < 2) next[free] = id;
    else next.push(id);
    return next;
  }
  function unassign(players, id) {
    var next = players.slice();
    var at = next.indexOf(id);
    if (at < 0) return next;
    next[at] = null;
    // A pad without a player takes the one freed.
    if (at < 2) {
      for (var i = 2; i < next.length; ++i) {
        if (next[i] !== null) {
          next[at] = next[i];
          next.splice(i, 1);
          break;
        }
      }
    }
    while (next.length > 2 && next[next.length - 1] === null) next.pop();
    return next;
  }

  // Reads the connected pads every animation frame and hands the keys to
  // `hold(down, key, code)`.
  function start(hold) {
    if (!navigator.getGamepads) return;
    var players = [null, null];  // pad index per player; more pads wait behind
    var states = {};
    var frame = 0;

    function release(index) {
      var state = states[index];
      var player = players.indexOf(index);
      delete states[index];
      if (!state || player < 0 || player > 1) return;
      Object.keys(state.held).forEach(function (name) {
        if (state.held[name]) hold(false, keyOf(name, player), 'Pad' + index + name);
      });
      if (state.stick) {
        var name = state.stick < 0 ? 'stickLeft' : 'stickRight';
        hold(false, keyOf(name, player), 'Pad' + index + name);
      }
      if (state.trigger) hold(false, keyOf('fireTrigger', player), 'Pad' + index + 'fireTrigger');
    }

    function poll() {
      frame = 0;
      var list = navigator.getGamepads() || [];
      var connected = 0;
      for (var i = 0; i < list.length; ++i) {
        var pad = list[i];
        if (!pad || !pad.connected) continue;
        ++connected;
        players = assign(players, pad.index);
        var player = players.indexOf(pad.index);
        var reading = read(pad, states[pad.index]);
        states[pad.index] = reading.state;
        if (player > 1) continue;
        reading.changes.forEach(function (change) {
          var code = 'Pad' + pad.index + change[0];
          var key = keyOf(change[0], player);
          hold(change[1], key, code);
          // A menu key is one keystroke: down, then up at once.
          if (change[0].length === 1) hold(false, key, code);
        });
      }
      if (connected > 0) frame = requestAnimationFrame(poll);
    }

    window.addEventListener('gamepadconnected', function (event) {
      players = assign(players, event.gamepad.index);
      if (!frame) frame = requestAnimationFrame(poll);
    });
    window.addEventListener('gamepaddisconnected', function (event) {
      release(event.gamepad.index);
      players = unassign(players, event.gamepad.index);
    });
  }

  return {read: read, keyOf: keyOf, assign: assign, unassign: unassign, start: start};
})();
