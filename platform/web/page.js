// SPDX-License-Identifier: MIT
// The page's half of the web back-end, placed in front of the compiled program: the
// canvas, the keyboard buffer, the clock, the speaker's audio node, the mute and new-game
// buttons. The program reaches it through KalvorinthPage; the page reaches the program
// through the exports _web_audio_open, _web_audio_render and, for the tests, the probe.

var KalvorinthPage = (function () {
  'use strict';

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var keysInput = document.getElementById('keys');
  var muteButton = document.getElementById('mute');
  var againButton = document.getElementById('again');
  var statusLine = document.getElementById('status');

  // What the tests (and a curious player) can see of the run.
  var state = {
    frames: 0,
    firstFrameMs: -1,
    waitingForKey: false,
    keysQueued: 0,
    ended: false,
    status: 0,
    reason: '',
    message: '',
    games: 0,
    events: [],  // the game's trace, each line parsed: question, answer, results, exit
  };

  // ---- Keys ----------------------------------------------------------------------

  // Characters 128 to 255 of code page 850, in order.
  var cp850High =
    '\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5' +
    '\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00f8\u00a3\u00d8\u00d7\u0192' +
    '\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u00ae\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb' +
    '\u2591\u2592\u2593\u2502\u2524\u00c1\u00c2\u00c0\u00a9\u2563\u2551\u2557\u255d\u00a2\u00a5\u2510' +
    '\u2514\u2534\u252c\u251c\u2500\u253c\u00e3\u00c3\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u00a4' +
    '\u00f0\u00d0\u00ca\u00cb\u00c8\u0131\u00cd\u00ce\u00cf\u2518\u250c\u2588\u2584\u00a6\u00cc\u2580' +
    '\u00d3\u00df\u00d4\u00d2\u00f5\u00d5\u00b5\u00fe\u00de\u00da\u00db\u00d9\u00fd\u00dd\u00af\u00b4' +
    '\u00ad\u00b1\u2017\u00be\u00b6\u00a7\u00f7\u00b8\u00b0\u00a8\u00b7\u00b9\u00b3\u00b2\u25a0\u00a0';

  // Keys without a character: code 0 and these scan codes.
  var scanCodes = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77,
    Home: 71, End: 79, PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  };
  var controlCodes = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  var shiftTabScan = 15;

  // A key as the program takes it: the character code, plus 256 times the scan code.
  function extended(scan) { return scan * 256; }

  // The code of one character, or -1 when code page 850 has none for it.
  function characterCode(text) {
    var c = text.codePointAt(0);
    if (c >= 1 && c < 128) return c;
    var at = cp850High.indexOf(text);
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
    if (shortcut || alt) return -1;
    if (key === 'Tab' && event.shiftKey) return extended(shiftTabScan);
    if (Object.prototype.hasOwnProperty.call(controlCodes, key)) return controlCodes[key];
    if (Object.prototype.hasOwnProperty.call(scanCodes, key)) return extended(scanCodes[key]);
    return -1;
  }

  var queue = [];
  var head = 0;

  function push(key) {
    queue.push(key);
    state.keysQueued = queue.length - head;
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
    startAudio();
    // After the end the keys belong to the page, so Enter presses the New game button.
    if (state.ended || event.isComposing || event.keyCode === 229) return;
    var key = keyOf(event);
    if (key < 0) return;
    event.preventDefault();
    push(key);
  }

  // Touch keyboards and input methods deliver text to the focused field instead of keys
  // with names: it is taken from there, and the field is emptied again. The field keeps
  // one blank so that Backspace always has something to delete.
  var sentinel = ' ';
  function onInput(event) {
    if (!state.ended) {
      if (event.inputType === 'deleteContentBackward') {
        push(controlCodes.Backspace);
      } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
        push(controlCodes.Enter);
      } else if (event.data) {
        Array.from(event.data).forEach(function (character) {
          var code = characterCode(character);
          if (code > 0) push(code);
        });
      }
    }
    keysInput.value = sentinel;
  }

  function focusGame() {
    if (state.ended) return;
    keysInput.focus({ preventScroll: true });
  }

  // ---- Screen ----------------------------------------------------------------------

  function present(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    state.frames++;
    if (state.firstFrameMs < 0) state.firstFrameMs = performance.now();
  }

  // ---- Clock -----------------------------------------------------------------------

  // The text of ?clock=HH:MM:SS.CC, which starts the test clock (see platform/web/README.md);
  // null without it. The program reads it.
  function clockText() {
    return new URLSearchParams(location.search).get('clock');
  }

  // ---- Speaker ---------------------------------------------------------------------

  var audio = null;
  var gain = null;
  var muted = false;
  var frameBlock = 2048;

  // A node that asks render(frames) for the next samples. The program renders them with
  // the synthesiser and runs the music tick at their exact frames.
  function voice(audioContext, render) {
    var node = audioContext.createScriptProcessor(frameBlock, 0, 1);
    node.onaudioprocess = function (event) {
      var out = event.outputBuffer.getChannelData(0);
      var at = render(out.length);
      if (at) out.set(HEAPF32.subarray(at >> 2, (at >> 2) + out.length));
      else out.fill(0);
    };
    return node;
  }

  // Browsers let a page sound only after a gesture: the first key or click opens it.
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !runtimeReady) return;
    if (!audio) {
      try {
        audio = new Context({ latencyHint: 'interactive', sampleRate: 48000 });
      } catch (e) {
        audio = new Context();
      }
      Module._web_audio_open(audio.sampleRate);
      gain = audio.createGain();
      gain.gain.value = muted ? 0 : 1;
      voice(audio, function (frames) { return Module._web_audio_render(frames); }).connect(gain);
      gain.connect(audio.destination);
    }
    if (audio.state === 'suspended') audio.resume().catch(function () {});
  }

  function setMuted(value) {
    muted = value;
    if (gain) gain.gain.value = muted ? 0 : 1;
    muteButton.textContent = muted ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
  }

  // Renders a music string offline, through the same node and synthesiser, into a
  // Float32Array: how the tests check the lengths of the notes.
  function renderOffline(music, seconds, rate) {
    var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    var offline = new Offline(1, Math.ceil(seconds * rate), rate);
    var text = Module._web_probe_text();
    for (var i = 0; i < music.length; i++) HEAPU8[text + i] = music.charCodeAt(i) & 255;
    if (!Module._web_probe_start(music.length, rate)) {
      return Promise.reject(new Error('the music string was refused: ' + music));
    }
    voice(offline, function (frames) { return Module._web_probe_render(frames); }).connect(offline.destination);
    return offline.startRendering().then(function (buffer) {
      return Array.from(buffer.getChannelData(0));
    });
  }

  // ---- The run ---------------------------------------------------------------------

  var runtimeReady = false;
  var newGameAsked = false;

  function waiting(forKey) { state.waitingForKey = !!forKey; }

  function event(line) { state.events.push(JSON.parse(line)); }

  function gameStarted() {
    state.ended = false;
    state.events = [];
    state.games++;
    againButton.hidden = true;
    statusLine.textContent = '';
    focusGame();
  }

  function gameEnded(status, reason, message) {
    state.ended = true;
    state.waitingForKey = false;
    state.status = status;
    state.reason = reason;
    state.message = message;
    statusLine.textContent = status === 0 ? 'The game is over.' : 'The program stopped: ' + message;
    againButton.hidden = false;
    againButton.focus({ preventScroll: true });
  }

  function takeNewGameRequest() {
    var asked = newGameAsked;
    newGameAsked = false;
    return asked ? 1 : 0;
  }

  function showFault(text) {
    state.ended = true;
    state.message = String(text);
    statusLine.textContent = 'The program stopped: ' + text;
  }

  keysInput.value = sentinel;
  window.addEventListener('keydown', onKeyDown);
  keysInput.addEventListener('input', onInput);
  document.addEventListener('pointerdown', startAudio);
  document.addEventListener('click', focusGame);
  muteButton.addEventListener('click', function () { setMuted(!muted); });
  againButton.addEventListener('click', function () {
    newGameAsked = true;
    againButton.hidden = true;
  });
  focusGame();

  Module.onRuntimeInitialized = function () { runtimeReady = true; };
  Module.onAbort = showFault;
  Module.printErr = function (text) { console.warn(text); };

  window.kalvorinth = {
    state: state,
    keyOf: keyOf,
    renderOffline: renderOffline,
  };

  return {
    takeKey: takeKey,
    clockText: clockText,
    present: present,
    waiting: waiting,
    event: event,
    gameStarted: gameStarted,
    gameEnded: gameEnded,
    takeNewGameRequest: takeNewGameRequest,
  };
})();
