// The on-screen controls for touch screens: two players on one tablet or
// phone, each with their own controls on their own edge (page.js places
// them: player 1 at the top turned to face across the table and player 2 at
// the bottom, or on a phone held sideways each at their own side): left,
// right and fire, held like the battle keys of a keyboard and repeated for
// each player on their own by the game's backend, and the menu keys the
// screen takes, one keystroke per press. Any number of fingers at once:
// each control stays down while any finger is on it.
//
// Each arrow moves its tank the way it points as its player sees it: on a
// pad turned to face across the table the player's left is the screen's
// right, and its left arrow gives the key that moves the tank that way.
'use strict';

var MurgolaxControls = (function () {
  // Each player's battle keys, from the game's table (controls_table.js).
  var PLAYERS = MurgolaxControlsTable.players.map(function (keys, index) {
    return {name: String(index + 1), keys: keys};
  });
  var MENU = [['P', 'play'], ['I', 'help'], ['Q', 'quit'], ['C', 'go on'], ['Y', 'yes'],
              ['N', 'no']];
  // "Any key": Enter, which nothing else takes.
  var ANY_KEY = 'Enter';

  function key(label, small, className) {
    var element = document.createElement('div');
    element.className = 'key' + (className ? ' ' + className : '');
    element.setAttribute('role', 'button');
    element.textContent = label;
    if (small) {
      var note = document.createElement('small');
      note.textContent = small;
      element.appendChild(note);
    }
    return element;
  }

  // `element` gives the key keyOf() names at the press while a finger (or
  // the mouse) is on it.
  function bind(element, keyOf, code, hold) {
    var pointers = new Set();
    var pressed = null;
    function down(event) {
      event.preventDefault();
      if (element.setPointerCapture) {
        try { element.setPointerCapture(event.pointerId); } catch (e) { /* already gone */ }
      }
      if (pointers.has(event.pointerId)) return;
      pointers.add(event.pointerId);
      if (pointers.size === 1) {
        element.classList.add('down');
        pressed = keyOf();
        hold(true, pressed, code);
      }
    }
    function up(event) {
      if (!pointers.delete(event.pointerId) || pointers.size > 0) return;
      element.classList.remove('down');
      hold(false, pressed, code);
    }
    element.addEventListener('pointerdown', down);
    element.addEventListener('pointerup', up);
    element.addEventListener('pointercancel', up);
    element.addEventListener('lostpointercapture', up);
  }

  // Builds both pads; `hold(down, key, code)` takes their keys, `extra` is
  // {fullscreen()}.
  function build(pads, hold, extra) {
    pads.forEach(function (pad, index) {
      var player = PLAYERS[index];
      var prefix = 'Touch' + player.name;
      pad.setAttribute('aria-label', 'Player ' + player.name + ' controls');
      var turned = function () { return pad.classList.contains('turned'); };
      var move = document.createElement('div');
      move.className = 'group';
      var left = key('\u25C0', 'left');
      var right = key('\u25B6', 'right');
      bind(left, function () { return turned() ? player.keys.right : player.keys.left; },
           prefix + 'Left', hold);
      bind(right, function () { return turned() ? player.keys.left : player.keys.right; },
           prefix + 'Right', hold);
      move.appendChild(left);
      move.appendChild(right);
      var menu = document.createElement('div');
      menu.className = 'menu';
      MENU.forEach(function (entry) {
        var element = key(entry[0], entry[1]);
        element.dataset.key = entry[0];
        element.hidden = true;  // until the game says which keys its screen takes
        bind(element, function () { return entry[0].toLowerCase(); }, prefix + 'Menu' + entry[0],
             hold);
        menu.appendChild(element);
      });
      var any = key('GO', 'any key');
      any.dataset.key = 'any';
      any.hidden = true;
      bind(any, function () { return ANY_KEY; }, prefix + 'Any', hold);
      menu.appendChild(any);
      if (index === 1) {
        var full = key('FULL', 'screen');
        full.dataset.key = 'full';
        full.setAttribute('aria-label', 'Full screen');
        full.addEventListener('pointerdown', function (event) {
          event.preventDefault();
          extra.fullscreen();
        });
        menu.appendChild(full);
      }
      var fire = key('FIRE', null, 'fire');
      bind(fire, function () { return player.keys.fire; }, prefix + 'Fire', hold);
      left.dataset.key = 'left';
      right.dataset.key = 'right';
      fire.dataset.key = 'fire';
      pad.appendChild(move);
      pad.appendChild(menu);
      pad.appendChild(fire);
    });
    // No menu on a long press, no page zoom on a double tap or pinch.
    pads.forEach(function (pad) {
      pad.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    });
    document.addEventListener('touchmove', function (event) {
      if (document.documentElement.classList.contains('touch')) event.preventDefault();
    }, {passive: false});
    document.addEventListener('dblclick', function (event) {
      if (document.documentElement.classList.contains('touch')) event.preventDefault();
    });
  }

  // Shows the menu keys the screen takes: letters, or "*" for any key.
  function showMenuKeys(pads, letters) {
    pads.forEach(function (pad) {
      Array.prototype.forEach.call(pad.querySelectorAll('.menu .key'), function (element) {
        var name = element.dataset.key;
        if (name.length === 1) element.hidden = letters.indexOf(name) < 0;
        if (name === 'any') element.hidden = letters !== '*';
      });
    });
  }

  return {build: build, showMenuKeys: showMenuKeys};
})();
