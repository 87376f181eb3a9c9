// The keys panel: each player's left, right and fire, each on a button that
// binds another key (press it, then the key), a choice of the set of keys
// to start from (player 2 on the keypad, or on letters for a keyboard
// without one), and a reset to the game's own keys. A key that drives
// another action already, or a menu letter, is refused with a sentence
// why. The settings go to the game as the window's keys file reads them
// (input/key_bindings.h); the game makes a bound key the key it stands for,
// and says when it refuses a text. Kept in localStorage for the next visit
// (not in the page's test mode, whose checks bind for themselves).
//
// The names, sets and menu letters come from the game's table
// (controls_table.js).
'use strict';

var MurgolaxKeys = (function () {
  var TABLE = MurgolaxControlsTable;
  var STORE = 'murgolax-keys';
  var PLAYER_NAMES = ['Player 1 (top tank)', 'Player 2 (bottom tank)'];
  var SET_NAMES = {keypad: 'player 2 on the keypad', letters: 'player 2 on letters, no keypad'};

  // The settings' name of a key event's key, or null for a key that cannot be bound.
  function nameOf(event) {
    if (Object.prototype.hasOwnProperty.call(TABLE.keyNames, event.key)) {
      return TABLE.keyNames[event.key];
    }
    if (/^[!-~]$/.test(event.key)) return event.key.toLowerCase();
    return null;
  }

  // How a key's name is shown.
  function shown(name) {
    return name.length === 1 ? name.toUpperCase() : name;
  }

  function settingOf(player, action) { return 'player' + (player + 1) + '.' + action; }

  // Builds the panel in `box`. `hooks`: changed(text) with the settings'
  // text whenever they change (and once at the start), done() when a key
  // has been bound or the binding left. `remember`: whether to keep them.
  function build(box, hooks, remember) {
    var state = {set: Object.keys(TABLE.sets)[0], keys: {}};
    var buttons = {};
    var listening = null;  // the setting whose button waits for a key
    var said = document.createElement('p');
    said.id = 'keys-said';
    said.setAttribute('role', 'status');

    function defaults(set) {
      var keys = {};
      Object.keys(TABLE.sets[set]).forEach(function (k) { keys[k] = TABLE.sets[set][k]; });
      return keys;
    }
    state.keys = defaults(state.set);

    function text() {
      var lines = ['set = ' + state.set];
      Object.keys(state.keys).forEach(function (k) { lines.push(k + ' = ' + state.keys[k]); });
      return lines.join('\n') + '\n';
    }

    function show() {
      Object.keys(buttons).forEach(function (setting) {
        var b = buttons[setting];
        b.textContent = setting === listening ? 'press a key' : shown(state.keys[setting]);
        b.classList.toggle('listening', setting === listening);
        b.setAttribute('aria-label', setting.replace('.', ' ') + ': ' +
                       (setting === listening ? 'press a key' : state.keys[setting]));
      });
      select.value = state.set;
    }

    function changed() {
      show();
      if (remember) {
        try { localStorage.setItem(STORE, JSON.stringify(state)); } catch (e) { /* private mode */ }
      }
      hooks.changed(text());
    }

    // Why `name` cannot drive `setting`, or null.
    function refusal(name, setting) {
      if (name === null) return 'That key cannot be bound.';
      if (name.length === 1 && TABLE.menuLetters.indexOf(name.toUpperCase()) >= 0 &&
          /[a-z]/.test(name)) {
        return shown(name) + ' is a menu key.';
      }
      var taken = Object.keys(state.keys).filter(function (k) {
        return k !== setting && state.keys[k] === name;
      })[0];
      if (taken) {
        var parts = taken.split('.');
        return shown(name) + ' drives ' + PLAYER_NAMES[Number(parts[0].slice(6)) - 1]
            .replace(/ \(.*\)/, '') + '\'s ' + parts[1] + ' already.';
      }
      return null;
    }

    function stopListening() {
      listening = null;
      show();
      hooks.done();
    }

    var table = document.createElement('table');
    var head = document.createElement('tr');
    ['Keys'].concat(TABLE.actions).forEach(function (name) {
      var th = document.createElement('th');
      th.textContent = name;
      head.appendChild(th);
    });
    table.appendChild(head);
    PLAYER_NAMES.forEach(function (playerName, player) {
      var row = document.createElement('tr');
      var th = document.createElement('th');
      th.textContent = playerName;
      row.appendChild(th);
      TABLE.actions.forEach(function (action) {
        var setting = settingOf(player, action);
        var td = document.createElement('td');
        var b = document.createElement('button');
        b.type = 'button';
        b.dataset.setting = setting;
        b.addEventListener('click', function () {
          said.textContent = '';
          listening = listening === setting ? null : setting;
          show();
          if (!listening) hooks.done();
        });
        b.addEventListener('keydown', function (event) {
          if (listening !== setting || event.key === 'Tab') return;
          event.preventDefault();
          event.stopPropagation();
          if (event.repeat) return;
          if (event.key === 'Escape') return stopListening();
          var name = nameOf(event);
          var why = refusal(name, setting);
          if (why) {
            said.textContent = why;
            return;
          }
          said.textContent = '';
          state.keys[setting] = name;
          listening = null;
          changed();
          hooks.done();
        });
        b.addEventListener('blur', function () {
          if (listening === setting) {
            listening = null;
            show();
          }
        });
        buttons[setting] = b;
        td.appendChild(b);
        row.appendChild(td);
      });
      table.appendChild(row);
    });

    var row = document.createElement('div');
    row.className = 'row';
    var label = document.createElement('label');
    label.textContent = 'Start from: ';
    var select = document.createElement('select');
    select.id = 'key-set';
    Object.keys(TABLE.sets).forEach(function (set) {
      var option = document.createElement('option');
      option.value = set;
      option.textContent = SET_NAMES[set] || set;
      select.appendChild(option);
    });
    select.addEventListener('change', function () {
      state.set = select.value;
      state.keys = defaults(state.set);
      said.textContent = '';
      changed();
      hooks.done();
    });
    label.appendChild(select);
    var reset = document.createElement('button');
    reset.type = 'button';
    reset.id = 'keys-reset';
    reset.textContent = 'Reset to the game\'s keys';
    reset.addEventListener('click', function () {
      state.set = Object.keys(TABLE.sets)[0];
      state.keys = defaults(state.set);
      said.textContent = '';
      changed();
      hooks.done();
    });
    row.appendChild(label);
    row.appendChild(reset);
    box.appendChild(table);
    box.appendChild(row);
    box.appendChild(said);

    // What an earlier visit kept, if it still names this table's settings.
    if (remember) {
      try {
        var kept = JSON.parse(localStorage.getItem(STORE) || 'null');
        if (kept && TABLE.sets[kept.set] && kept.keys &&
            Object.keys(state.keys).every(function (k) { return typeof kept.keys[k] === 'string'; })) {
          state.set = kept.set;
          Object.keys(state.keys).forEach(function (k) { state.keys[k] = kept.keys[k]; });
        }
      } catch (e) { /* no storage, or not ours */ }
    }
    show();
    hooks.changed(text());

    return {
      // The game refused the settings (a text kept from another build):
      // back to the game's keys, saying why.
      refused: function (why) {
        state.set = Object.keys(TABLE.sets)[0];
        state.keys = defaults(state.set);
        changed();
        said.textContent = 'Your keys were not taken (' + why + '): the game\'s keys are back.';
      },
    };
  }

  return {build: build};
})();
