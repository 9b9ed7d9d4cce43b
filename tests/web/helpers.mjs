// SPDX-License-Identifier: MIT
// What the browser tests of the web page share: where things are, how Chromium is started,
// how the game's pictures are read back from the page, and the time limit of a test.

import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

// Whether a tool a test needs that is missing fails the test (in continuous integration,
// CI=true, and in make test, KALVORINTH_REQUIRE_TOOLS=1) rather than skipping it.
const on = (value) => Boolean(value) && value !== '0' && value !== 'false';
export const toolsRequired = on(process.env.CI) || on(process.env.KALVORINTH_REQUIRE_TOOLS);

// The tools the tests start, each with the Debian package that has it.
const packages = { chromium: 'chromium', tmux: 'tmux', Xvfb: 'xvfb', xdotool: 'xdotool', script: 'bsdutils' };

// Where a program is on the PATH, or null.
function found(command) {
  const where = spawnSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' });
  return where.status === 0 ? where.stdout.trim() : null;
}

export function have(command) {
  if (command === 'chromium' && process.env.CHROMIUM) return existsSync(process.env.CHROMIUM);
  return found(command) !== null;
}

// The first of the tools that is missing, as a line naming its package; null when all are there.
export function missingTool(tools) {
  const tool = tools.find((t) => !have(t));
  return tool ? `${tool} is not installed (the package ${packages[tool] || tool})` : null;
}

// node:test's test with a time limit of ms on each test that sets none of its own, so that
// one that hangs fails in its time. (node's --test-timeout would limit each file whole.)
// A test whose options name `needs`, or every test where the file's needs are given, is
// skipped where one of those tools is missing, and fails instead where tools are required.
export function limitedTest(ms, fileNeeds = []) {
  return (name, options, fn) => {
    if (typeof options === 'function') [options, fn] = [{}, options];
    const { needs = [], ...rest } = options;
    const missing = missingTool([...fileNeeds, ...needs]);
    if (missing && toolsRequired) {
      return test(name, { timeout: ms, ...rest }, () => { throw new Error(`${missing}: install it (tools/install-deps)`); });
    }
    return test(name, { timeout: ms, ...(missing ? { skip: missing } : {}), ...rest }, fn);
  };
}

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const site = process.env.KALVORINTH_SITE || join(root, 'build-web/site');
export const program = process.env.KALVORINTH_PROGRAM || join(root, 'build/dev/app/kalvorinth');
export const chromiumPath = process.env.CHROMIUM || found('chromium') || '/usr/bin/chromium';
export const browserArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// Until the game waits for a key with nothing typed, or has ended.
export function waitForPrompt(page) {
  return page.waitForFunction(() => {
    const s = window.kalvorinth && window.kalvorinth.state;
    return s && s.frames > 0 && s.keysQueued === 0 && (s.waitingForKey || s.ended);
  }, null, { timeout: 10000 });
}

// Pictures travel from the browser as RGB bytes in base64, row by row from the top.
export function picture({ width, height, rgb }) {
  return { width, height, rgb: Buffer.from(rgb, 'base64') };
}

// PNG bytes decoded by the browser, from memory. Given a width and height, the picture is
// sampled at the centre of each of that many pixels: for a screenshot of the scaled canvas,
// that undoes the scale of a sharp (nearest-pixel) picture.
export async function decodePng(page, bytes, width = 0, height = 0) {
  return picture(await page.evaluate(async ([base64, w, h]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const width = w || bitmap.width, height = h || bitmap.height;
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
      const sy = Math.floor(((y + 0.5) * bitmap.height) / height);
      for (let x = 0; x < width; x++) {
        const from = 4 * (sy * bitmap.width + Math.floor(((x + 0.5) * bitmap.width) / width));
        rgb.set(rgba.subarray(from, from + 3), 3 * (y * width + x));
      }
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width, height, rgb: btoa(text) };
  }, [Buffer.from(bytes).toString('base64'), width, height]));
}

// The game's picture as the page last drew it, one pixel per screen pixel.
export async function canvasPicture(page) {
  return picture(await page.evaluate(() => {
    const canvas = window.kalvorinth.picture;
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(canvas.width * canvas.height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) rgb.set(rgba.subarray(i, i + 3), j);
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgb: btoa(text) };
  }));
}

// What the player sees: the scaled canvas on the page, brought back to screen pixels.
export async function shownPicture(page, width, height) {
  return decodePng(page, await page.locator('#screen').screenshot(), width, height);
}

export function firstDifference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`;
  }
  for (let i = 0; i < expected.rgb.length; i++) {
    if (actual.rgb[i] !== expected.rgb[i]) {
      const pixel = Math.floor(i / 3);
      const x = pixel % expected.width, y = Math.floor(pixel / expected.width);
      const a = [...actual.rgb.subarray(3 * pixel, 3 * pixel + 3)];
      const e = [...expected.rgb.subarray(3 * pixel, 3 * pixel + 3)];
      return `pixel (${x}, ${y}) is ${a}, expected ${e}`;
    }
  }
  return null;
}

// Runs in a page before its own scripts (page.addInitScript): puts a tap, an AudioWorklet of
// its own, between the page's last audio node and the speakers. window.audioTap.node is the
// tap once it is in place; window.audioTap.ask(message) sends it a message and resolves with
// its answer: { first: true } the context time of the first sample that sounds from then on,
// { frames: n } the next n frames that the page plays.
export function installAudioTap() {
  const tapModule = `registerProcessor('audio-tap', class extends AudioWorkletProcessor {
    constructor() { super(); this.task = null; this.port.onmessage = (event) => { this.task = { ...event.data, blocks: [] }; }; }
    process(inputs) {
      const input = inputs[0] && inputs[0][0];
      const task = this.task;
      if (task && task.first && input) {
        const at = input.findIndex((x) => x !== 0);
        if (at >= 0) { this.task = null; this.port.postMessage((currentFrame + at) / sampleRate); }
      } else if (task && task.frames) {
        task.blocks.push(input ? input.slice() : new Float32Array(128));
        if (task.blocks.length * 128 >= task.frames) { this.task = null; this.port.postMessage(task.blocks); }
      }
      return true;
    }
  });`;
  const connect = AudioNode.prototype.connect;
  const tap = { node: null, context: null };
  tap.ask = (message) => new Promise((resolve) => {
    tap.node.port.onmessage = (event) => resolve(event.data);
    tap.node.port.postMessage(message);
  });
  window.audioTap = tap;
  AudioNode.prototype.connect = function (destination, ...rest) {
    const context = this.context;
    if (!(destination instanceof AudioDestinationNode) || this === tap.node || !(context instanceof AudioContext)) {
      return connect.call(this, destination, ...rest);
    }
    const source = this;
    context.audioWorklet.addModule(URL.createObjectURL(new Blob([tapModule], { type: 'text/javascript' }))).then(() => {
      const node = new AudioWorkletNode(context, 'audio-tap');
      connect.call(source, node);
      connect.call(node, context.destination);
      tap.context = context;
      tap.node = node;
    });
    return destination;
  };
}
