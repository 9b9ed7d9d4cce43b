// SPDX-License-Identifier: MIT
// What the web page costs, each figure beside a trivial canvas page measured in the same run:
// - at each of its waits (the menu, the prompt, after a tune), the wake-ups a second of every
//   thread of the page's whole browser (the renderer, the audio service, the GPU process),
//   and their CPU, a browser of its own for the page and one for the peer, side by side;
// - the cold first frame (a fresh profile: no cache, no service worker): when the first picture
//   is put on the canvas, and when the browser's rendering that shows it is done;
// - the bytes a first visit moves from the server, headers included, against the size of
//   the site's files as the server sends them (and the bytes of the browser's requests).
//   node tests/web/speed.mjs [SITE...] [--rounds N] [--seconds S] [--only waits|start]
// With two or more sites (say a build before and after a change) the rounds take them in
// turn, and each figure is their median (the first frame's also with the middle half of the
// loads and the extremes, and the ratio of each load to the peer's beside it). A
// measurement: it prints and asserts nothing. The browser tests (app.test.mjs) and
// tools/idle-cpu call its functions.

import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';
import { browserArgs, chromiumPath, site as builtSite, waitForPrompt } from './helpers.mjs';

// The peer: a canvas that shows a picture of the game's size as soon as the page has parsed,
// and another at each key.
const peerPage = `<!doctype html>
<meta charset="utf-8"><title>A canvas</title>
<canvas id="screen" width="320" height="200"></canvas>
<script>
var context = document.getElementById('screen').getContext('2d', { alpha: false });
var picture = new ImageData(320, 200);
function draw(shade) {
  for (var i = 0; i < picture.data.length; i += 4) picture.data.set([shade, 85, 255 - shade, 255], i);
  context.putImageData(picture, 0, 0);
}
draw(0);
window.firstFrameMs = performance.now();
// The task after the browser's rendering that shows the picture, as the page marks it.
requestAnimationFrame(function () { setTimeout(function () { window.firstShownMs = performance.now(); }); });
addEventListener('keydown', function (event) { draw(event.key.charCodeAt(0) & 255); });
</script>
`;

export function peerSite() {
  const folder = mkdtempSync(join(tmpdir(), 'kalvorinth-peer-'));
  writeFileSync(join(folder, 'index.html'), peerPage);
  return folder;
}

// ---- A browser's wake-ups ---------------------------------------------------------

const hz = 100;  // the clock ticks a second in which /proc/PID/stat counts CPU time (USER_HZ)

// The process and its descendants.
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

// Every thread of the tree, with how often it has slept (a voluntary context switch, and so
// a wake-up; an involuntary one is a turn that other work took from it, which tells how
// busy the machine is, not the page), and each process's CPU time in clock ticks.
function snapshot(root) {
  const threads = new Map();
  const cpu = new Map();
  for (const pid of processTree(root)) {
    try {
      const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const stat = text.slice(text.lastIndexOf(')') + 2).split(' ');
      cpu.set(pid, Number(stat[11]) + Number(stat[12]));  // utime and stime
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
        const count = (name) => Number(status.match(new RegExp(`^${name}:\\s*([0-9]+)`, 'm'))[1]);
        threads.set(`${pid}/${tid}`, count('voluntary_ctxt_switches'));
      }
    } catch {
      // a process or thread that ended meanwhile
    }
  }
  return { threads, cpu, at: performance.now() };
}

// Wake-ups a second and CPU share (per cent of one core) between two snapshots; a thread
// born meanwhile counts from zero, one that ended is left out.
function rates(early, late) {
  const seconds = (late.at - early.at) / 1000;
  let switches = 0;
  for (const [thread, count] of late.threads) switches += count - (early.threads.get(thread) || 0);
  let ticks = 0;
  for (const [pid, used] of late.cpu) if (early.cpu.has(pid)) ticks += used - early.cpu.get(pid);
  return { wakeUps: switches / seconds, cpu: (100 * ticks) / hz / seconds };
}

// A browser of its own, whose processes can be counted.
async function ownBrowser() {
  const server = await chromium.launchServer({ executablePath: chromiumPath, headless: true, args: browserArgs });
  const browser = await chromium.connect(server.wsEndpoint());
  return {
    pid: server.process().pid,
    page: await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage(),
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// The waits, each with the keys that lead to it and the time it takes to settle: the menu
// after the page loaded and its service worker fetched the files; the prompt after the first
// key (which opens the audio, to rest a second later); a prompt after a wrong answer's tune
// (3.4 s) has played out.
export const waits = [
  { name: 'at the menu', keys: [], settle: 2000 },
  { name: 'at the prompt', keys: ['1'], settle: 2000 },
  { name: 'after a tune', keys: ['X', 'Enter'], settle: 3400 + 2000 },
];

// One page and the peer, each in a browser of its own, through the waits side by side:
// { [wait]: { page: { wakeUps, cpu }, peer: { wakeUps, cpu } } }.
export async function measureWaits(site, peer, seconds = 4) {
  const [game, other] = [await ownBrowser(), await ownBrowser()];
  const [host, peerHost] = [await serve(site), await serve(peer)];
  try {
    await Promise.all([game.page.goto(host.url), other.page.goto(peerHost.url)]);
    await waitForPrompt(game.page);
    const figures = {};
    for (const wait of waits) {
      for (const key of wait.keys) {
        await Promise.all([game.page.keyboard.press(key), other.page.keyboard.press(key)]);
        await waitForPrompt(game.page);
      }
      await new Promise((done) => setTimeout(done, wait.settle));
      const early = [snapshot(game.pid), snapshot(other.pid)];
      await new Promise((done) => setTimeout(done, seconds * 1000));
      const late = [snapshot(game.pid), snapshot(other.pid)];
      figures[wait.name] = { page: rates(early[0], late[0]), peer: rates(early[1], late[1]) };
    }
    return figures;
  } finally {
    await Promise.all([game.close(), other.close()]);
    host.close();
    peerHost.close();
  }
}

// ---- The first visit --------------------------------------------------------------

// A fresh profile's first frame of the page and of the peer, in milliseconds from the start
// of the load: { page, peer } when each put its first picture on its canvas, and { pageShown,
// peerShown } when the browser's rendering that shows it was done.
export async function coldFirstFrames(browser, site, peer) {
  const [host, peerHost] = [await serve(site), await serve(peer)];
  try {
    const first = async (url, read) => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(url);
      await page.waitForFunction(read);
      const times = await page.evaluate(read);
      await context.close();
      return times;
    };
    const [page, pageShown] = await first(host.url, () => window.kalvorinth &&
      window.kalvorinth.state.firstShownMs > 0 && [window.kalvorinth.state.firstFrameMs, window.kalvorinth.state.firstShownMs]);
    const [peerFirst, peerShown] = await first(peerHost.url, () => window.firstShownMs > 0 &&
      [window.firstFrameMs, window.firstShownMs]);
    return { page, peer: peerFirst, pageShown, peerShown };
  } finally {
    host.close();
    peerHost.close();
  }
}

// The site's files as the server sends them (gzipped where it gzips), in bytes.
export function siteBytes(site) {
  return readdirSync(site).reduce((sum, name) => {
    const bytes = readFileSync(join(site, name));
    return sum + (/\.(png)$/.test(name) ? bytes.length : gzipSync(bytes).length);
  }, 0);
}

// What a first visit moves: a fresh profile loads the page, opens its audio with the first
// key, and waits until the service worker keeps the files. In bytes, with the headers:
// { sent, asked } by the server and by the browser, the site's files, and the files whose
// whole content was sent more than once (twice).
export async function firstVisit(browser, site) {
  const host = await serve(site);
  const sockets = new Set();
  const whole = new Map();
  host.on('connection', (socket) => sockets.add(socket));
  host.on('request', (request, response) => response.on('finish', () => {
    if (response.statusCode === 200) whole.set(request.url, (whole.get(request.url) || 0) + 1);
  }));
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(host.url);
    await waitForPrompt(page);
    await page.keyboard.press('1');
    await page.waitForFunction(() => window.kalvorinth.state.audio !== 'none');
    await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.state === 'activated' ||
      new Promise((done) => r.active.addEventListener('statechange', done))));
    await page.waitForTimeout(300);
    await context.close();
    let [sent, asked] = [0, 0];
    for (const socket of sockets) [sent, asked] = [sent + socket.bytesWritten, asked + socket.bytesRead];
    return { sent, asked, files: siteBytes(site), twice: [...whole].filter(([, n]) => n > 1).map(([url]) => url) };
  } finally {
    host.close();
  }
}

// ---- The command line ---------------------------------------------------------------

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The median of values, then the middle half of them and the extremes, for a machine that
// other work loads: "71 ms (66-78, 60-95)".
export function spread(values, unit = '', digits = 0) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.round(q * (sorted.length - 1))].toFixed(digits);
  return `${median(values).toFixed(digits)}${unit} (${at(0.25)}-${at(0.75)}, ${at(0)}-${at(1)})`;
}

async function main(args) {
  const sites = [];
  let rounds = 3;
  let seconds = 4;
  let only = '';
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--rounds') rounds = Number(args[++i]);
    else if (args[i] === '--seconds') seconds = Number(args[++i]);
    else if (args[i] === '--only') only = args[++i];
    else sites.push(resolve(args[i]));
  }
  if (!(rounds >= 1) || !(seconds > 0) || !['', 'waits', 'start'].includes(only)) {
    console.error('speed.mjs: usage: node tests/web/speed.mjs [SITE...] [--rounds N] [--seconds S] [--only waits|start]');
    process.exit(2);
  }
  if (!sites.length) sites.push(builtSite);
  const peer = peerSite();
  const runs = sites.map(() => ({ waits: [], first: [], visit: null }));
  try {
    if (only !== 'start') {
      for (let round = 0; round < rounds; round++) {
        for (const [n, site] of sites.entries()) runs[n].waits.push(await measureWaits(site, peer, seconds));
      }
    }
    if (only !== 'waits') {
      const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
      try {
        for (let round = 0; round < 5 * rounds; round++) {
          for (const [n, site] of sites.entries()) runs[n].first.push(await coldFirstFrames(browser, site, peer));
        }
        for (const [n, site] of sites.entries()) runs[n].visit = await firstVisit(browser, site);
      } finally {
        await browser.close();
      }
    }
  } finally {
    rmSync(peer, { recursive: true, force: true });
  }
  for (const [n, site] of sites.entries()) {
    const run = runs[n];
    console.log(`${site}:`);
    const counted = (n, what) => (n > 1 ? `median of ${n} ${what}` : `one ${what.replace(/s\b/, '')}`);
    for (const { name } of run.waits.length ? waits : []) {
      const of = (who, what) => median(run.waits.map((w) => w[name][who][what]));
      console.log(`  ${name}: ${of('page', 'wakeUps').toFixed(0)} wake-ups a second, ${of('page', 'cpu').toFixed(1)} %` +
        ` of a core; the peer ${of('peer', 'wakeUps').toFixed(0)} a second, ${of('peer', 'cpu').toFixed(1)} %` +
        ` (${counted(run.waits.length, `runs of ${seconds} s`)})`);
    }
    if (run.first.length) {
      const of = (who) => spread(run.first.map((f) => f[who]), ' ms');
      console.log(`  cold first frame: ${of('page')}; the peer ${of('peer')}; the page's to the peer's of each load` +
        ` ${spread(run.first.map((f) => f.page / f.peer), ' times', 2)} (${counted(run.first.length, 'loads')},` +
        ' its middle half and extremes)');
      console.log(`  shown (the browser's rendering with it done): ${of('pageShown')}; the peer ${of('peerShown')};` +
        ` the page's to the peer's ${spread(run.first.map((f) => f.pageShown / f.peerShown), ' times', 2)}`);
      const { sent, asked, files, twice } = run.visit;
      const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
      console.log(`  a first visit moves ${kb(sent)} for ${kb(files)} of files (${(sent / files).toFixed(2)} times),` +
        ` and ${kb(asked)} of requests${twice.length ? `; sent twice: ${twice.join(' ')}` : ''}`);
    }
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main(process.argv.slice(2));
