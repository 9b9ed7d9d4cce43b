// SPDX-License-Identifier: MIT
// Measures the web page's key-to-sound latency in headless Chromium: from the keydown of
// the Enter of a wrong answer to the first sample of the wrong-answer tune that the
// audio graph plays. A tap (an AudioWorklet of its own, put between the page's last node
// and the speakers) reports the audio frame of that sample; the audio context's output
// timestamp turns it into the time it reaches the output. The page's share leaves out the
// output's own latency (in headless Chromium a fake device's, about 42 ms).
//   node tests/web/measure-latency.mjs [SITE] [TRIALS]     (SITE: build-web/site)
// A measurement, not a test: it prints the figures and asserts nothing.

import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const site = process.argv[2] || join(root, 'build-web/site');
const trials = Number(process.argv[3] || 6);

// Runs in the page before its own scripts.
function installTap() {
  const tapModule = `
    registerProcessor('latency-tap', class extends AudioWorkletProcessor {
      constructor() { super(); this.armed = false; this.port.onmessage = () => { this.armed = true; }; }
      process(inputs) {
        const x = inputs[0] && inputs[0][0];
        if (this.armed && x) {
          for (let i = 0; i < x.length; i++) {
            if (x[i] !== 0) { this.armed = false; this.port.postMessage((currentFrame + i) / sampleRate); break; }
          }
        }
        return true;
      }
    });`;
  const connect = AudioNode.prototype.connect;
  const tap = { node: null, context: null, key: null, results: [] };
  window.latencyTap = tap;
  AudioNode.prototype.connect = function (destination, ...rest) {
    const context = this.context;
    if (!(destination instanceof AudioDestinationNode) || this.isTap || !(context instanceof AudioContext)) {
      return connect.call(this, destination, ...rest);
    }
    const url = URL.createObjectURL(new Blob([tapModule], { type: 'text/javascript' }));
    const source = this;
    context.audioWorklet.addModule(url).then(() => {
      const node = new AudioWorkletNode(context, 'latency-tap');
      node.isTap = true;
      node.port.onmessage = (event) => {
        const frameTime = event.data;
        const stamp = context.getOutputTimestamp();
        const heard = stamp.performanceTime + (frameTime - stamp.contextTime) * 1000;
        tap.results.push({
          heard: heard - tap.key.time,
          // How far past the audio the context was rendering at the key the sound came: the
          // page's share, without the output's own latency.
          page: (frameTime - tap.key.contextTime) * 1000,
          output: (context.baseLatency + (context.outputLatency || 0)) * 1000,
        });
      };
      connect.call(source, node);
      connect.call(node, context.destination);
      tap.node = node;
      tap.context = context;
    });
    return destination;
  };
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !tap.node) return;
    tap.key = { time: event.timeStamp, contextTime: tap.context.currentTime };
    tap.node.port.postMessage('arm');
  }, true);
}

const server = await serve(site);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
});
try {
  const page = await (await browser.newContext()).newPage();
  await page.addInitScript(installTap);
  const prompt = () => page.waitForFunction(() => {
    const s = window.kalvorinth && window.kalvorinth.state;
    return s && s.frames > 0 && s.keysQueued === 0 && s.waitingForKey;
  });
  await page.goto(server.url);
  await prompt();
  await page.keyboard.press('1');
  await prompt();
  for (let n = 0; n < trials; n++) {
    await page.keyboard.press('X');
    await prompt();
    const before = await page.evaluate(() => window.latencyTap.results.length);
    await page.keyboard.press('Enter');
    await page.waitForFunction((count) => window.latencyTap.results.length > count, before);
    await prompt();
    // The tune plays out (3.4 s) before the next wrong answer, which would queue behind it.
    await page.waitForTimeout(3600);
    await page.keyboard.press(' ');
    await prompt();
  }
  const results = await page.evaluate(() => window.latencyTap.results);
  const line = (name) => {
    const values = results.map((r) => r[name]).sort((a, b) => a - b);
    const median = values[Math.floor(values.length / 2)];
    return `${name}: median ${median.toFixed(1)} ms, from ${values[0].toFixed(1)} to ${values.at(-1).toFixed(1)} ms`;
  };
  console.log(`${site}: ${results.length} wrong answers`);
  console.log(`  key to sound at the output, ${line('heard')}`);
  console.log(`  the page's share (past the context's render position), ${line('page')}`);
  console.log(`  the output's latency as the context reports it, ${line('output')}`);
} finally {
  await browser.close();
  server.close();
}
