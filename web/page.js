// The page around the game: the screen's size, full screen, the focus hint,
// timing figures, and a test mode that types a key script.
//
// Test mode: index.html#test=TOKENS (URI-encoded) types the tokens of a key
// script, as murgolax-replay reads them, one per key read of the game, by
// dispatching keydown and keyup events on the page: the keyboard the player
// uses. When a read finds the script used up, or the program ends, the last
// screen goes into <pre id="result"> as JSON: {"ended", "reads", "screen"
// (one hex digit per colour number, row by row), "palette" (16 values)}; a
// bad script puts {"error": "..."} there instead.
'use strict';

(function () {
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var hint = document.getElementById('hint');
  var result = document.getElementById('result');

  // Timing figures for the measurements: when the first picture (the title
  // menu) was shown, the recent pictures with the colour at (240, 285), and
  // the recent keys the game read (first byte, at a time).
  var metrics = {firstPresent: -1, presents: [], keys: []};
  window.murgolaxMetrics = metrics;

  // The largest 4:3 box that fits, centred.
  function layout() {
    var full = document.fullscreenElement === stage;
    var width = full ? window.innerWidth : window.innerWidth - 24;
    var height = full ? window.innerHeight : window.innerHeight - 70;
    var w = Math.max(160, Math.floor(Math.min(width, height * 4 / 3)));
    var h = Math.floor(w * 3 / 4);
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // Keys reach the game while the page has the focus; without it a click
  // gives it back (the browser asks for that gesture in frames and tabs
  // opened in the background).
  function showHint(text) {
    hint.textContent = text;
    hint.hidden = false;
  }
  hint.addEventListener('click', function () {
    hint.hidden = true;
    canvas.focus();
  });
  window.addEventListener('blur', function () { showHint('Click to go on playing'); });
  window.addEventListener('focus', function () { hint.hidden = true; });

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
    71: ['Home', 'Home'], 72: ['ArrowUp', 'ArrowUp'], 73: ['PageUp', 'PageUp'],
    75: ['ArrowLeft', 'ArrowLeft'], 77: ['ArrowRight', 'ArrowRight'], 79: ['End', 'End'],
    80: ['ArrowDown', 'ArrowDown'], 81: ['PageDown', 'PageDown'], 82: ['Insert', 'Insert'],
    83: ['Delete', 'Delete'], 133: ['F11', 'F11'], 134: ['F12', 'F12'],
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

  // The keydown event for a key token, or a string saying why there is none.
  function eventFor(token) {
    if (token.length === 1) {
      var byte = token.charCodeAt(0);
      if (byte < 33 || byte > 126) return 'not a printable character';
      return characterKey(token);
    }
    if (token === 'space') return characterKey(' ');
    var m = /^(chr|ext):([0-9]{1,3})$/.exec(token);
    if (!m || Number(m[2]) > 255) return 'not a key token';
    var n = Number(m[2]);
    if (m[1] === 'chr') {
      if (n >= 33 && n <= 126) return characterKey(String.fromCharCode(n));
      if (n === 32) return characterKey(' ');
      var named = {13: 'Enter', 8: 'Backspace', 9: 'Tab', 27: 'Escape'}[n];
      if (named) return {key: named, code: named};
      if (n === 10) return {key: 'Enter', code: 'Enter', ctrlKey: true};
      if (n === 127) return {key: 'Backspace', code: 'Backspace', ctrlKey: true};
      if (n >= 1 && n <= 26) return characterKey(String.fromCharCode(96 + n), {ctrlKey: true});
      return 'no key of a PC keyboard types it';
    }
    if (EXTENDED[n]) return {key: EXTENDED[n][0], code: EXTENDED[n][1]};
    if (n >= 59 && n <= 68) return {key: 'F' + (n - 58), code: 'F' + (n - 58)};
    if (n === 15) return {key: 'Tab', code: 'Tab', shiftKey: true};
    if (n >= 16 && n <= 50 && LETTER_SCANS[n - 16] !== '.') {
      return characterKey(LETTER_SCANS[n - 16], {altKey: true});
    }
    return 'no key of a PC keyboard gives it';
  }

  function parseScript(text) {
    var tokens = text.split(/\s+/).filter(function (t) { return t.length > 0; });
    var steps = [];
    for (var i = 0; i < tokens.length; ++i) {
      var token = tokens[i];
      if (token === 'idle') {
        steps.push({kind: 'idle'});
        continue;
      }
      if (token.indexOf('shot:') === 0) throw new Error('"' + token + '": no shots in the browser');
      var pause = token === 'pause';
      if (pause) {
        if (i + 1 === tokens.length) throw new Error('"pause" must be followed by a key token');
        token = tokens[++i];
      }
      var event = eventFor(token);
      if (typeof event === 'string') throw new Error('"' + token + '": ' + event);
      steps.push({kind: pause ? 'pause' : 'key', event: event});
    }
    return steps;
  }

  function type(init) {
    var down = Object.assign({bubbles: true, cancelable: true}, init);
    canvas.dispatchEvent(new KeyboardEvent('keydown', down));
    canvas.dispatchEvent(new KeyboardEvent('keyup', down));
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
      if (metrics.firstPresent < 0) metrics.firstPresent = time;
      metrics.presents.push([time, sample]);
      if (metrics.presents.length > 4000) metrics.presents.splice(0, 2000);
    },
    keyRead: function (code) {
      if (code < 0) return;
      metrics.keys.push([performance.now(), code]);
      if (metrics.keys.length > 4000) metrics.keys.splice(0, 2000);
    },
    finished: function (pixels, palette, ended) {
      if (!testing) {
        showHint('The game has ended. Reload the page to play again.');
        return;
      }
      result.textContent = JSON.stringify({ended: !!ended, reads: reads, screen: hex(pixels),
                                           palette: Array.from(palette)});
    },
  };

  var testing = false;
  var reads = 0;
  var match = /^#test=(.*)$/.exec(location.hash);
  if (match) {
    testing = true;
    var steps;
    try {
      steps = parseScript(decodeURIComponent(match[1]));
    } catch (e) {
      result.textContent = JSON.stringify({error: e.message});
      window.Module = {canvas: canvas, noInitialRun: true};  // the game is not started
      return;
    }
    var next = 0;
    var pauseEnd = null;
    // One step per key read, as murgolax-replay plays a script.
    hooks.scriptStep = function (moment) {
      if (moment === 2) {
        if (pauseEnd) type(pauseEnd);
        pauseEnd = null;
        return false;
      }
      ++reads;
      if (next === steps.length) return true;
      var step = steps[next++];
      if (step.kind === 'key') type(step.event);
      if (step.kind === 'pause') {
        type({key: 'Pause', code: 'Pause'});
        pauseEnd = step.event;
      }
      return false;
    };
  } else if (!document.hasFocus()) {
    showHint('Click to play');
  }

  window.Module = {canvas: canvas, murgolaxHooks: hooks};
  canvas.focus();
})();
