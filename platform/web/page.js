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

  // The code page and the keys without a character come from the same tables as the
  // other back-ends' (KalvorinthKeys, generated in front of this file by the build).
  var named = KalvorinthKeys.named;
  // Keys that stay the browser's: reload, full screen, the developer tools.
  var browserKeys = ['F5', 'F11', 'F12'];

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
        push(named.Backspace[0]);
      } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
        push(named.Enter[0]);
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
