// The on-screen controls for touch screens: two players on one tablet or
// phone, each with their own controls on their own edge (player 1 at the
// top, turned to face across the table; player 2 at the bottom): left,
// right and fire, held like the battle keys of a keyboard and repeated for
// each player on their own by the game's backend, and the menu keys (P, I,
// Q, C, Y, N), one keystroke per press. Any number of fingers at once: each
// control stays down while any finger is on it.
'use strict';

var MurgolaxControls = (function () {
  // Each player's battle keys, from the game's table (controls_table.js).
  var PLAYERS = MurgolaxControlsTable.players.map(function (keys, index) {
    return {name: String(index + 1), keys: [keys.left, keys.right, keys.fire]};
  });
  var MENU = [['P', 'play'], ['I', 'help'], ['Q', 'quit'], ['C', 'go on'], ['Y', 'yes'],
              ['N', 'no']];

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

  // `element` gives `keyText` while a finger (or the mouse) is on it.
  function bind(element, keyText, code, hold) {
    var pointers = new Set();
    function down(event) {
      event.preventDefault();
      if (element.setPointerCapture) {
        try { element.setPointerCapture(event.pointerId); } catch (e) { /* already gone */ }
      }
      if (pointers.has(event.pointerId)) return;
      pointers.add(event.pointerId);
      if (pointers.size === 1) {
        element.classList.add('down');
        hold(true, keyText, code);
      }
    }
    function up(event) {
      if (!pointers.delete(event.pointerId) || pointers.size > 0) return;
      element.classList.remove('down');
      hold(false, keyText, code);
    }
    element.addEventListener('pointerdown', down);
    element.addEventListener('pointerup', up);
    element.addEventListener('pointercancel', up);
    element.addEventListener('lostpointercapture', up);
  }

  function build(pads, hold) {
    pads.forEach(function (pad, index) {
      var player = PLAYERS[index];
      var prefix = 'Touch' + player.name;
      pad.setAttribute('aria-label', 'Player ' + player.name + ' controls');
      var move = document.createElement('div');
      move.className = 'group';
      var left = key('\u25C0', 'left');
      var right = key('\u25B6', 'right');
      bind(left, player.keys[0], prefix + 'Left', hold);
      bind(right, player.keys[1], prefix + 'Right', hold);
      move.appendChild(left);
      move.appendChild(right);
      var menu = document.createElement('div');
      menu.className = 'menu';
      MENU.forEach(function (entry) {
        var element = key(entry[0], entry[1]);
        element.dataset.key = entry[0];
        element.hidden = true;  // until the game says which keys its screen asks for
        bind(element, entry[0].toLowerCase(), prefix + 'Menu' + entry[0], hold);
        menu.appendChild(element);
      });
      var fire = key('FIRE', null, 'fire');
      bind(fire, player.keys[2], prefix + 'Fire', hold);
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

  return {build: build};
})();
