// The page around the game: the screen's size and place, full screen, the
// focus hint, the touch controls (controls.js; gamepads are the backend's),
// the keys panel (keys.js), who plays each tank, online play's panel
// (online.js), the messages when the game cannot run, the notice of a new
// version, offline use, timing figures, and a test mode that types a key
// script.
//
// The panels beside the screen are sections of #side, each built by its
// own code; one more is one more section there.
//
// Test mode: index.html#test=TOKENS (URI-encoded) types a key script, read
// by the game's own key script reader (the replay tool's), one step per key
// read of the game, by dispatching keydown and keyup events on the page: the
// keyboard the player uses; a key string no key of the page gives is handed
// to the game directly. When a read finds the script used up, or the program
// ends, the last screen goes into <pre id="result"> as JSON: {"ended",
// "reads", "screen" (one hex digit per colour number, row by row), "palette"
// (16 values)}; a refused script puts {"error": "..."} there instead, and a
// failure {"failure": "..."} (the sentence the page shows). Setting
// window.murgolaxStopTest stops the program at its next key read, so that
// checks can type their own input behind a script of idle reads.
'use strict';

(function () {
  var root = document.documentElement;
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var hint = document.getElementById('hint');
  var edge = document.getElementById('edge');
  var failure = document.getElementById('failure');
  var controls = document.getElementById('controls');
  var result = document.getElementById('result');
  var pads = [document.getElementById('pad1'), document.getElementById('pad2')];

  // Timing figures for the measurements: when the first picture (the title
  // menu) was shown, the recent pictures with the colour at (240, 285), the
  // recent keys the game read (first byte, at a time), and the touches.
  var metrics = {firstPresent: -1, presents: [], keys: [], touches: [], reads: []};
  window.murgolaxMetrics = metrics;

  var testing = /^#test=/.test(location.hash);

  // ---- when the game cannot run: one sentence on the page ----

  var started = false;  // the program has shown its first picture
  var failed = false;
  function fail(message) {
    if (failed) return;
    failed = true;
    failure.textContent = message;
    failure.hidden = false;
    hint.hidden = true;
    edge.hidden = true;
    if (testing) result.textContent = JSON.stringify({failure: message});
  }
  window.addEventListener('error', function (event) {
    if (event.target && event.target !== window) return;  // a file that did not load: below
    fail('The game stopped after an error in the browser; reload the page to play again.');
  });
  window.addEventListener('unhandledrejection', function () {
    fail('The game stopped after an error in the browser; reload the page to play again.');
  });

  // ---- the screen's size and place ----

  // The box the picture is shown in, in CSS pixels: the largest 4:3 box that
  // fits, whose height in device pixels is a whole number of the screen's
  // 25 bands; or, when a whole multiple of 640x350 close to the 4:3 shape
  // fills nearly as much, that multiple, drawn pixel for pixel.
  function fit(width, height) {
    var ratio = window.devicePixelRatio || 1;
    var aw = Math.floor(width * ratio);
    var ah = Math.floor(height * ratio);
    var w = Math.min(aw, ah * 4 / 3);
    var exact = null;
    for (var my = 1; 350 * my <= ah; ++my) {
      for (var mx = 1; 640 * mx <= aw; ++mx) {
        var shape = (640 * mx) / (350 * my) / (4 / 3);
        if (Math.abs(shape - 1) <= 0.03 && (!exact || 640 * mx > exact.w)) {
          exact = {w: 640 * mx, h: 350 * my};
        }
      }
    }
    if (exact && exact.w >= 0.9 * w) return {w: exact.w / ratio, h: exact.h / ratio};
    var h = Math.max(25, Math.floor(w * 3 / 4 / 25) * 25);
    return {w: Math.round(h * 4 / 3) / ratio, h: h / ratio};
  }

  // A CSS length that falls on a whole device pixel.
  function snap(css) {
    var ratio = window.devicePixelRatio || 1;
    return Math.round(css * ratio) / ratio;
  }

  // Touch screens: the pads above and below the picture (player 1's turned
  // to face across the table), or, on a screen much wider than high (a phone
  // held sideways), each player's at their own side of it.
  function touchArrangement() {
    return window.innerWidth > 1.5 * window.innerHeight ? 'sides' : 'rows';
  }

  function layout() {
    var full = document.fullscreenElement === stage;
    var touch = root.classList.contains('touch');
    var top = 0;
    var left = 0;
    var width;
    var height;
    if (touch) {
      var sides = touchArrangement() === 'sides';
      root.classList.toggle('sides', sides);
      root.classList.toggle('rows', !sides);
      pads[0].classList.toggle('turned', !sides);
      if (sides) {
        // The picture as high as the screen; the pads share what is left.
        var padWidth = Math.max(150, (window.innerWidth - window.innerHeight * 4 / 3) / 2);
        pads.forEach(function (pad) {
          pad.style.width = padWidth + 'px';
          pad.style.height = '';
        });
        left = padWidth;
        width = window.innerWidth - 2 * padWidth;
        height = window.innerHeight;
      } else {
        pads.forEach(function (pad) { pad.style.width = ''; });
        top = pads[0].offsetHeight;
        width = window.innerWidth;
        height = window.innerHeight - top - pads[1].offsetHeight;
      }
    } else if (full) {
      width = window.innerWidth;
      height = window.innerHeight;
    } else {
      // Beside the panels, above the keys, within the window: nothing to scroll.
      var padding = 2 * 10 + 10;  // main's padding and the gap above the keys
      width = stage.clientWidth;
      height = window.innerHeight - controls.offsetHeight - padding;
    }
    var box = fit(Math.max(160, width), Math.max(120, height));
    if (!touch && !full) stage.style.height = box.h + 'px';
    else stage.style.height = '';
    screen.style.width = box.w + 'px';
    screen.style.height = box.h + 'px';
    var x = touch ? left + (width - box.w) / 2 : (stage.clientWidth - box.w) / 2;
    var y = touch || full ? top + (height - box.h) / 2 : 0;
    screen.style.left = snap(x) + 'px';
    screen.style.top = snap(y) + 'px';
    edge.style.left = snap(x) + 'px';
    edge.style.top = snap(y) + 'px';
    edge.style.width = box.w + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
    screen.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // ---- the focus ----

  // Keys reach the game while the page has the focus and no control of the
  // page's own has it (ownsKeys, which the backend asks too); without the
  // focus a click gives it back (the browser asks for that gesture in frames
  // and tabs opened in the background). When the keys go elsewhere the
  // picture's top edge says so.
  function ownsKeys(element) {
    return !!(element && element.closest && element !== screen &&
              element.closest('button, select, input, textarea, a[href]'));
  }
  function showHint(text) {
    if (failed) return;
    hint.textContent = text;
    hint.hidden = false;
  }
  function showEdge() {
    edge.hidden = failed || root.classList.contains('touch') || !ownsKeys(document.activeElement);
  }
  hint.addEventListener('click', function () {
    hint.hidden = true;
    screen.focus();
  });
  edge.addEventListener('pointerdown', function (event) {
    event.preventDefault();  // the focus goes to the game, not to the words
    screen.focus();
  });
  window.addEventListener('blur', function () {
    if (!root.classList.contains('touch')) showHint('Click to go on playing');
  });
  window.addEventListener('focus', function () { hint.hidden = true; });
  document.addEventListener('focusin', showEdge);
  document.addEventListener('focusout', function () { setTimeout(showEdge, 0); });
  // ---- touch: held keys of the page's own controls ----

  function hold(down, key, code) {
    if (window.Module && Module.murgolaxHold) Module.murgolaxHold(down, key, code);
  }
  function touchLayout() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    pads.forEach(function (pad) { pad.hidden = false; });
    hint.hidden = true;
    edge.hidden = true;
    layout();
  }
  MurgolaxControls.build(pads, function (down, key, code) {
    if (down) metrics.touches.push(performance.now());
    if (metrics.touches.length > 4000) metrics.touches.splice(0, 2000);
    hold(down, key, code);
  }, {fullscreen: function () { toggleFullscreen(); }});
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) touchLayout();
  window.addEventListener('touchstart', touchLayout, {passive: true});
  layout();

  // ---- who plays each tank ----

  // Each tank's player: a person, or the computer at a level (the game
  // hands the choice to the computer, which takes it up once no battle is
  // in play). Beside the screen a row of choices per tank; on a touch screen
  // each player's own "WHO" key steps through the choices for their tank.
  // Remembered for the next visit (not in the test mode, whose checks
  // choose for themselves).
  var TANKS = ['Top tank (player 1)', 'Bottom tank (player 2)'];
  var SEATS = ['a person', 'computer, easy', 'computer, normal', 'computer, hard'];
  var SEAT_LABELS = ['person', 'easy', 'normal', 'hard'];
  var SEAT_NOTES = ['plays', 'easy', 'normal', 'hard'];
  var seats = [0, 0];
  var seatInputs = [[], []];
  var whoKeys = [];

  function showSeats() {
    seatInputs.forEach(function (inputs, tank) {
      inputs.forEach(function (input, seat) { input.checked = seat === seats[tank]; });
    });
    whoKeys.forEach(function (key, tank) {
      key.textContent = seats[tank] ? 'CPU' : 'YOU';
      var note = document.createElement('small');
      note.textContent = SEAT_NOTES[seats[tank]];
      key.appendChild(note);
      key.setAttribute('aria-label', TANKS[tank] + ': ' + SEATS[seats[tank]]);
    });
  }
  function chooseSeat(tank, seat) {
    seats[tank] = seat;
    showSeats();
    if (!testing) {
      try { localStorage.setItem('murgolax-players', seats.join('')); } catch (e) { /* private mode */ }
    }
  }
  if (!testing) {
    try {
      var remembered = localStorage.getItem('murgolax-players');
      var earlier = localStorage.getItem('murgolax-opponent');  // the bottom tank's alone
      if (remembered !== null && /^[0-3]{2}$/.test(remembered)) {
        seats = [Number(remembered[0]), Number(remembered[1])];
      } else if (earlier !== null && /^[0-3]$/.test(earlier)) {
        seats[1] = Number(earlier);
      }
    } catch (e) { /* no storage */ }
  }

  TANKS.forEach(function (name, tank) {
    var group = document.createElement('div');
    group.className = 'seat';
    group.id = 'seat' + (tank + 1);
    group.setAttribute('role', 'radiogroup');
    group.setAttribute('aria-label', name);
    var title = document.createElement('span');
    title.textContent = name;
    group.appendChild(title);
    // Chosen with the mouse or a finger, the keys go back to the game; with
    // the arrow keys the focus stays for the next choice.
    var byKeys = false;
    group.addEventListener('keydown', function () { byKeys = true; });
    group.addEventListener('pointerdown', function () { byKeys = false; });
    SEATS.forEach(function (text, seat) {
      var label = document.createElement('label');
      var input = document.createElement('input');
      input.type = 'radio';
      input.name = group.id;
      input.value = String(seat);
      input.addEventListener('change', function () {
        if (!input.checked) return;
        chooseSeat(tank, seat);
        if (!byKeys) screen.focus();
      });
      label.appendChild(input);
      label.appendChild(document.createTextNode(SEAT_LABELS[seat]));
      label.title = text;
      group.appendChild(label);
      seatInputs[tank].push(input);
    });
    document.getElementById('players').appendChild(group);

    var who = document.createElement('div');
    who.className = 'key';
    who.setAttribute('role', 'button');
    who.dataset.key = 'WHO';
    who.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      chooseSeat(tank, (seats[tank] + 1) % SEATS.length);
    });
    pads[tank].querySelector('.menu').appendChild(who);
    whoKeys.push(who);
  });
  showSeats();

  // ---- the keys ----

  // The settings the game has not taken yet, and what it said of the last.
  var keyText = null;
  var keysPanel = MurgolaxKeys.build(document.getElementById('keys'), {
    changed: function (text) { keyText = text; },
    done: function () { screen.focus(); },
  }, !testing);
  layout();

  // ---- test mode ----

  var US_CODES = {
    ',': ['Comma', 0], '<': ['Comma', 1], '.': ['Period', 0], '>': ['Period', 1],
    '/': ['Slash', 0], '?': ['Slash', 1], ';': ['Semicolon', 0], ':': ['Semicolon', 1],
    "'": ['Quote', 0], '"': ['Quote', 1], '[': ['BracketLeft', 0], '{': ['BracketLeft', 1],
    ']': ['BracketRight', 0], '}': ['BracketRight', 1], '\\': ['Backslash', 0],
    '|': ['Backslash', 1], '-': ['Minus', 0], '_': ['Minus', 1], '=': ['Equal', 0],
    '+': ['Equal', 1], '`': ['Backquote', 0], '~': ['Backquote', 1], '!': ['Digit1', 1],
    '@': ['Digit2', 1], '#': ['Digit3', 1], '$': ['Digit4', 1], '%': ['Digit5', 1],
    '^': ['Digit6', 1], '&': ['Digit7', 1], '*': ['Digit8', 1], '(': ['Digit9', 1],
    ')': ['Digit0', 1], ' ': ['Space', 0],
  };
  var EXTENDED = {
    71: 'Home', 72: 'ArrowUp', 73: 'PageUp', 75: 'ArrowLeft', 77: 'ArrowRight', 79: 'End',
    80: 'ArrowDown', 81: 'PageDown', 82: 'Insert', 83: 'Delete', 133: 'F11', 134: 'F12',
  };
  var LETTER_SCANS = 'qwertyuiop....asdfghjkl.....zxcvbnm';  // scan codes 16..50

  // The keyboard event that types one character: letters and the digits of
  // the keypad (Num Lock on, as the game asks) by their place, the rest at
  // their place on a US keyboard.
  function characterKey(c, extra) {
    var e = Object.assign({key: c, code: '', location: 0}, extra || {});
    if (/[a-z]/i.test(c)) {
      e.code = 'Key' + c.toUpperCase();
      if (c !== c.toLowerCase()) e.shiftKey = true;
    } else if (/[0-9]/.test(c)) {
      e.code = 'Numpad' + c;
      e.location = 3;
      e.modifierNumLock = true;
    } else if (US_CODES[c]) {
      e.code = US_CODES[c][0];
      if (US_CODES[c][1]) e.shiftKey = true;
    }
    return e;
  }

  // The keydown event of the page that gives key string `bytes`, or null
  // (Tab is the browser's, and some strings no PC key gives).
  function eventFor(bytes) {
    if (bytes.length === 1) {
      var c = bytes[0];
      if (c >= 32 && c <= 126) return characterKey(String.fromCharCode(c));
      var named = {13: 'Enter', 8: 'Backspace', 27: 'Escape'}[c];
      if (named) return {key: named, code: named};
      if (c === 10) return {key: 'Enter', code: 'Enter', ctrlKey: true};
      if (c === 127) return {key: 'Backspace', code: 'Backspace', ctrlKey: true};
      if (c >= 1 && c <= 26) return characterKey(String.fromCharCode(96 + c), {ctrlKey: true});
      return null;
    }
    if (bytes.length !== 2 || bytes[0] !== 0) return null;
    var n = bytes[1];
    if (EXTENDED[n]) return {key: EXTENDED[n], code: EXTENDED[n]};
    if (n >= 59 && n <= 68) return {key: 'F' + (n - 58), code: 'F' + (n - 58)};
    if (n >= 16 && n <= 50 && LETTER_SCANS[n - 16] !== '.') {
      return characterKey(LETTER_SCANS[n - 16], {altKey: true});
    }
    return null;
  }

  function typeEvent(init) {
    var down = Object.assign({bubbles: true, cancelable: true}, init);
    screen.dispatchEvent(new KeyboardEvent('keydown', down));
    screen.dispatchEvent(new KeyboardEvent('keyup', down));
  }

  function hex(pixels) {
    var digits = '0123456789abcdef';
    var parts = [];
    for (var i = 0; i < pixels.length; i += 640) {
      var row = '';
      for (var x = 0; x < 640; ++x) row += digits[pixels[i + x] & 15];
      parts.push(row);
    }
    return parts.join('');
  }

  var hooks = {
    toggleFullscreen: toggleFullscreen,
    presented: function (sample, time) {
      started = true;
      if (metrics.firstPresent < 0) metrics.firstPresent = time;
      metrics.presents.push([time, sample]);
      if (metrics.presents.length > 4000) metrics.presents.splice(0, 2000);
    },
    keyRead: function (code, bytes) {
      // Every read's key string, for the checks of online play (which
      // replay them): the recent ones.
      metrics.reads.push(Array.from(bytes));
      if (metrics.reads.length > 200000) metrics.reads.splice(0, 100000);
      if (code < 0) return;
      metrics.keys.push([performance.now(), code]);
      if (metrics.keys.length > 4000) metrics.keys.splice(0, 2000);
    },
    testScript: function () {
      var match = /^#test=(.*)$/.exec(location.hash);
      return match ? decodeURIComponent(match[1]) : null;
    },
    // Both tanks' choices in one number, top * 4 + bottom (0: two players,
    // as online play always is).
    opponent: function () { return online ? 0 : seats[0] * 4 + seats[1]; },
    onlineRequest: function () { return online; },
    menuKeys: function (letters) { MurgolaxControls.showMenuKeys(pads, letters); },
    keySettings: function () {
      var text = keyText;
      keyText = null;
      return text;
    },
    keySettingsRead: function (error) { if (error) keysPanel.refused(error); },
    ownsKeys: ownsKeys,
    testStop: function () { return window.murgolaxStopTest === true; },
    testRefused: function (message) {
      result.textContent = JSON.stringify({error: message});
    },
    type: function (pause, bytes) {
      var init = pause ? {key: 'Pause', code: 'Pause'} : eventFor(bytes);
      if (!init) return false;
      typeEvent(init);
      return true;
    },
    finished: function (pixels, palette, ended, reads) {
      window.murgolaxFinished = {ended: !!ended, screen: hex(pixels),
                                 palette: Array.from(palette)};
      if (!testing) {
        showHint('The game has ended. Reload the page to play again.');
        return;
      }
      result.textContent = JSON.stringify({ended: !!ended, reads: reads, screen: hex(pixels),
                                           palette: Array.from(palette)});
    },
  };

  // ---- online play (online.js) ----

  MurgolaxOnline.build(document.getElementById('online'));
  var online = testing ? '' : MurgolaxOnline.takeRequest();
  Object.keys(MurgolaxOnline.hooks).forEach(function (name) {
    hooks[name] = MurgolaxOnline.hooks[name];
  });
  // The reads counted are the match's, from its first on (not the waiting
  // screen's).
  MurgolaxOnline.onStart(function () {
    metrics.reads = [];
    metrics.onlineStart = performance.now();
  });
  // Online each player has a page of their own: nobody to choose.
  if (online) document.getElementById('players').hidden = true;

  // ---- starting the program ----

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game because WebAssembly is missing or turned off; ' +
         'turn it on or use a current Chrome, Edge, Firefox or Safari.');
    return;
  }
  window.Module = {
    canvas: screen,
    murgolaxHooks: hooks,
    onAbort: function () {
      fail(started ? 'The game stopped after an error in the browser; reload the page to play again.'
                   : 'The browser could not start the game\'s program; reload the page, and if ' +
                     'that does not help, try another browser.');
    },
  };
  var program = document.createElement('script');
  program.src = 'murgolax.js';
  program.onerror = function () {
    // The build's hint for whoever builds the page; for a visitor of a
    // hosted page, what happened and what to try.
    var built = location.protocol === 'file:' ||
                /^(localhost|127\.0\.0\.1|\[::1\])$/.test(location.hostname);
    fail(built ? 'The game\'s program, murgolax.js, is not beside this page: build the page ' +
                 'with "make web" and open build-web/index.html.'
               : 'The game could not be loaded from this site: reload the page to try again, ' +
                 'and if that does not help, come back later.');
  };
  document.body.appendChild(program);
  if (!testing && !document.hasFocus() && !root.classList.contains('touch')) showHint('Click to play');
  screen.focus();

  // Offline use: over http(s) a service worker keeps the page's files. A
  // new build's worker waits while this page runs the old one: a notice
  // offers to load it, and the page reloads once it has taken over.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    var update = document.getElementById('update');
    var waiting = null;
    var offer = function (worker) {
      if (!worker || !navigator.serviceWorker.controller) return;  // a first visit
      waiting = worker;
      update.hidden = false;
    };
    document.getElementById('reload').addEventListener('click', function () {
      if (waiting) waiting.postMessage('take over');
      else location.reload();
    });
    var reloading = false;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (!waiting || reloading) return;
      reloading = true;
      location.reload();
    });
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').then(function (registration) {
        offer(registration.waiting);
        registration.addEventListener('updatefound', function () {
          var worker = registration.installing;
          if (!worker) return;
          worker.addEventListener('statechange', function () {
            if (worker.state === 'installed') offer(worker);
          });
        });
      }).catch(function () {});
    });
  }
})();
