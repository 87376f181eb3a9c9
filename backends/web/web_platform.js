// The JavaScript half of the browser backend (web_platform.cpp): the
// keyboard from the page's key events, the held keys of the page's touch
// controls, the gamepads' readings, the sleeps that hand control back to
// the browser, and the screen.
//
// The page hands in, on Module before the program starts:
//   canvas            the element to show the screen in (the backend fills
//                     it with one <canvas> per band of 14 rows, and sets its
//                     data-canvas attribute to the size drawn, WxH device
//                     pixels for all bands)
//   murgolaxHooks     optional callbacks:
//     toggleFullscreen()          Alt+Enter was pressed
//     presented(sample, time)     a picture went onto the canvases
//     keyRead(code, bytes)        a key read returned the key string
//                                 `bytes` (a Uint8Array) whose first byte is
//                                 `code` (-1: none)
//     opponent()                  the opponent control's choice (0: two players)
//     menuKeys(letters)           the menu keys the touch controls offer now
//                                 (letters, or "*" for any key)
//     keySettings()               the players' keys as the keys file's text
//                                 when they changed since the last call,
//                                 else null
//     keySettingsRead(error)      the text last given was taken ("") or
//                                 refused (why, one line)
//     ownsKeys(element)           true for an element of the page that keeps
//                                 the keys typed at it from the game
//     testScript()                test mode: the key script, or null
//     testRefused(message)        test mode: the script cannot be played
//     testStop()                  test mode: true stops the program at this
//                                 key read
//     type(pause, bytes)          test mode: type the key string `bytes` (or
//                                 the pause key) as key events; false when
//                                 no key event of the page gives it
//     finished(pixels, palette, ended, reads)   the program is over (ended)
//                                 or the test mode stopped it
// and finds on Module once the backend has started:
//   murgolaxHold(down, key, code) a key of the page's own controls goes down
//                                 or up: `key` as KeyboardEvent.key gives it,
//                                 `code` naming the control (its repeat
//                                 source); the game's own key, never one of
//                                 the players' own
// and, when the program plays online, Module.murgolaxNetwork from the
// page's link (net/web/page_link.js): pending() and a waiter to wake.
//
// Frames: the screen is put on the canvases at most once a frame period,
// at once when the last picture is older than that, and drawn through an
// OffscreenCanvas where the browser has one, so that a new picture reaches
// the compositor without a rendering pass of the page: a picture costs the
// browser only the bands it changes. Animation frames are not asked for
// (each costs a rendering pass even when nothing else changed); while the
// page is hidden no picture is put, as the browser gives a hidden page no
// frames.
//
// Sharp scaling: each band's canvas is a whole multiple of the picture, the
// smallest at least as large as the band is shown (the page makes that a
// whole number of device pixels), drawn with nearest-neighbour sampling; the
// browser's smooth scaling down to the shown size blurs only the pixel
// boundaries. Where the shown size is a whole multiple the picture is drawn
// pixel for pixel.

mergeInto(LibraryManager.library, {
  $MurgolaxWeb__postset: 'MurgolaxWeb.start();',
  $MurgolaxWeb: {
    kQueueLimit: 64,
    queue: [],  // {type: 1 down, 2 up, 3 focus lost, 4 repeat; key, code, location, modifiers}
    keyWaiter: null,  // wakes the current sleep when a key event arrives
    shownWaiter: null,  // wakes the current sleep when the hidden page is shown
    frameTime: -1e9,  // when the last picture was put
    framePeriod: 1000 / 60,
    source: null,  // a 640x350 canvas holding the last picture
    sourceContext: null,
    bands: [],  // what each band is drawn on (an OffscreenCanvas or the canvas), top to bottom
    kBandRows: 14,
    started: false,
    padsSeen: false,  // a pad has been connected since the pads were last read empty
    padsReadAt: -1e9,
    wakeOnNetwork: false,
    kPadReadGap: 4,  // ms: the program's reads of the pads come at most this often

    hooks: function() { return Module['murgolaxHooks'] || {}; },

    // Which key events are the game's: those do not reach the browser's own
    // handling (scrolling, find-as-you-type, focus moves). Browser shortcuts
    // with Ctrl, Meta or Alt and the function keys are left alone, so Ctrl+W,
    // Ctrl+T, F5, F11 and F12 keep working.
    gameUses: function(e) {
      var altGraph = e.getModifierState && e.getModifierState('AltGraph');
      if (e.code === 'Pause' || e.key === 'Pause' || e.key === 'Cancel') return true;
      if ((e.ctrlKey && !altGraph) || e.metaKey) return false;
      if (e.altKey && !altGraph) return false;
      if (/^F[0-9]+$/.test(e.key) || /^F[0-9]+$/.test(e.code)) return false;
      return true;
    },

    modifiers: function(e) {
      var state = function(name) { return e.getModifierState ? e.getModifierState(name) : false; };
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
          (state('AltGraph') ? 16 : 0) | (state('NumLock') ? 32 : 0) | (state('CapsLock') ? 64 : 0);
    },

    push: function(entry) {
      var W = MurgolaxWeb;
      if (W.queue.length >= W.kQueueLimit) return;  // a full keyboard buffer loses keys
      W.queue.push(entry);
      if (W.keyWaiter) W.keyWaiter();
    },

    // Tab and Shift+Tab move the focus, as everywhere in the browser (the
    // game reads Tab only as "any key", which any other key is as well); keys
    // typed into the page's own controls are theirs (the page says which).
    leftToBrowser: function(e) {
      if (e.key === 'Tab' || e.code === 'Tab') return true;
      var hooks = MurgolaxWeb.hooks();
      return !!(hooks.ownsKeys && e.target && e.target !== window && hooks.ownsKeys(e.target));
    },

    onKey: function(e) {
      var W = MurgolaxWeb;
      if (e.isComposing || e.keyCode === 229) return;  // an input method is composing
      if (W.leftToBrowser(e)) return;
      if (e.type === 'keydown' && e.altKey &&
          (e.code === 'Enter' || e.code === 'NumpadEnter' || e.key === 'Enter')) {
        e.preventDefault();
        var hooks = W.hooks();
        if (!e.repeat && hooks.toggleFullscreen) hooks.toggleFullscreen();
        return;
      }
      if (W.gameUses(e)) e.preventDefault();
      W.push({
        type: e.type === 'keyup' ? 2 :
            e.repeat             ? 4 :
                                   1,
        key: String(e.key || ''),
        code: String(e.code || ''),
        location: e.location | 0,
        modifiers: W.modifiers(e)
      });
    },

    onBlur: function() {
      // Keys held when the page loses the focus will never report their
      // release: they count as released now.
      MurgolaxWeb.push({type: 3, key: '', code: '', location: 0, modifiers: 0});
    },

    // The connected pads in the standard layout, as the program reads them,
    // into `out` (four numbers a pad: its index, its buttons pressed as
    // bits, its stick x 32767, its trigger x 32767), at most `most`; returns
    // how many. Allocates nothing: a sleeping wait calls it 60 times a second.
    readPads: function(out, most) {
      var list = navigator.getGamepads ? navigator.getGamepads() : null;
      var count = 0;
      for (var i = 0; list && i < list.length && count < most; ++i) {
        var pad = list[i];
        if (!pad || !pad.connected) continue;
        var buttons = pad.buttons || [];
        var pressed = 0;
        for (var b = 0; b < buttons.length && b < 31; ++b) {
          if (buttons[b] && buttons[b].pressed) pressed |= 1 << b;
        }
        var x = pad.axes ? Number(pad.axes[0]) || 0 : 0;
        var t = buttons[7] ? Number(buttons[7].value) || 0 : 0;
        out[4 * count] = pad.index | 0;
        out[4 * count + 1] = pressed;
        out[4 * count + 2] = Math.round(Math.max(-1, Math.min(1, x)) * 32767);
        out[4 * count + 3] = Math.round(Math.max(0, Math.min(1, t)) * 32767);
        ++count;
      }
      return count;
    },

    // While a wait for a key sleeps, the pads are looked at here without
    // waking the program: it wakes only when they differ from what it last
    // read (a stick or trigger by 1/128 of its travel or more), and reads
    // them then. They are looked at once a frame period while in use, and
    // kIdlePadLook apart once untouched for kPadsUntouched: a timer's task
    // costs the browser more than what it does.
    kMostPads: 4,
    kIdlePadLook: 50,  // ms
    kPadsUntouched: 3000,  // ms
    padsChangedAt: -1e9,
    padsRead: null,  // Int32Array: what the program last read
    padsReadCount: 0,
    padsNow: null,  // Int32Array: what a watch read
    padsChanged: function() {
      var W = MurgolaxWeb;
      var count = W.readPads(W.padsNow, W.kMostPads);
      if (count !== W.padsReadCount) return true;
      for (var i = 0; i < 4 * count; ++i) {
        var a = W.padsNow[i];
        var b = W.padsRead[i];
        if (i % 4 >= 2 ? (a >> 8) !== (b >> 8) : a !== b) return true;
      }
      return false;
    },
    watchPads: function(wake) {
      var W = MurgolaxWeb;
      if (!W.padsSeen) return 0;
      var inUse = performance.now() - W.padsChangedAt < W.kPadsUntouched;
      return setInterval(function() {
        if (W.padsChanged()) wake();
      }, inUse ? Math.max(4, Math.round(W.framePeriod)) : W.kIdlePadLook);
    },

    // A pad came: the program reads the pads from its next wake on, so a
    // wait for a key wakes now.
    onPad: function() {
      var W = MurgolaxWeb;
      W.padsSeen = true;
      if (W.keyWaiter) W.keyWaiter();
    },

    onVisibility: function() {
      var W = MurgolaxWeb;
      if (!document.hidden && W.shownWaiter) W.shownWaiter();
    },

    // Each band's canvas: the smallest whole multiple of its rows at least
    // as large as it is shown, in device pixels.
    fitCanvas: function() {
      var W = MurgolaxWeb;
      var box = Module['canvas'];
      if (!box || !W.bands.length) return;
      var rect = box.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var width = 640 * Math.max(1, Math.ceil(rect.width * ratio / 640 - 1e-6));
      var bandShown = rect.height * ratio / W.bands.length;
      var height = W.kBandRows * Math.max(1, Math.ceil(bandShown / W.kBandRows - 1e-6));
      var changed = false;
      W.bands.forEach(function(band) {
        if (band.width !== width || band.height !== height) {
          band.width = width;
          band.height = height;
          changed = true;
        }
      });
      box.dataset.canvas = width + 'x' + height * W.bands.length;
      if (changed) W.draw(0, 350);
    },

    // Scales rows first..end-1 of the picture (whole bands) onto their canvases.
    draw: function(first, end) {
      var W = MurgolaxWeb;
      if (!W.source) return;
      for (var i = Math.floor(first / W.kBandRows); i * W.kBandRows < end; ++i) {
        var band = W.bands[i];
        var context = band.getContext('2d', {alpha: false});
        context.imageSmoothingEnabled = false;
        context.drawImage(
            W.source, 0, i * W.kBandRows, 640, W.kBandRows, 0, 0, band.width, band.height);
      }
    },

    kOwnControl: 128,  // the modifier bit of a key of the page's own controls

    hold: function(down, key, code) {
      MurgolaxWeb.push({type: down ? 1 : 2, key: String(key), code: String(code), location: 0,
                        modifiers: MurgolaxWeb.kOwnControl});
    },

    start: function() {
      var W = MurgolaxWeb;
      if (W.started || typeof window === 'undefined') return;
      W.started = true;
      W.padsRead = new Int32Array(4 * W.kMostPads);
      W.padsNow = new Int32Array(4 * W.kMostPads);
      W.source = document.createElement('canvas');
      W.source.width = 640;
      W.source.height = 350;
      W.sourceContext = W.source.getContext('2d', {alpha: false});
      var box = Module['canvas'];
      if (box) {
        for (var i = 0; i * W.kBandRows < 350; ++i) {
          var band = document.createElement('canvas');
          band.width = 640;
          band.height = W.kBandRows;
          var top = i * W.kBandRows / 350 * 100;
          band.style.cssText = 'position:absolute;left:0;width:100%;display:block;top:' + top +
              '%;height:' + (W.kBandRows / 350 * 100) + '%';
          box.appendChild(band);
          W.bands.push(band.transferControlToOffscreen ? band.transferControlToOffscreen() : band);
        }
      }
      Module['murgolaxHold'] = W.hold;
      window.addEventListener('keydown', W.onKey, true);
      window.addEventListener('keyup', W.onKey, true);
      window.addEventListener('blur', W.onBlur);
      window.addEventListener('gamepadconnected', W.onPad);
      document.addEventListener('visibilitychange', W.onVisibility);
      window.addEventListener('resize', W.fitCanvas);
      if (typeof ResizeObserver !== 'undefined' && box)
        new ResizeObserver(W.fitCanvas).observe(box);
      W.fitCanvas();
    },
  },

  murgolax_web_wait__deps: ['$MurgolaxWeb'],
  murgolax_web_wait: function(timeoutMs, wantFrame, wakeOnKey) {
    return Asyncify.handleSleep(function(wakeUp) {
      var W = MurgolaxWeb;
      var timer = 0;
      var frameTimer = 0;
      var padTimer = 0;
      var done = false;
      var network = W.wakeOnNetwork && wakeOnKey ? Module['murgolaxNetwork'] : null;
      var finish = function(result) {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (frameTimer) clearTimeout(frameTimer);
        if (padTimer) clearInterval(padTimer);
        W.keyWaiter = null;
        W.shownWaiter = null;
        if (network) network.waiter = null;
        wakeUp(result);
      };
      var frame = function() {
        W.frameTime = performance.now();
        finish(1);
      };
      if (wakeOnKey && W.queue.length) return finish(2);
      if (network && network.pending()) return finish(3);
      if (network) network.waiter = function() { finish(3); };
      if (wantFrame && !document.hidden) {
        var due = W.frameTime + W.framePeriod - performance.now();
        if (due <= 0) return frame();
        frameTimer = setTimeout(frame, Math.ceil(due));
      } else if (wantFrame) {
        W.shownWaiter = frame;
      }
      if (wakeOnKey) {
        W.keyWaiter = function() { finish(2); };
        padTimer = W.watchPads(W.keyWaiter);
      }
      // Whole milliseconds, rounded up: a timer set for 52.6 ms would fire
      // after 52, and the wait would sleep again for what is left.
      if (timeoutMs >= 0)
        timer = setTimeout(function() {
          timer = 0;
          finish(0);
        }, Math.ceil(timeoutMs));
    });
  },

  murgolax_web_frame_time__deps: ['$MurgolaxWeb'],
  murgolax_web_frame_time: function() { return MurgolaxWeb.frameTime; },

  murgolax_web_frame_period__deps: ['$MurgolaxWeb'],
  murgolax_web_frame_period: function() { return MurgolaxWeb.framePeriod; },

  murgolax_web_next_key__deps: ['$MurgolaxWeb'],
  murgolax_web_next_key: function(key, keySize, code, codeSize, location, modifiers) {
    var entry = MurgolaxWeb.queue.shift();
    if (!entry) return 0;
    stringToUTF8(entry.key, key, keySize);
    stringToUTF8(entry.code, code, codeSize);
    HEAP32[location >> 2] = entry.location;
    HEAP32[modifiers >> 2] = entry.modifiers;
    return entry.type;
  },

  murgolax_web_read_pads__deps: ['$MurgolaxWeb'],
  murgolax_web_read_pads: function(out, most) {
    var W = MurgolaxWeb;
    if (!W.padsSeen) return -1;
    var now = performance.now();
    if (now - W.padsReadAt < W.kPadReadGap) return -1;
    W.padsReadAt = now;
    var before = W.padsRead.slice(0, 4 * W.padsReadCount).join();
    var count = W.readPads(W.padsRead, Math.min(most, W.kMostPads));
    W.padsReadCount = count;
    if (W.padsRead.slice(0, 4 * count).join() !== before) W.padsChangedAt = now;
    HEAP32.set(W.padsRead.subarray(0, 4 * count), out >> 2);
    if (!count) W.padsSeen = false;
    return count;
  },

  murgolax_web_present__deps: ['$MurgolaxWeb'],
  murgolax_web_present: function(rgba, first, end) {
    var W = MurgolaxWeb;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 350 * 4);
    W.sourceContext.putImageData(new ImageData(pixels, 640, 350), 0, 0, 0, first, 640, end - first);
    W.draw(first, end);
  },

  murgolax_web_presented__deps: ['$MurgolaxWeb'],
  murgolax_web_presented: function(sample) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.presented) hooks.presented(sample, performance.now());
  },

  murgolax_web_test_script__deps: ['$MurgolaxWeb'],
  murgolax_web_test_script: function(text, size) {
    var hooks = MurgolaxWeb.hooks();
    var script = hooks.testScript ? hooks.testScript() : null;
    if (script === null || script === undefined) return -1;
    var bytes = new TextEncoder().encode(script);
    if (size > 0) HEAPU8.set(bytes.subarray(0, size), text);
    return bytes.length;
  },

  murgolax_web_test_stop__deps: ['$MurgolaxWeb'],
  murgolax_web_test_stop: function() {
    var hooks = MurgolaxWeb.hooks();
    return hooks.testStop && hooks.testStop() ? 1 : 0;
  },

  murgolax_web_test_refused__deps: ['$MurgolaxWeb'],
  murgolax_web_test_refused: function(message) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.testRefused) hooks.testRefused(UTF8ToString(message));
  },

  murgolax_web_type__deps: ['$MurgolaxWeb'],
  murgolax_web_type: function(pause, key, size) {
    var hooks = MurgolaxWeb.hooks();
    if (!hooks.type) return 0;
    return hooks.type(!!pause, pause ? null : HEAPU8.slice(key, key + size)) ? 1 : 0;
  },

  murgolax_web_opponent__deps: ['$MurgolaxWeb'],
  murgolax_web_opponent: function() {
    var hooks = MurgolaxWeb.hooks();
    return hooks.opponent ? hooks.opponent() | 0 : 0;
  },

  murgolax_web_menu_keys__deps: ['$MurgolaxWeb'],
  murgolax_web_menu_keys: function(letters, size) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.menuKeys) hooks.menuKeys(UTF8ToString(letters, size));
  },

  murgolax_web_key_settings__deps: ['$MurgolaxWeb'],
  murgolax_web_key_settings: function(text, size) {
    var hooks = MurgolaxWeb.hooks();
    var settings = hooks.keySettings ? hooks.keySettings() : null;
    if (settings === null || settings === undefined) return -1;
    var bytes = new TextEncoder().encode(String(settings));
    HEAPU8.set(bytes.subarray(0, size), text);
    return bytes.length;
  },

  murgolax_web_key_settings_read__deps: ['$MurgolaxWeb'],
  murgolax_web_key_settings_read: function(error) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.keySettingsRead) hooks.keySettingsRead(UTF8ToString(error));
  },

  murgolax_web_key_read__deps: ['$MurgolaxWeb'],
  murgolax_web_key_read: function(key, size) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.keyRead) hooks.keyRead(size ? HEAPU8[key] : -1, HEAPU8.slice(key, key + size));
  },

  murgolax_web_wake_on_network__deps: ['$MurgolaxWeb'],
  murgolax_web_wake_on_network: function(on) {
    MurgolaxWeb.wakeOnNetwork = !!on && !!Module['murgolaxNetwork'];
  },

  murgolax_web_finish__deps: ['$MurgolaxWeb'],
  murgolax_web_finish: function(pixels, palette, ended, reads) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.finished) {
      hooks.finished(
          HEAPU8.slice(pixels, pixels + 640 * 350), HEAPU8.slice(palette, palette + 16), ended,
          reads);
    }
  },
});
