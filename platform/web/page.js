// SPDX-License-Identifier: MIT
// The page's half of the web back-end, placed in front of the compiled program: the
// canvas, the keyboard buffer, the clock, the buttons and the program's loading; the
// speaker's audio node, the review's list and the service worker come after the first
// frame (later.js). The program reaches it through KalvorinthPage; the page reaches the program through the
// exports _web_audio_open, _web_audio_render, _web_audio_quiet, _web_recording and, for
// the tests, the probe.

var KalvorinthPage = (function () {
  'use strict';

  // The build's content hash, which names its files (put in by the build).
  var build = '@KALVORINTH_BUILD@';

  var byId = document.getElementById.bind(document);
  var canvas = byId('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var keysInput = byId('keys');
  var escButton = byId('esc');
  var againButton = byId('again');
  var saveButton = byId('save');
  var statusLine = byId('status');
  var notice = byId('notice');
  var saysBox = byId('says');
  // The keys that a prompt alone takes (the menu's 1 and 2, the retry's Y and N), as
  // buttons for touch screens, each named by its key; and Go on for a prompt that takes
  // any key.
  var keyButtons = Array.from(document.querySelectorAll('.key'));
  var goOn = byId('goon');
  var escRow = byId('status-row');

  // What the tests (and a curious player) can see of the run.
  var state = {
    build: build,
    frames: 0,
    firstFrameMs: -1,  // when the first picture was put on the canvas
    firstShownMs: -1,  // and when the browser's rendering that shows it was done
    waitingForKey: false,
    keysQueued: 0,
    ended: false,
    status: 0,
    reason: '',
    message: '',
    games: 0,
    events: [],  // the game's trace, each line parsed: question, answer, results, exit
    audio: 'none',  // the speaker's node: none, worklet or script
    prompt: 'none',  // what the game waits for, as the screen's record names it
    later: false,  // whether what loads after the first frame has come (later.js)
    began: new Date(),  // when the game began
  };

  // What the page adds beside the game after the first frame (later.js, and whatever joins
  // it) sets its handlers here, each called after the page's own: says(lines, prompt),
  // started(), ended(); and review(lines), which the review's part calls.
  var hooks = {};
  function hook(name, a, b) {
    if (hooks[name]) hooks[name](a, b);
  }

  // A failure that stops the page, said over the canvas.
  function showFault(text) {
    state.ended = true;
    state.message = String(text);
    if (notice.hidden) {
      notice.textContent = text;
      notice.hidden = false;
    }
  }

  // ---- Waits ---------------------------------------------------------------------

  // The game's waits: each lasts until its time is up or the page has something for the
  // game (wake), whichever is first; ms < 0 waits for wake alone.
  var wakeUp = null;
  function wait(ms) {
    return new Promise(function (resolve) {
      var timer = ms >= 0 ? setTimeout(wake, ms) : 0;
      wakeUp = function () {
        clearTimeout(timer);
        wakeUp = null;
        resolve();
      };
    });
  }
  function wake() {
    if (wakeUp) wakeUp();
  }

  // ---- Keys ----------------------------------------------------------------------

  // The code page and the keys without a character come from the same tables as the
  // other back-ends' (KalvorinthKeys, generated in front of this file by the build).
  var named = KalvorinthKeys.named;
  // Keys that stay the browser's: reload, full screen, the developer tools, and Tab, which
  // takes the focus to the page's controls (the game's Tab is any key, and no letter).
  var browserKeys = ['F5', 'F11', 'F12', 'Tab'];

  // The code of one character, or -1 when code page 850 has none for it.
  function characterCode(text) {
    var c = text.codePointAt(0);
    if (c >= 1 && c < 128) return c;
    var at = KalvorinthKeys.codePageHigh.indexOf(text);
    return at < 0 ? -1 : 128 + at;
  }

  // The key a keydown gives the game, or -1 when it is the browser's (its shortcuts with
  // Ctrl or Cmd, Alt with a key that has no character, F5, F11, F12) or not a key at all
  // (a modifier alone, a dead key, a key the system could not name).
  function keyOf(event) {
    var key = event.key || '';
    var ctrl = !!event.ctrlKey, alt = !!event.altKey;
    // Ctrl with Alt is AltGr on some systems: its characters are the player's.
    var shortcut = !!event.metaKey || (ctrl && !alt);
    if (Array.from(key).length === 1) {
      if (shortcut) return -1;
      return characterCode(key);
    }
    if (shortcut || alt || browserKeys.indexOf(key) >= 0) return -1;
    if (!Object.prototype.hasOwnProperty.call(named, key)) return -1;
    // A key as the program takes it: the character code, plus 256 times the scan code.
    return named[key][event.shiftKey ? 1 : 0];
  }

  var queue = [];
  var head = 0;

  function push(key) {
    queue.push(key);
    state.keysQueued = queue.length - head;
    wake();
  }

  function takeKey() {
    if (head >= queue.length) return -1;
    var key = queue[head++];
    if (head === queue.length) {
      queue.length = 0;
      head = 0;
    }
    state.keysQueued = queue.length - head;
    return key;
  }

  function onKeyDown(event) {
    speaker.start();
    // After the end the keys belong to the page, so Enter presses the New game button.
    if (state.ended || event.isComposing || event.keyCode === 229) return;
    // A button that has the focus takes its Enter and Space; its click gives the game the
    // focus back.
    // Not the Esc button and its question, which a key typed there never uses.
    var onButton = event.target.tagName === 'BUTTON' && !escRow.contains(event.target);
    if (onButton && (event.key === 'Enter' || event.key === ' ')) return;
    var key = keyOf(event);
    if (key < 0) return;
    event.preventDefault();
    push(key);
    if (event.target !== keysInput) focusGame();
  }

  // Touch keyboards and input methods deliver text to the focused field instead of keys
  // with names: it is taken from there, and the field is emptied again. The field keeps
  // one blank so that Backspace always has something to delete.
  var sentinel = ' ';
  function typeText(text) {
    Array.from(text).forEach(function (character) {
      var code = characterCode(character);
      if (code > 0) push(code);
    });
  }

  // A keyboard that composes (an input method, a phone's predictive or swipe keyboard,
  // dictation) sends the whole word so far at every step. The game is given only what
  // changed since the step before: a Backspace for each character the step took back, then
  // the new ones, so that each committed character arrives once, in order, and a
  // correction within the word mends it. Only the characters the answer line shows
  // (letters, the blank, the full stop) are taken back: the game ignored the others.
  var composed = [];
  function compose(text) {
    var now = Array.from(text);
    var same = 0;
    while (same < composed.length && same < now.length && composed[same] === now[same]) same++;
    for (var i = composed.length; i > same; i--) {
      if (/^[a-z .]$/i.test(composed[i - 1])) push(named.Backspace[0]);
    }
    typeText(now.slice(same).join(''));
    composed = now;
  }

  function onInput(event) {
    if (!state.ended) {
      var type = event.inputType;
      if (type === 'insertCompositionText' || type === 'insertFromComposition') {
        compose(event.data || '');
      } else if (type === 'deleteContentBackward') {
        push(named.Backspace[0]);
      } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
        push(named.Enter[0]);
      } else if (event.data && type !== 'deleteCompositionText') {
        typeText(event.data);
      }
    }
    // The field is left alone while the input method builds its word in it.
    if (!event.isComposing) emptyField();
  }

  // A word is committed with the composition's last step, and may be said once more after
  // it (which changes nothing): the next composition starts from nothing.
  function onCompositionEnd(event) {
    if (!state.ended && event.data != null) compose(event.data);
    emptyField();
  }

  function emptyField() {
    if (keysInput.textContent !== sentinel) keysInput.textContent = sentinel;
    holdCaret();
  }

  // Where the pointer is fine, the field's blank is kept selected: a selection has no caret,
  // so none blinks (and repaints the page twice a second) while the game waits. Elsewhere
  // the caret stands after the blank, for a Backspace to delete.
  var finePointer = matchMedia('(pointer: fine)');
  function holdCaret() {
    var selection = getSelection();
    if (document.activeElement !== keysInput || !keysInput.firstChild) return;
    if (finePointer.matches) selection.selectAllChildren(keysInput);
    else selection.collapse(keysInput.firstChild, sentinel.length);
  }

  function focusGame() {
    if (state.ended) return;
    keysInput.focus({ preventScroll: true });
    holdCaret();
  }

  // ---- Screen ----------------------------------------------------------------------

  // The game's picture at its own size (320 x 200, or 640 x 200 for the text screens), and
  // blown up by whole numbers to at least the size of the canvas, which has one pixel for
  // each pixel of the display. The blown-up picture is smoothed down to the canvas: each
  // game pixel covers the same number of display pixels, give or take one smoothed edge,
  // at any size (the window's sharp scaling).
  var picture = document.createElement('canvas');
  var pictureContext = picture.getContext('2d');
  // Made when the picture is first shown scaled, after the first frame.
  var blownUp = null, blownUpContext = null;
  var displayWidth = 0, displayHeight = 0;

  function present(rgba, width, height) {
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
    }
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    pictureContext.putImageData(image, 0, 0);
    if (displayWidth) {
      show();
    } else {
      // Before the browser has told the canvas's size (its first rendering after this
      // script), the picture goes on the canvas as it is; that rendering tells the size and
      // shows it scaled (resized), before it is painted.
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.putImageData(image, 0, 0);
    }
    state.frames++;
    if (state.firstFrameMs < 0) {
      state.firstFrameMs = performance.now();
      // The game takes the focus with its first picture, before the page has finished
      // loading: a screen reader that finds the focus in the game's editable area when the
      // page has loaded goes to its focus mode, which leaves the game its keys (a focus in
      // the next rendering came after the load, and a reader stayed in its browse mode; a
      // cold first frame measured the same either way). The task after the browser's next
      // rendering finds the picture on the page.
      focusGame();
      requestAnimationFrame(function () {
        setTimeout(function () {
          state.firstShownMs = performance.now();
          loadLater();
        });
      });
    }
  }

  function show() {
    var w = displayWidth, h = displayHeight;
    if (!w || !h) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    var bw = picture.width * Math.ceil(w / picture.width);
    var bh = picture.height * Math.ceil(h / picture.height);
    if (!blownUp) {
      blownUp = document.createElement('canvas');
      blownUpContext = blownUp.getContext('2d', { alpha: false });
    }
    if (blownUp.width !== bw || blownUp.height !== bh) {
      blownUp.width = bw;
      blownUp.height = bh;
    }
    blownUpContext.imageSmoothingEnabled = false;
    blownUpContext.drawImage(picture, 0, 0, bw, bh);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(blownUp, 0, 0, w, h);
  }

  // The canvas's size in display pixels: the size the browser gives for it where that
  // agrees with its size in CSS pixels times the pixel ratio (an emulated ratio is left
  // out of it), else that product.
  function resized(entries) {
    var entry = entries[0];
    var w = Math.round(entry.contentRect.width * devicePixelRatio);
    var h = Math.round(entry.contentRect.height * devicePixelRatio);
    var box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    var agrees = box && Math.abs(box.inlineSize - w) <= 1 && Math.abs(box.blockSize - h) <= 1;
    displayWidth = agrees ? box.inlineSize : w;
    displayHeight = agrees ? box.blockSize : h;
    if (state.frames) show();
  }

  // ---- Clock -----------------------------------------------------------------------

  // The text of ?clock=HH:MM:SS.CC, which starts the test clock (see platform/web/README.md);
  // null without it. The program reads it.
  function clockText() {
    return new URLSearchParams(location.search).get('clock');
  }

  // ---- Speaker ---------------------------------------------------------------------

  // The speaker's audio node comes with what loads after the first frame (later.js), which
  // puts its own functions here: until then nothing sounds, a tune keeps its time on the
  // wall clock, and a key or a tap that would open the audio opens it once it has come.
  var speaker = {
    asked: false,
    start: function () { speaker.asked = true; },
    live: function () { return 0; },
    due: function () {},
    ended: function () {},
  };


  // ---- The run ---------------------------------------------------------------------

  var newGameAsked = false;

  function waiting(forKey) { state.waitingForKey = !!forKey; }

  function event(line) { state.events.push(JSON.parse(line)); }

  function gameStarted() {
    state.ended = false;
    state.events = [];
    state.games++;
    state.began = new Date();
    saveButton.hidden = false;
    againButton.hidden = true;
    escButton.hidden = false;
    statusLine.textContent = '';
    hook('started');
    // The first game takes the focus once its first frame is drawn (present).
    if (state.frames) focusGame();
  }

  function gameEnded(status, reason, message) {
    state.ended = true;
    state.waitingForKey = false;
    state.status = status;
    state.reason = reason;
    state.message = message;
    // The tune was cut off: what the speaker holds of it goes too.
    speaker.ended();
    statusLine.textContent = status === 0 ? 'The game is over.' : 'The program stopped: ' + message;
    escButton.hidden = true;
    againButton.hidden = false;
    againButton.focus({ preventScroll: true });
    hook('ended');
  }

  // ---- The game's words ------------------------------------------------------------

  // What the screen says, from the program: its lines as paragraphs (what the screen shows
  // now, for assistive technology to read), each kept while its line stands; the picture's
  // label; the buttons of the keys that the prompt alone takes.
  var saidLines = [];
  function says(text, keys, label, prompt) {
    var lines = text ? text.split('\n') : [];
    var rows = saysBox.children;
    lines.forEach(function (line, i) {
      if (i === rows.length) saysBox.appendChild(document.createElement('p'));
      if (rows[i].textContent !== line) rows[i].textContent = line;
    });
    while (rows.length > lines.length) saysBox.lastChild.remove();
    canvas.setAttribute('aria-label', label);
    state.prompt = prompt;
    saidLines = lines;
    keyButtons.forEach(function (button) { button.hidden = keys.indexOf(button.textContent) < 0; });
    goOn.hidden = prompt !== 'any key';
    hook('says', lines, prompt);
  }

  function takeNewGameRequest() {
    var asked = newGameAsked;
    newGameAsked = false;
    return asked ? 1 : 0;
  }

  keysInput.textContent = sentinel;
  window.addEventListener('keydown', onKeyDown);
  keysInput.addEventListener('input', onInput);
  keysInput.addEventListener('compositionstart', function () { composed = []; });
  keysInput.addEventListener('compositionend', onCompositionEnd);
  document.addEventListener('pointerdown', function () { speaker.start(); });
  document.addEventListener('click', focusGame);
  keyButtons.forEach(function (button) {
    button.addEventListener('click', function () {
      if (!state.ended) push(button === goOn ? 32 : characterCode(button.textContent));
    });
  });
  // Where the game waits for any key, a tap (or a click) on the map goes on, as a blank.
  keysInput.addEventListener('click', function () {
    if (!state.ended && state.prompt === 'any key') push(32);
  });
  againButton.addEventListener('click', function () {
    newGameAsked = true;
    againButton.hidden = true;
    wake();
  });
  try {
    new ResizeObserver(resized).observe(canvas, { box: 'device-pixel-content-box' });
  } catch (e) {
    new ResizeObserver(resized).observe(canvas);
  }

  // The program: the page's head fetches its bytes (KalvorinthProgram); it starts here, so
  // that a failure says what failed. When the bytes are in before this script runs, as they
  // mostly are, the program is compiled and started at once, in this task, and draws its
  // first frame before the browser takes another turn: compiling it whole takes about a
  // millisecond, for the browser compiles each function only when it is first called. A
  // browser that will not compile it here compiles it in the background.
  Module.instantiateWasm = function (imports, receive) {
    var program = KalvorinthProgram;
    if (!program) return {};
    function start() {
      if (program.fault) return showFault(program.fault);
      var bytes = program.bytes;
      program.bytes = null;
      try {
        var module = new WebAssembly.Module(bytes);
        var instance = new WebAssembly.Instance(module, imports);
      } catch (e) {
        WebAssembly.instantiate(bytes, imports).then(function (result) {
          receive(result.instance, result.module);
        }, function (error) {
          showFault('Could not start ' + program.file + ': ' + error.message);
        });
        return {};
      }
      receive(instance, module);
      return instance.exports;
    }
    if (program.bytes || program.fault) return start() || {};
    program.ready.then(start);
    return {};
  };
  Module.onAbort = function (what) { showFault('The program stopped: ' + what); };
  Module.printErr = function (text) { console.warn(text); };

  // What the page adds beside the game loads after the first frame is shown: later.js (the
  // build names it), which the service worker keeps with the rest. It extends the page
  // through KalvorinthPage.extend.
  function loadLater() {
    var script = document.createElement('script');
    script.src = 'later.' + build + '.js';
    script.onerror = function () { console.warn('Could not load ' + script.src + ': the page plays without it.'); };
    document.head.appendChild(script);
  }

  // Gives what loads later the page's parts it works with.
  function extend(install) {
    install({
      state: state, hooks: hooks, push: push, keys: named, focusGame: focusGame, byId: byId, wake: wake,
      speaker: speaker,
    });
    state.later = true;
    // What the screen says now, for the part that came after it.
    hook('says', saidLines, state.prompt);
  }

  window.kalvorinth = {
    state: state,
    keyOf: keyOf,
    picture: picture,
  };

  return {
    takeKey: takeKey,
    clockText: clockText,
    present: present,
    waiting: waiting,
    event: event,
    says: says,
    gameStarted: gameStarted,
    gameEnded: gameEnded,
    takeNewGameRequest: takeNewGameRequest,
    wait: wait,
    audioLive: function () { return speaker.live(); },
    soundDue: function () { speaker.due(); },
    extend: extend,
  };
})();
