// SPDX-License-Identifier: MIT
// What the page adds beside the game that it needs only once the first frame is shown:
// loaded then by page.js, kept for offline play by the service worker. Each part extends
// the page through KalvorinthPage.extend, which hands it the page's state, its hooks and
// the key queue.

// One message for assistive technology at every change of the screen, in the screen's
// order: the lines that the screen did not show before (the verdict, then the right names,
// then the prompt; the menu top to bottom), the review of a test when it appears, and at
// the end how the game ended (the status line's words). The
// live region holds that one message, so that a reader says it whole, in that order. The
// screen's lines come from the program's record of what it shows, so the region's names
// are never in it before the answer is judged.
KalvorinthPage.extend(function (page) {
  var region = page.byId('said');
  var spoken = [];  // the screen's lines at the last message
  var lines = [];  // and now
  var reviewed = '';
  var ended = '';  // how the game ended, from the status line
  var due = false;
  // The status line says it in the same message, not as a live region of its own.
  var status = page.byId('status');
  status.removeAttribute('role');

  // The lines of now that the last lines did not hold (as many times as they held them).
  function news(before, now) {
    var left = before.slice();
    return now.filter(function (line) {
      var at = left.indexOf(line);
      if (at < 0) return true;
      left.splice(at, 1);
      return false;
    });
  }

  // A message is said once the program has given every change of its turn: the screen's
  // lines and the review come one after the other.
  function soon() {
    if (due) return;
    due = true;
    Promise.resolve().then(function () {
      due = false;
      var parts = news(spoken, lines).concat(reviewed ? [reviewed] : [], ended ? [ended] : []);
      spoken = lines;
      reviewed = '';
      ended = '';
      if (!parts.length) return;
      region.textContent = parts.map(function (part) { return /[.!?]$/.test(part) ? part : part + '.'; }).join(' ');
    });
  }

  var hooks = page.hooks;
  hooks.says = function (now) {
    lines = now;
    soon();
  };
  // A review is said when it appears, once: the end of a game shows the last one again.
  var lastReview = '';
  hooks.review = function (now) {
    var heading = now[0] || '';
    reviewed = heading && heading !== lastReview ? 'Under the picture, the review: ' + heading : '';
    if (heading) lastReview = heading;
    soon();
  };
  hooks.started = function () { lastReview = ''; };
  hooks.ended = function () {
    ended = status.textContent;
    soon();
  };
});

// The review of the last test, under the picture: its heading, then one item for each
// question; nothing while a test goes on. It is the kit's review (platform/kit/review.h, as
// --review writes it), which the progress module makes from the game's events: it appears
// with a test's results and at the end of the game, until the next test begins, and a new
// game numbers its tests from 1 again. Until the module has come it waits; the progress
// part below gives it, through hooks.review(lines), which hears each review shown.
KalvorinthPage.extend(function (page) {
  var hooks = page.hooks;
  var reviewBox = page.byId('review');
  var said = hooks.review;
  hooks.review = function (lines) {
    reviewBox.hidden = !lines.length;
    reviewBox.firstElementChild.textContent = lines[0] || '';
    reviewBox.lastElementChild.replaceChildren.apply(reviewBox.lastElementChild, lines.slice(1).map(function (line) {
      var item = document.createElement('li');
      item.textContent = line;
      return item;
    }));
    if (said) said(lines);
  };
});

// Where the game waits for an answer, or for any key, a line under the picture says what
// a tap on the map does (on touch screens); nothing otherwise.
KalvorinthPage.extend(function (page) {
  var state = page.state;
  var hooks = page.hooks;
  var hint = page.byId('hint');
  var hints = {
    'answer': 'Tap the map to bring up the keyboard, then type.',
    'any key': 'Tap the map to go on.',
  };
  function showHint() {
    hint.textContent = (!state.ended && hints[state.prompt]) || '';
  }
  var says = hooks.says, ended = hooks.ended;
  hooks.says = function (lines, prompt) {
    showHint();
    if (says) says(lines, prompt);
  };
  hooks.ended = function () {
    showHint();
    if (ended) ended();
  };
});

// The Esc button of touch screens, for keyboards without the key, stands apart from the
// others and asks first where it would end a test in progress ("Leave the test?"). It
// takes taps and clicks alone: a key typed while one of its buttons has the focus goes to
// the game (page.js), and the buttons are not in the Tab order.
KalvorinthPage.extend(function (page) {
  var esc = page.byId('esc');
  var ask = page.byId('leave');
  var state = page.state;
  var hooks = page.hooks;

  function escape() {
    ask.hidden = true;
    if (!state.ended) page.push(page.keys.Escape[0]);
  }

  esc.addEventListener('click', function () {
    if (state.ended) return;
    if (state.prompt === 'answer') ask.hidden = false;
    else escape();
  });
  page.byId('leave-yes').addEventListener('click', escape);
  page.byId('leave-no').addEventListener('click', function () { ask.hidden = true; });
  // The question goes once the screen moves on.
  var says = hooks.says, ended = hooks.ended;
  hooks.says = function (lines, prompt) {
    if (prompt !== 'answer') ask.hidden = true;
    if (says) says(lines, prompt);
  };
  hooks.ended = function () {
    ask.hidden = true;
    if (ended) ended();
  };
  esc.disabled = false;
});

// The recording: the game so far, or the last game, as a replay script (docs/replay.md),
// downloaded under the date and time its game began.
KalvorinthPage.extend(function (page) {
  var savedUrl = null;
  page.byId('save').addEventListener('click', function () {
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    var d = page.state.began;
    var link = document.createElement('a');
    if (savedUrl) URL.revokeObjectURL(savedUrl);
    savedUrl = URL.createObjectURL(new Blob([UTF8ToString(Module._web_recording())], { type: 'text/plain' }));
    link.href = savedUrl;
    link.download = 'kalvorinth-' + d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + '-' +
      two(d.getHours()) + two(d.getMinutes()) + '.script';
    document.body.appendChild(link);
    link.click();
    link.remove();
  });
});

// The description of the question being asked (--describe on the other surfaces), for a
// player who cannot see the map: with the switch on (the page's Describe button, which
// stays disabled until this part has come; remembered by the browser), it comes
// first in the live region's message at each question, before the prompt, and stands
// until the next question or the results. In mode 1 it says where the lit region lies and
// what it borders, never its name; in mode 2 it names the state. The words are the map's
// facts from the program's core, generated into KalvorinthDescriptions by the web build.
KalvorinthPage.extend(function (page) {
  var state = page.state;
  var hooks = page.hooks;
  var stored = 'kalvorinth-describe';
  var on = false;
  try { on = localStorage.getItem(stored) === 'on'; } catch (e) { /* no storage: off */ }
  var button = page.byId('describe');
  function show() {
    button.textContent = 'Describe: ' + (on ? 'on' : 'off');
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  show();
  button.disabled = false;
  var shown = [];  // the screen's lines as the program last gave them
  var shownPrompt = '';
  button.addEventListener('click', function () {
    on = !on;
    try { localStorage.setItem(stored, on ? 'on' : 'off'); } catch (e) { /* kept for this visit only */ }
    show();
    page.focusGame();
    // Said at once: switched on while a question stands, its description (the screen's
    // lines given again, with it or without it, keep the message of each change to what is
    // new); otherwise which way the switch went, for the focus has gone back to the game and
    // its name alone is said.
    hooks.says(shown, shownPrompt);
    if (!(on && description())) page.byId('said').textContent = on ? 'Descriptions on.' : 'Descriptions off.';
  });

  // The question that stands, from its question through its verdict (the pause after a
  // right answer and the wait for a key after a wrong one): the last one asked, unless its
  // test or the game has ended since.
  function description() {
    if (!on || state.ended) return '';
    for (var i = state.events.length - 1; i >= 0; i--) {
      var e = state.events[i];
      if (e.event === 'question') return (KalvorinthDescriptions[e.mode] || [])[e.region - 1] || '';
      if (e.event === 'results') return '';
    }
    return '';
  }
  var says = hooks.says;
  hooks.says = function (lines, prompt) {
    shown = lines;
    shownPrompt = prompt;
    var text = description();
    if (says) says(text ? [text].concat(lines) : lines, prompt);
  };
});

// Played once, the page plays offline: the service worker keeps this build's files. It
// starts once the first frame is shown, and takes the files the page fetched from the
// browser's cache.
KalvorinthPage.extend(function () {
  if (navigator.serviceWorker && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('No offline play: ' + error.message);
    });
  }
});

// The speaker: the page's audio, opened by the first key or tap (browsers let a page sound
// only after a gesture), and the node that plays the program's samples, an AudioWorklet
// (speaker.js) or, where the browser has none, a ScriptProcessorNode. The program renders
// the samples with the shared synthesiser, which runs the music tick at their frames; page.js
// asks this part through page.speaker whether the audio plays and tells it when something is
// due to sound. The Sound button mutes it.
KalvorinthPage.extend(function (page) {
  var state = page.state;
  var wake = page.wake;
  var speakerFile = 'speaker.' + state.build + '.js';
  var muteButton = page.byId('mute');
  var statusLine = page.byId('status');

  var audio = null;
  var gain = null;
  var speaker = null;      // the worklet node, once its module is loaded
  var streaming = false;   // the program renders for it: something sounds
  var muted = false;
  // How many frames the worklet keeps in hand while something sounds: enough for the
  // longest stretch the program keeps the main thread (drawing a screen).
  var lead = 2048;
  var scriptBlock = 2048;
  // The audio rests (its context suspended, so that no audio thread wakes) this long after
  // the last sound or key; the next tune wakes it, and what it renders waits in the worklet.
  var restAfterMs = 1000;
  var restTimer = 0;
  var resting = false;  // the page suspended the audio and it has not run since

  // The program's samples of the last render, copied out of its memory.
  function samples(at, frames) {
    return at ? HEAPF32.slice(at >> 2, (at >> 2) + frames) : new Float32Array(frames);
  }

  // Renders the next frames for the worklet; once the speaker is quiet the worklet plays
  // silence of its own until soundDue() wakes it.
  function feed(frames) {
    var block = samples(Module._web_audio_render(frames), frames);
    streaming = !Module._web_audio_quiet();
    speaker.port.postMessage({ samples: block, more: streaming }, [block.buffer]);
    if (!streaming) restSoon();
  }

  function soundDue() {
    if (resting) wakeAudio();
    if (speaker && !streaming && audioLive()) feed(lead);
  }

  function audioLive() {
    return audio && (audio.state === 'running' || resting) && state.audio !== 'none' ? 1 : 0;
  }

  function restSoon() {
    clearTimeout(restTimer);
    restTimer = setTimeout(rest, restAfterMs);
  }

  // Only the worklet rests: the script node has no queue to hold a tune while the audio wakes.
  function rest() {
    if (speaker && !streaming && audio.state === 'running') {
      resting = true;
      audio.suspend();
    }
  }

  function wakeAudio() {
    if (audio.state === 'suspended') audio.resume().catch(function () {});
  }

  // Where the browser has no AudioWorklet: a ScriptProcessorNode that asks render(frames)
  // for the next samples.
  function scriptVoice(audioContext, render) {
    var node = audioContext.createScriptProcessor(scriptBlock, 0, 1);
    node.onaudioprocess = function (event) {
      var out = event.outputBuffer.getChannelData(0);
      out.set(samples(render(out.length), out.length));
    };
    return node;
  }

  function workletVoice(audioContext, blocks) {
    return new AudioWorkletNode(audioContext, 'kalvorinth-speaker', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { lead: lead, blocks: blocks },
    });
  }

  // Browsers let a page sound only after a gesture: the first key or click opens it, and
  // the speaker's node joins it.
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) {
      try {
        audio = new Context({ latencyHint: 'interactive', sampleRate: 48000 });
      } catch (e) {
        audio = new Context();
      }
      audio.onstatechange = function () {
        if (audio.state === 'running') resting = false;
        wake();
      };
      connectSpeaker();
    }
    // A key wakes the audio, so that a tune it brings sounds at once.
    wakeAudio();
    if (speaker) restSoon();
  }

  function connectSpeaker() {
    Module._web_audio_open(audio.sampleRate);
    gain = audio.createGain();
    gain.gain.value = muted ? 0 : 1;
    gain.connect(audio.destination);
    var useScript = function () {
      scriptVoice(audio, Module._web_audio_render).connect(gain);
      state.audio = 'script';
    };
    if (!audio.audioWorklet) {
      useScript();
      return;
    }
    audio.audioWorklet.addModule(speakerFile).then(function () {
      speaker = workletVoice(audio, []);
      speaker.port.onmessage = function (event) {
        if (streaming) feed(event.data);
      };
      speaker.connect(gain);
      state.audio = 'worklet';
      restSoon();
      wake();
    }, function (error) {
      statusLine.textContent = 'Could not load ' + speakerFile + ' (' + error.message + '): the sound takes the older way.';
      useScript();
    });
  }

  function setMuted(value) {
    muted = value;
    if (gain) gain.gain.value = muted ? 0 : 1;
    muteButton.textContent = muted ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
  }

  muteButton.addEventListener('click', function () { setMuted(!muted); });
  var hands = page.speaker;
  hands.live = audioLive;
  hands.due = soundDue;
  hands.start = startAudio;
  // The tune was cut off: what the worklet holds of it goes too.
  hands.ended = function () {
    if (speaker) {
      speaker.port.postMessage('flush');
      streaming = false;
      restSoon();
    }
  };
  // The speaker's nodes, as the page makes them, for the tests' offline rendering.
  hands.voices = { file: speakerFile, samples: samples, script: scriptVoice, worklet: workletVoice };
  // A key or a tap came before this part: the audio opens now, as the page has had its gesture.
  if (hands.asked) startAudio();
});

// The player's progress, kept in the browser's storage for the page's address as the
// program keeps it in a file (docs/progress.md): each answer of a game adds to the record,
// which the page reads again before it adds, so that two tabs playing at once both count.
// The record itself (its text, what an answer adds, the listing, the map and the practice
// draw's order) is the kit's, in the progress module (its own program), which loads now
// and also makes the review of the last test. A record that is not one (damaged, or from a
// newer version) is kept aside under a new name, byte for byte, with one line saying so, and a fresh one begins; storage that
// is full or refused gives one line, and the game plays on. The Progress button opens the
// view of the record (its listing and its map, beside the game, never on its screen) with
// the switch that keeps nothing (remembered); Practice, beside New game, plays tests of the
// regions most missed and least asked, or says there is nothing to practise and plays the
// ordinary game.
KalvorinthPage.extend(function (page) {
  var state = page.state;
  var hooks = page.hooks;
  var recordKey = 'kalvorinth-progress';
  var keepKey = 'kalvorinth-keep-progress';
  var teach = null;
  var seen = 0;  // the events of this game heard
  var refused = false;  // storage refused once: said once
  var unreadable = false;  // a record that could not be set aside: never written over
  var notices = [];
  var status = page.byId('status');
  var button = page.byId('progress');
  var practice = page.byId('practice');
  var again = page.byId('again');

  function load(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, text) {
    try {
      localStorage.setItem(key, text);
      return '';
    } catch (e) {
      return e && e.name === 'QuotaExceededError' ? "the browser's storage for this page is full"
        : 'the browser refuses to store it (' + ((e && e.message) || e) + ')';
    }
  }
  var keep = load(keepKey) !== 'off';

  // Text into the module's input, and out of what it gives (UTF-8, ended by a zero byte).
  function put(text) {
    var bytes = new TextEncoder().encode(text);
    new Uint8Array(teach.memory.buffer).set(bytes, teach.teach_input(bytes.length));
  }
  function said(at) {
    var memory = new Uint8Array(teach.memory.buffer);
    return new TextDecoder().decode(memory.subarray(at, memory.indexOf(0, at)));
  }
  // A line of the kit's, as the status line says it.
  function line(text) { return text.charAt(0).toUpperCase() + text.slice(1) + '.'; }
  var sayAtStart = '';  // said once the next game has begun (its start empties the line)
  function notice(text) {
    if (notices.indexOf(text) >= 0) return;
    notices.push(text);
    status.textContent = line(text);
    if (view && view.open) showView();
  }

  // The record as stored now, into the module; a text that is not one is kept aside.
  function readRecord() {
    var text = load(recordKey) || '';
    put(text);
    if (teach.teach_read()) return true;
    for (var n = 1; load(recordKey + '.set-aside-' + n) !== null; n++) { /* the first free name */ }
    var aside = recordKey + '.set-aside-' + n;
    if (unreadable || store(aside, text)) {
      unreadable = true;
      put('the record in this browser cannot be read, nor kept aside');
      notice(said(teach.teach_not_kept_notice()));
      return false;
    }
    try { localStorage.removeItem(recordKey); } catch (e) { /* written over at the next answer */ }
    put(aside);
    notice(said(teach.teach_set_aside_notice()));
    return true;
  }

  function utcNow() { return new Date().toISOString().replace(/\.\d+Z$/, 'Z'); }

  // The events of the game since the last look, each heard once by the module: the review
  // of the last test shown with its results (at the end of the game, over, as it stands),
  // and each answer, with its question, added to the record.
  function hear(over) {
    if (!teach) return;
    for (var events = state.events; seen < events.length; seen++) {
      var e = events[seen];
      if (seen === 0) teach.teach_game_start();
      if (e.event === 'question') {
        put(e.name);
        teach.teach_question(e.mode, e.test, e.region);
        if (e.test === 1) hooks.review([]);
      } else if (e.event === 'answer') {
        put(e.text + '\n' + e.expected);
        if (teach.teach_answer(e.correct ? 1 : 0) && keep) keepAnswer();
      } else if (e.event === 'results') {
        teach.teach_results();
        hooks.review(review());
      }
    }
    if (over) hooks.review(review());
  }
  function review() {
    var text = said(teach.teach_review_lines());
    return text ? text.split('\n') : [];
  }
  // The answer just heard, into the record as stored now.
  function keepAnswer() {
    if (!readRecord()) return;
    put(utcNow());
    if (!teach.teach_keep()) return;
    var why = store(recordKey, said(teach.teach_record()));
    if (why && !refused) {
      refused = true;
      put(why);
      notice(said(teach.teach_not_kept_notice()));
    }
    if (view && view.open) showView();
  }
  var says = hooks.says, started = hooks.started, ended = hooks.ended;
  hooks.started = function () {
    seen = 0;
    status.textContent = sayAtStart;
    sayAtStart = '';
    if (started) started();
  };
  hooks.says = function (lines, prompt) {
    hear(false);
    if (says) says(lines, prompt);
  };
  hooks.ended = function () {
    hear(true);
    practice.hidden = !teach;
    if (ended) ended();
  };

  // The view: the switch, the map and the listing, in a dialog of its own.
  var view = null;
  var list, map, keepButton;
  function make(tag, parent, text) {
    var element = document.createElement(tag);
    if (text) element.textContent = text;
    parent.appendChild(element);
    return element;
  }
  function showView() {
    if (!view) {
      view = make('dialog', document.body);
      view.id = 'progress-view';
      view.tabIndex = -1;
      view.setAttribute('aria-labelledby', 'progress-heading');
      view.style.cssText = 'max-width: min(96vw, 64rem); max-height: 92vh; color: #ddd; background: #181818; border: 1px solid #555;';
      var heading = make('h2', view, 'Your progress');
      heading.id = 'progress-heading';
      heading.style.cssText = 'margin: 0 0 0.5rem; font-size: 1.1rem;';
      var row = make('p', view);
      row.className = 'row';
      keepButton = make('button', row);
      keepButton.type = 'button';
      keepButton.addEventListener('click', function () {
        keep = !keep;
        store(keepKey, keep ? 'on' : 'off');
        showView();
      });
      var close = make('button', row, 'Close');
      close.type = 'button';
      close.addEventListener('click', function () { view.close(); });
      // Keys typed here are the view's, not the game's.
      view.addEventListener('keydown', function (event) { event.stopPropagation(); });
      view.addEventListener('close', function () { page.focusGame(); });
      map = make('canvas', view);
      map.setAttribute('role', 'img');
      map.style.cssText = 'display: block; width: 100%; height: auto; image-rendering: pixelated;';
      list = make('pre', view);
      list.id = 'progress-list';
      list.style.cssText = 'font: 13px/1.3 monospace; white-space: pre-wrap;';
    }
    keepButton.textContent = 'Keep progress: ' + (keep ? 'on' : 'off');
    keepButton.setAttribute('aria-pressed', keep ? 'true' : 'false');
    if (!teach) return;
    readRecord();
    var pixels = teach.teach_map(), width = teach.teach_map_width(), height = teach.teach_map_height();
    map.width = width;
    map.height = height;
    map.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(teach.memory.buffer.slice(pixels, pixels + width * height * 4)), width, height), 0, 0);
    map.setAttribute('aria-label', 'The map of what you know: each region filled by how well it is known (never asked, mostly missed, mixed, mostly right); the list below says the same.');
    var answers = teach.teach_answers();
    list.textContent = (answers ? '' : 'No answers are kept yet.\n') + notices.map(function (line) { return line + '\n'; }).join('') +
      said(teach.teach_listing());
  }
  // Opened, the view itself has the focus, so that a screen reader says its name first.
  button.addEventListener('click', function () {
    showView();
    if (view.open) return;
    view.showModal();
    view.focus();
  });

  practice.addEventListener('click', function () {
    if (!teach || !state.ended) return;
    readRecord();
    var regions = 0;
    [1, 2].forEach(function (mode) {
      var at = teach.teach_practice(mode);
      var count = new Int32Array(teach.memory.buffer, at, 1)[0];
      new Int32Array(teach.memory.buffer, at + 4, count).forEach(function (region) { Module._web_practice(mode, region); });
      regions += count;
    });
    practice.hidden = true;
    if (!regions) sayAtStart = line(said(teach.teach_nothing_to_practise()));
    again.click();
  });

  var file = 'teach.@KALVORINTH_BUILD@.wasm';
  fetch(file).then(function (response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.arrayBuffer();
  }).then(function (bytes) {
    return WebAssembly.instantiate(bytes, {
      env: { emscripten_notify_memory_growth: function () {} },
      wasi_snapshot_preview1: { proc_exit: function (code) { throw new Error('the progress module stopped (' + code + ')'); } },
    });
  }).then(function (result) {
    teach = result.instance.exports;
    teach._initialize();
    readRecord();
    hear(state.ended);
    button.disabled = false;
    practice.hidden = !state.ended;
    state.progress = true;
  }).catch(function (error) { console.warn('Could not load ' + file + ' (' + error.message + '): the page plays without its progress.'); });
});

// For the tests: kalvorinth.renderOffline(music, seconds, rate) renders a music string
// offline into an array of samples, through the page's own node (the worklet, fed the
// synthesiser's blocks as the game feeds it, or the script node where there is no
// worklet): how the tests check the lengths of the notes.
KalvorinthPage.extend(function (page) {
  var voices = page.speaker.voices;
  window.kalvorinth.renderOffline = function (music, seconds, rate) {
    var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    var frames = Math.ceil(seconds * rate);
    var offline = new Offline(1, frames, rate);
    var text = Module._web_probe_text();
    for (var i = 0; i < music.length; i++) HEAPU8[text + i] = music.charCodeAt(i) & 255;
    if (!Module._web_probe_start(music.length, rate)) {
      return Promise.reject(new Error('the music string was refused: ' + music));
    }
    var ready = offline.audioWorklet ? offline.audioWorklet.addModule(voices.file).then(function () {
      var blocks = [];
      for (var done = 0; done < frames; done += 128) blocks.push(voices.samples(Module._web_probe_render(128), 128));
      return voices.worklet(offline, blocks);
    }) : Promise.resolve(voices.script(offline, Module._web_probe_render));
    return ready.then(function (node) {
      node.connect(offline.destination);
      return offline.startRendering();
    }).then(function (buffer) {
      return Array.from(buffer.getChannelData(0));
    });
  };
});
