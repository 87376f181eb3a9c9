// The JavaScript half of the browser backend (web_platform.cpp): the
// keyboard from the page's key events, the sleeps that hand control back to
// the browser, and the canvas.
//
// The page hands in, on Module before the program starts:
//   canvas            the <canvas> to show the screen on
//   murgolaxHooks     optional callbacks:
//     toggleFullscreen()          Alt+Enter was pressed
//     presented(sample, time)     a picture went onto the canvas
//     keyRead(code)               a key read returned the key string whose
//                                 first byte is `code` (-1: none)
//     scriptStep(moment)          test mode: 1 at a key read, 2 while paused;
//                                 may dispatch key events; true stops the game
//     finished(pixels, palette, ended)    the program is over (ended) or
//                                 the test mode stopped it
//
// The canvas's own size is a whole multiple of 640x350 that fits the size it
// is shown at, drawn with nearest-neighbour sampling; the browser's smooth
// scaling of that to the shown size blurs only the pixel boundaries (sharp
// bilinear).

mergeInto(LibraryManager.library, {
  $MurgolaxWeb__postset: 'MurgolaxWeb.start();',
  $MurgolaxWeb: {
    kQueueLimit: 64,
    queue: [],  // {type: 1 down, 2 up, 3 focus lost, 4 repeat; key, code, location, modifiers}
    keyWaiter: null,  // wakes the current sleep when a key event arrives
    frameTime: 0,
    framePeriod: 1000 / 60,
    source: null,  // a 640x350 canvas holding the last picture
    sourceContext: null,
    started: false,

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

    onKey: function(e) {
      var W = MurgolaxWeb;
      if (e.isComposing || e.keyCode === 229) return;  // an input method is composing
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

    noteFrame: function(time) {
      var W = MurgolaxWeb;
      var delta = time - W.frameTime;
      // Consecutive frames only: a gap means frames were not asked for.
      if (delta > 4 && delta < 40) W.framePeriod += (delta - W.framePeriod) * 0.1;
      W.frameTime = time;
    },

    // The whole multiple of 640x350 that fits the canvas's shown size.
    fitCanvas: function() {
      var W = MurgolaxWeb;
      var canvas = Module['canvas'];
      if (!canvas) return;
      var box = canvas.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var width = 640 * Math.max(1, Math.floor(box.width * ratio / 640));
      var height = 350 * Math.max(1, Math.floor(box.height * ratio / 350));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      W.draw();
    },

    // Scales rows first..end-1 of the picture (all when not given) onto the canvas.
    draw: function(first, end) {
      var W = MurgolaxWeb;
      var canvas = Module['canvas'];
      if (!canvas || !W.source) return;
      if (first === undefined) {
        first = 0;
        end = 350;
      }
      var context = canvas.getContext('2d', {alpha: false});
      context.imageSmoothingEnabled = false;
      var mx = canvas.width / 640;
      var my = canvas.height / 350;
      context.drawImage(
          W.source, 0, first, 640, end - first, 0, first * my, 640 * mx, (end - first) * my);
    },

    start: function() {
      var W = MurgolaxWeb;
      if (W.started || typeof window === 'undefined') return;
      W.started = true;
      W.source = document.createElement('canvas');
      W.source.width = 640;
      W.source.height = 350;
      W.sourceContext = W.source.getContext('2d', {alpha: false});
      window.addEventListener('keydown', W.onKey, true);
      window.addEventListener('keyup', W.onKey, true);
      window.addEventListener('blur', W.onBlur);
      window.addEventListener('resize', W.fitCanvas);
      if (typeof ResizeObserver !== 'undefined' && Module['canvas']) {
        new ResizeObserver(W.fitCanvas).observe(Module['canvas']);
      }
    },
  },

  murgolax_web_wait__deps: ['$MurgolaxWeb'],
  murgolax_web_wait: function(timeoutMs, wantFrame, wakeOnKey) {
    return Asyncify.handleSleep(function(wakeUp) {
      var W = MurgolaxWeb;
      var timer = 0;
      var frame = 0;
      var done = false;
      var finish = function(result) {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (frame) cancelAnimationFrame(frame);
        W.keyWaiter = null;
        wakeUp(result);
      };
      if (wakeOnKey) {
        if (W.queue.length) return finish(2);
        W.keyWaiter = function() { finish(2); };
      }
      if (wantFrame) {
        frame = requestAnimationFrame(function(time) {
          frame = 0;
          W.noteFrame(time);
          finish(1);
        });
      }
      if (timeoutMs >= 0)
        timer = setTimeout(function() {
          timer = 0;
          finish(0);
        }, timeoutMs);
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

  murgolax_web_present__deps: ['$MurgolaxWeb'],
  murgolax_web_present: function(rgba, first, end, sample) {
    var W = MurgolaxWeb;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 350 * 4);
    W.sourceContext.putImageData(new ImageData(pixels, 640, 350), 0, 0, 0, first, 640, end - first);
    W.draw(first, end);
    var hooks = W.hooks();
    if (hooks.presented) hooks.presented(sample, performance.now());
  },

  murgolax_web_script_step__deps: ['$MurgolaxWeb'],
  murgolax_web_script_step: function(moment) {
    var hooks = MurgolaxWeb.hooks();
    return hooks.scriptStep && hooks.scriptStep(moment) ? 1 : 0;
  },

  murgolax_web_key_read__deps: ['$MurgolaxWeb'],
  murgolax_web_key_read: function(code) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.keyRead) hooks.keyRead(code);
  },

  murgolax_web_finish__deps: ['$MurgolaxWeb'],
  murgolax_web_finish: function(pixels, palette, ended) {
    var hooks = MurgolaxWeb.hooks();
    if (hooks.finished) {
      hooks.finished(
          HEAPU8.slice(pixels, pixels + 640 * 350), HEAPU8.slice(palette, palette + 16), ended);
    }
  },
});
