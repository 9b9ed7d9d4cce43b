// SPDX-License-Identifier: MIT
// Browser tests of the web page as an app: offline play after one visit, which moves each
// file once, its code within its budgets (64 KiB gzipped before the first frame, 96 KiB in
// all), the manifest and its icons, updates that swap every file at once, sharp pixels at
// any size, the speaker's worklet, whose audio rests in silence, a page that sleeps while it
// waits, a cold first frame beside a trivial canvas page's, touch screens and the keys of
// each prompt as buttons, an address that is not secure, and failures said in the page.
// Debian's Chromium, headless, through playwright-core.
//   tests/web/run     (make test runs it after make web and the native build)

import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { chromium, devices } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';
import {
  browserArgs, canvasPicture, chromiumPath, decodePng, firstDifference, have, installAudioTap, limitedTest, program, site,
  waitForPrompt,
} from './helpers.mjs';
import { coldFirstFrames, firstVisit, measureWaits, median, peerSite, spread } from './speed.mjs';

// Each test ends within ten times the longest of them takes (6 s).
const test = limitedTest(60000, ['chromium']);

let server;
let browser;
let work;

before(async () => {
  if (!have('chromium')) return;  // each test says so
  server = await serve(site);
  work = mkdtempSync(join(tmpdir(), 'kalvorinth-app-'));
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A page in a context of its own (a fresh profile: no service worker, no cache yet), with
// every console message and uncaught exception kept.
async function openPage(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`page error: ${error.message}`));
  if (url) await page.goto(url);
  return { context, page, messages };
}

const errors = (messages) => messages.filter((m) => /^(error|page error)/.test(m));

// The service worker of the page, once it is active.
function workerActive(page) {
  return page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.state === 'activated' ||
    new Promise((resolve) => r.active.addEventListener('statechange', () => resolve(true)))));
}

// The build of the page and of every file of the program it loaded, once the first key
// has started its audio (the worklet's module, named by the script's build, has loaded
// when the speaker is a worklet).
async function buildsLoaded(page) {
  await page.waitForFunction(() => window.kalvorinth.state.audio !== 'none');
  return page.evaluate(() => ({
    page: document.querySelector('meta[name=kalvorinth-build]').content,
    script: window.kalvorinth.state.build,
    files: performance.getEntriesByType('resource').map((e) => e.name)
      .filter((name) => /\/kalvorinth\.[0-9a-f]+\./.test(name))
      .map((name) => name.match(/\.([0-9a-f]+)\.(js|wasm)$/)[1]),
    speaker: window.kalvorinth.state.audio,
  }));
}

// Keys at the prompts, one at a time, as the headless replay types them.
async function press(page, keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await waitForPrompt(page);
  }
}

// A whole test of ten wrong answers, to its results screen (with the test clock, so that
// the headless replay of the same keys shows the same screen).
const clock = '12:00:07.00';
const tenWrong = ['1', ...Array(10).fill(['X', 'Enter', ' ']).flat()];

function resultsShot() {
  const script = join(work, 'ten-wrong.script');
  const lines = [`clock ${clock}`, 'key 1'];
  for (let i = 0; i < 10; i++) lines.push('type X', 'key ENTER', 'key SPACE');
  // The results come after a pause of the clock; the shot waits for it.
  lines.push('sleep 5', 'shot results');
  writeFileSync(script, `${lines.join('\n')}\n`);
  const shots = join(work, 'ten-wrong-shots');
  execFileSync(program, ['--headless', '--script', script, '--shots', shots]);
  return readFileSync(join(shots, 'results.png'));
}

test('after one visit the page plays offline: a whole test to its results screen', async () => {
  const { context, page, messages } = await openPage(`${server.url}?clock=${clock}`);
  await waitForPrompt(page);
  await workerActive(page);
  await context.setOffline(true);
  await page.reload();
  await waitForPrompt(page);
  await press(page, tenWrong);
  const results = await page.evaluate(() => window.kalvorinth.state.events.filter((e) => e.event === 'results'));
  assert.deepEqual(results, [{ event: 'results', total: 10, score: 0, retry_offered: true }]);
  const expected = await decodePng(page, resultsShot());
  assert.equal(firstDifference(await canvasPicture(page), expected), null, 'the results screen');
  assert.equal(await page.evaluate(() => window.kalvorinth.state.later), true, 'what loads after the first frame');
  assert.deepEqual(errors(messages), []);
  await context.close();
});

test('a first visit moves each file once: the service worker keeps the copies the page fetched', async (t) => {
  const { sent, files, twice } = await firstVisit(browser, site);
  t.diagnostic(`${sent} bytes sent for ${files} bytes of files`);
  assert.deepEqual(twice, [], 'files sent whole more than once');
  assert.ok(sent <= 1.1 * files, `${sent} bytes sent for ${files} bytes of files`);
});

test('the manifest parses, names the page as an app, and its icons load', async () => {
  const { context, page } = await openPage(server.url);
  await waitForPrompt(page);
  const cdp = await context.newCDPSession(page);
  const { url, errors: problems, data } = await cdp.send('Page.getAppManifest');
  assert.equal(url, `${server.url}manifest.webmanifest`);
  assert.deepEqual(problems, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.start_url, './', 'a start address that works from any folder');
  assert.equal(manifest.display, 'standalone');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  const icons = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`);
  assert.deepEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);
  // Each icon, and the favicon, loads at its size.
  const favicon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
  const files = [...manifest.icons.map((i) => [new URL(i.src, url).href, Number(i.sizes.split('x')[0])]), [favicon, 32]];
  const sizes = await page.evaluate((list) => Promise.all(list.map(([src]) => new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
    image.onerror = () => reject(new Error(`${src} does not load`));
    image.src = src;
  }))), files);
  assert.deepEqual(sizes, files.map(([, size]) => [size, size]));
  // A maskable icon is black to its corners; the other is a tile with transparent corners.
  const corners = await page.evaluate((sources) => Promise.all(sources.map(async (src) => {
    const bitmap = await createImageBitmap(await (await fetch(src)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    return canvas.getContext('2d').getImageData(0, 0, 1, 1).data[3];
  })), files.slice(1, 3).map(([src]) => src));
  assert.deepEqual(corners, [0, 255]);
  // What a shared link shows.
  const meta = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('meta[name], meta[property]')]
    .map((m) => [m.getAttribute('name') || m.getAttribute('property'), m.content])));
  for (const name of ['description', 'theme-color', 'og:title', 'og:description', 'og:image']) {
    assert.ok(meta[name], `meta ${name}`);
  }
  await context.close();
});

// A copy of the site as the next build would make it: the same files under a new hash.
function nextBuild(from, to, build, next) {
  cpSync(from, to, { recursive: true });
  for (const name of readdirSync(to)) {
    const file = join(to, name);
    if (/\.(html|js)$/.test(name)) writeFileSync(file, readFileSync(file, 'utf8').replaceAll(build, next));
    if (name.includes(build)) renameSync(file, join(to, name.replace(build, next)));
  }
}

// The page's code as the server sends it, gzipped: what the browser needs before the first
// frame (the page, its script and the module) within 64 KiB, and all of it (with the script
// that loads after the first frame, the worklet, the service worker and the manifest) within
// 96 KiB; the icons are counted apart.
test('the page\'s code before its first frame stays within 64 KiB gzipped, and all of it within 96 KiB', (t) => {
  const code = readdirSync(site).filter((name) => /\.(html|js|wasm|webmanifest)$/.test(name));
  const first = code.filter((name) => name === 'index.html' || name.startsWith('kalvorinth.'));
  assert.deepEqual(first.map((name) => name.split('.').at(-1)).sort(), ['html', 'js', 'wasm'], first.join(' '));
  assert.ok(code.includes('sw.js') && code.some((name) => name.startsWith('later.')), code.join(' '));
  const size = (names) => names.reduce((sum, name) => sum + gzipSync(readFileSync(join(site, name))).length, 0);
  const text = `${size(first)} bytes before the first frame, ${size(code)} in all`;
  t.diagnostic(text);
  assert.ok(size(first) <= 64 * 1024 && size(code) <= 96 * 1024, text);
});

test('an update serves all the new files together, and an incomplete one none of them', async () => {
  const build = readFileSync(join(site, 'index.html'), 'utf8').match(/kalvorinth-build" content="([0-9a-f]+)"/)[1];
  const next = build.split('').reverse().join('');
  const old = join(work, 'old');
  const fresh = join(work, 'fresh');
  const live = join(work, 'live');
  cpSync(site, old, { recursive: true });
  nextBuild(site, fresh, build, next);
  const deploy = (from, leaveOut = '') => {
    rmSync(live, { recursive: true, force: true });
    cpSync(from, live, { recursive: true, filter: (path) => !leaveOut || !path.endsWith(leaveOut) });
  };
  deploy(old);
  const host = await serve(live);
  try {
    const { context, page, messages } = await openPage(host.url);
    await waitForPrompt(page);
    await workerActive(page);
    const updated = () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 20));
      return registration.waiting ? 'waiting' : 'none';
    });

    // Half a deployment: the new page and worker, but not yet the new program.
    deploy(fresh, `kalvorinth.${next}.wasm`);
    assert.equal(await updated(), 'none', 'an update with a file missing is not installed');
    await page.reload();
    await waitForPrompt(page);
    await press(page, ['1']);
    assert.deepEqual(await buildsLoaded(page), { page: build, script: build, files: [build, build], speaker: 'worklet' });

    // The whole deployment: fetched in the background; the open page goes on with the old.
    deploy(fresh);
    assert.equal(await updated(), 'waiting');
    await page.reload();
    await waitForPrompt(page);
    await press(page, ['1']);
    assert.deepEqual(await buildsLoaded(page), { page: build, script: build, files: [build, build], speaker: 'worklet' },
      'the old build while its page is open');
    await page.close();

    // The next visit has the new build, every file of it, and only its cache is kept.
    const again = await context.newPage();
    await again.goto(host.url);
    await waitForPrompt(again);
    await press(again, ['1']);
    assert.deepEqual(await buildsLoaded(again), { page: next, script: next, files: [next, next], speaker: 'worklet' });
    const caches = await again.evaluate(() => caches.keys());
    assert.equal(caches.length, 1);
    assert.ok(caches[0].endsWith(next), caches[0]);
    assert.deepEqual(errors(messages), []);
    await context.close();
  } finally {
    host.close();
  }
});

// The frame's three vertical lines (x = 0, 135 and 255 of the question screen) along one row
// of a screenshot: for each, how many display pixels it covers, counting a smoothed pixel by
// its share of the line's brightness, and how many of its pixels are smoothed.
function verticalLines(shot, row) {
  const lines = [];
  let line = null;
  for (let x = 0; x < shot.width; x++) {
    const level = shot.rgb[3 * (row * shot.width + x) + 1] / 255;
    if (level > 0.1) {
      line = line || { cover: 0, levels: [] };
      line.cover += level;
      line.levels.push(level);
    } else if (line) {
      lines.push(line);
      line = null;
    }
  }
  if (line) lines.push(line);
  const brightest = Math.max(...lines.flatMap((l) => l.levels));
  return lines.map((l) => ({
    cover: l.cover / brightest,
    smoothed: l.levels.filter((v) => v < brightest * 0.95).length,
    wide: l.levels.filter((v) => v >= brightest / 2).length,
  }));
}

test('each game pixel covers the same number of display pixels, at any size and pixel ratio', async (t) => {
  for (const [width, height] of [[1280, 800], [1000, 740], [700, 900]]) {
    for (const deviceScaleFactor of [1, 2]) {
      const { context, page } = await openPage(`${server.url}?clock=${clock}`, { viewport: { width, height }, deviceScaleFactor });
      await waitForPrompt(page);
      await press(page, ['1']);
      const bytes = await page.locator('#screen').screenshot();
      const shot = await decodePng(page, bytes);
      const scale = shot.width / 320;
      const lines = verticalLines(shot, Math.floor((185.5 * shot.height) / 200));
      const where = `${width} x ${height} at ${deviceScaleFactor}x (${scale.toFixed(2)} display pixels a game pixel)`;
      t.diagnostic(`${where}: ${lines.map((l) => l.cover.toFixed(2)).join(', ')}`);
      assert.equal(lines.length, 3, where);
      const wide = lines.map((l) => l.wide);
      assert.ok(Math.max(...wide) - Math.min(...wide) <= 1, `${where}: widths ${wide}`);
      for (const line of lines) {
        assert.ok(Math.abs(line.cover - scale) <= 0.35, `${where}: a line covers ${line.cover.toFixed(2)}`);
        assert.ok(line.smoothed <= 2, `${where}: ${line.smoothed} smoothed pixels, one an edge at most`);
      }
      await context.close();
    }
  }
});

test('the speaker is an audio worklet: no deprecated audio node, and the tune sounds at once', async (t) => {
  const { context, page, messages } = await openPage(server.url);
  await waitForPrompt(page);
  await press(page, ['1', 'X']);
  await page.waitForFunction(() => window.kalvorinth.state.audio === 'worklet');
  // The worklet's port: the page sends it samples only while something sounds.
  const posted = await page.evaluate(() => {
    const log = [];
    const send = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
      if (message && message.samples) log.push([performance.now(), message.more]);
      return send.call(this, message, ...rest);
    };
    window.posted = log;
    addEventListener('keydown', (event) => { window.pressed = event.timeStamp; }, { capture: true });
    return log.length;
  });
  assert.equal(posted, 0, 'nothing sounds at the question');
  await press(page, ['Enter']);
  const [log, pressed] = await page.evaluate(() => [window.posted, window.pressed]);
  assert.ok(log.length > 0 && log[0][1], 'the wrong answer has the worklet play its tune');
  // From the key's arrival in the page. A sanity bound, many times the few milliseconds
  // expected, that a loaded machine does not reach; measure-latency.mjs measures the figure.
  const after = log[0][0] - pressed;
  t.diagnostic(`the first samples went ${after.toFixed(1)} ms after the key`);
  assert.ok(after < 1000, `the first samples went ${after} ms after the key`);
  // Once the tune has played out (3.4 s) the page stops rendering.
  await page.waitForFunction(() => window.posted.length > 0 && !window.posted.at(-1)[1], null, { timeout: 8000 });
  const count = await page.evaluate(() => window.posted.length);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.posted.length), count, 'no samples after the tune');
  assert.deepEqual(messages.filter((m) => /deprecat/i.test(m)), []);
  assert.deepEqual(errors(messages), []);
  await context.close();
});

// The wrong-answer tune as runs of sound (1) and silence (0), in ticks: a gap and the pause
// after it make one silence, and the last gap runs into the silence after the tune.
const wrongTuneRuns = [[252, 1], [45, 0], [99, 1], [13, 0], [99, 1], [13, 0], [252, 1], [36, 0],
  ...Array(6).fill([[126, 1], [18, 0]]).flat(), [252, 1]];

// A second after the last sound or key the audio rests (its context suspended); the tune of
// the next answer wakes it, and waits in the worklet meanwhile.
for (const rested of [false, true]) {
  const when = rested ? 'after the audio rested' : 'while the audio runs';
  const name = `the worklet plays every entry of a tune on the exact frame of its tick, while the game draws, ${when}`;
  test(name, async () => {
    const { context, page } = await openPage();
    await page.addInitScript(installAudioTap);
    await page.goto(server.url);
    await waitForPrompt(page);
    await press(page, ['1', 'X']);
    await page.waitForFunction(() => window.audioTap.node && window.kalvorinth.state.audio === 'worklet');
    if (rested) await page.waitForFunction(() => window.audioTap.context.state === 'suspended', null, { timeout: 5000 });
    const rate = await page.evaluate(() => window.audioTap.context.sampleRate);
    // What the speakers get from just before the answer until the tune has played out; the
    // next question is drawn meanwhile.
    await page.evaluate((frames) => { window.played = window.audioTap.ask({ frames }); }, Math.ceil(rate * 3.8));
    await press(page, ['Enter']);
    await page.waitForTimeout(300);
    await press(page, [' ']);
    const runs = await page.evaluate(async () => {
      const blocks = await window.played;
      const runs = [];
      let run = null;
      for (const block of blocks) {
        for (const x of block) {
          const sounding = x !== 0 ? 1 : 0;
          if (!run || run[1] !== sounding) runs.push(run = [0, sounding]);
          run[0]++;
        }
      }
      return runs;
    });
    // The tune's frames on the speaker's clock: tick k at ceil(k * 2048 * rate / 1193180), for
    // some first tick of the tune. Every run must start and end on its tick's frame.
    const frameOfTick = (tick) => Math.ceil((tick * 2048 * rate) / 1193180);
    const tune = runs.slice(1, 1 + wrongTuneRuns.length);
    assert.deepEqual(tune.map((r) => r[1]), wrongTuneRuns.map((r) => r[1]), 'sound and silence in the order of the tune');
    const fits = (first) => wrongTuneRuns.every(([ticks], n) => {
      const start = first + wrongTuneRuns.slice(0, n).reduce((sum, [before]) => sum + before, 0);
      return tune[n][0] === frameOfTick(start + ticks) - frameOfTick(start);
    });
    // The frames of the ticks repeat their rounding after this many ticks.
    const gcd = (a, b) => (b ? gcd(b, a % b) : a);
    const period = 1193180 / gcd(1193180, 2048 * rate);
    let found = -1;
    for (let first = 0; first < period && found < 0; first++) if (fits(first)) found = first;
    assert.ok(found >= 0, `runs of ${tune.map((r) => r[0]).join(', ')} frames fit no first tick`);
    await context.close();
  });
}

// Every way a task of the page can start: timers, animation frames, messages from the audio
// worklet, events; each callback counted as it runs.
function countWakeUps() {
  window.wakeUps = 0;
  const counted = (callback) => function (...args) {
    window.wakeUps++;
    return callback.apply(this, args);
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    const original = window[name];
    if (original) window[name] = (callback, ...rest) => original.call(window, counted(callback), ...rest);
  }
  const handler = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    set(callback) { handler.set.call(this, counted(callback)); },
    get() { return handler.get.call(this); },
  });
  const listen = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, callback, ...rest) {
    return listen.call(this, type, typeof callback === 'function' ? counted(callback) : callback, ...rest);
  };
}

test('waiting for a key at the menu, the page sleeps', async (t) => {
  const { context, page } = await openPage();
  await page.addInitScript(countWakeUps);
  await page.goto(server.url);
  await waitForPrompt(page);
  await workerActive(page);
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const [before, busyBefore] = [await page.evaluate(() => window.wakeUps), await busy()];
  await page.waitForTimeout(5000);
  const [wakeUps, busyAfter] = [await page.evaluate(() => window.wakeUps) - before, await busy()];
  t.diagnostic(`${wakeUps} wake-ups in 5 s; the main thread busy ${((busyAfter - busyBefore) * 1000).toFixed(1)} ms`);
  assert.ok(wakeUps <= 25, `${wakeUps} wake-ups in 5 s`);
  assert.equal(await page.evaluate(() => window.kalvorinth.state.waitingForKey), true);
  // A key still comes through at once.
  await press(page, ['1']);
  assert.equal(await page.evaluate(() => window.kalvorinth.state.events.length), 1, 'the first question');
  await context.close();
});

// The page's whole browser, every thread of it (the audio's and the compositor's among
// them), beside a browser that shows a trivial canvas page and takes the same keys: the
// running audio would wake the first hundreds of times a second, a blinking caret forty.
test('at every wait the page\'s browser wakes about as seldom as one with a trivial canvas page', async (t) => {
  const peer = peerSite();
  try {
    const figures = await measureWaits(site, peer, 2);
    for (const [wait, { page, peer: other }] of Object.entries(figures)) {
      const text = `${wait}: ${page.wakeUps.toFixed(0)} wake-ups a second, the peer ${other.wakeUps.toFixed(0)}`;
      t.diagnostic(text);
      // Counts of sleeps, against the peer's in the same seconds. A sanity bound: running
      // audio wakes hundreds of times a second, and a starved browser's threads, waiting
      // on each other, some tens more than the few of an idle one.
      assert.ok(page.wakeUps <= 2 * other.wakeUps + 80, text);
    }
  } finally {
    rmSync(peer, { recursive: true, force: true });
  }
});

// A fresh profile's first frame beside a trivial canvas page's, load after load in the same
// browser (about twice its time on this machine, where the page lays itself out and blows
// up its picture before it is drawn, and fetches its script and program): a program that
// waits for the script before it is fetched, or is compiled behind it, or a page laid out
// over and over before its first frame, would show here.
test('a cold load draws the first frame within ten times a trivial canvas page\'s', async (t) => {
  const peer = peerSite();
  try {
    const loads = [];
    for (let round = 0; round < 7; round++) loads.push(await coldFirstFrames(browser, site, peer));
    const ratios = loads.map((load) => load.page / load.peer);
    const text = `the page ${spread(loads.map((load) => load.page), ' ms')}, the peer ` +
      `${spread(loads.map((load) => load.peer), ' ms')}; the ratio ${spread(ratios, ' times', 2)}; shown (the ` +
      `rendering with it done) ${spread(loads.map((load) => load.pageShown), ' ms')} against ` +
      `${spread(loads.map((load) => load.peerShown), ' ms')}`;
    t.diagnostic(text);
    // A sanity bound, five times the ratio of about two measured here unloaded, for other
    // work on the machine slows the page more than the peer; the figures themselves are
    // speed.mjs's (node tests/web/speed.mjs).
    assert.ok(median(ratios) <= 10, text);
  } finally {
    rmSync(peer, { recursive: true, force: true });
  }
});

// The buttons of the keys a prompt alone takes that stand, by their keys.
const keyButtons = (page) => page.evaluate(() => [...document.querySelectorAll('.key')]
  .filter((b) => b.getClientRects().length > 0).map((b) => b.textContent).join(''));

test('on a touch screen a hint says to tap the map, the keys of each prompt stand as buttons while it stands, ' +
  'and an Esc button stands in for the key', async () => {
  const phone = await openPage(`${server.url}?clock=${clock}`, devices['Pixel 5']);
  const { page } = phone;
  await waitForPrompt(page);
  await page.waitForFunction(() => window.kalvorinth.state.later);
  assert.equal(await page.locator('#esc').isVisible(), true);
  // The menu is answered with its button alone.
  assert.equal(await keyButtons(page), '12');
  await page.locator('.key', { hasText: '1' }).tap();
  await waitForPrompt(page);
  assert.equal(await keyButtons(page), '', 'no key buttons for an answer');
  assert.equal(await page.locator('#hint').isVisible(), true);
  const [hint, canvas] = [await page.locator('#hint').boundingBox(), await page.locator('#screen').boundingBox()];
  assert.ok(hint.y >= canvas.y + canvas.height || hint.y + hint.height <= canvas.y, 'the hint keeps off the picture');
  // A tap on the map gives the typing field the focus, which brings up the keyboard.
  await page.locator('h1').tap();
  await page.tap('#screen', { force: true });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  await page.keyboard.insertText('X');
  await press(page, ['Enter']);
  assert.equal(await keyButtons(page), 'Go on', 'Go on for any key');
  await press(page, [' ', ...Array(9).fill(['Enter', ' ']).flat()]);
  // At the results the review of the test stands under the picture, and Y retries the test.
  assert.equal(await keyButtons(page), 'YN');
  assert.equal(await page.locator('#review li').count(), 10);
  await page.locator('.key', { hasText: 'Y' }).tap();
  await waitForPrompt(page);
  const questions = await page.evaluate(() => window.kalvorinth.state.events.filter((e) => e.event === 'question'));
  assert.deepEqual([questions.length, questions.at(-1).test], [11, 1], 'a new test');
  assert.equal(await page.locator('#review').isVisible(), false, 'the review goes with the next test');
  // Esc asks first at a question.
  await page.locator('#esc').tap();
  await page.locator('#leave-yes').tap();
  await waitForPrompt(page);
  const state = await page.evaluate(() => window.kalvorinth.state);
  assert.deepEqual([state.ended, state.reason], [true, 'esc']);
  assert.equal(await page.locator('#esc').isVisible(), false, 'no Esc once the game is over');
  await phone.context.close();

  const desktop = await openPage(server.url);
  await waitForPrompt(desktop.page);
  assert.deepEqual([await desktop.page.locator('#hint').isVisible(), await desktop.page.locator('#esc').isVisible(),
    await keyButtons(desktop.page)], [false, false, '']);
  await desktop.context.close();
});

// Over plain HTTP at a name that is not the machine's own the page is no secure context:
// it plays, and says in its line why it cannot be kept offline or installed. At the local
// server's own address the line stays hidden.
test('at an address that is not secure the page plays and says why it cannot work offline', async () => {
  const other = await chromium.launch({ executablePath: chromiumPath, headless: true,
    args: [...browserArgs, '--host-resolver-rules=MAP game.test 127.0.0.1'] });
  try {
    const page = await other.newPage();
    await page.goto(server.url.replace('127.0.0.1', 'game.test'));
    await waitForPrompt(page);
    await press(page, ['1']);
    const state = await page.evaluate(() => [window.isSecureContext, window.kalvorinth.state.events.length]);
    assert.deepEqual(state, [false, 1], 'the game plays');
    assert.equal(await page.locator('#insecure').isVisible(), true);
    assert.match(await page.locator('#insecure').textContent(), /not secure \(https, or localhost\).*not offline.*installed/);
  } finally {
    await other.close();
  }
  const local = await openPage(server.url);
  await waitForPrompt(local.page);
  assert.equal(await local.page.locator('#insecure').isVisible(), false);
  await local.context.close();
});

test('a page that cannot start says why in the page', async () => {
  const build = readFileSync(join(site, 'index.html'), 'utf8').match(/kalvorinth-build" content="([0-9a-f]+)"/)[1];
  const cases = [
    ['the page opened from a file', null, /needs a web server.*make serve/],
    ['no program on the server', `kalvorinth.${build}.wasm`, new RegExp(`Could not load kalvorinth\\.${build}\\.wasm: HTTP 404`)],
    ['no script on the server', `kalvorinth.${build}.js`, new RegExp(`Could not load kalvorinth\\.${build}\\.js`)],
    ['a program that is no WebAssembly', `kalvorinth.${build}.wasm`, new RegExp(`Could not start kalvorinth\\.${build}\\.wasm`)],
  ];
  for (const [what, file, message] of cases) {
    const copy = join(work, `broken-${cases.findIndex((c) => c[0] === what)}`);
    cpSync(site, copy, { recursive: true });
    if (file && /no WebAssembly/.test(what)) writeFileSync(join(copy, file), 'not a program');
    else if (file) rmSync(join(copy, file));
    const host = file ? await serve(copy) : null;
    const { context, page } = await openPage(host ? host.url : `file://${join(copy, 'index.html')}`);
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.locator('#notice').textContent(), message, what);
    assert.equal(await page.locator('#notice').isVisible(), true, what);
    await context.close();
    host?.close();
  }
});
