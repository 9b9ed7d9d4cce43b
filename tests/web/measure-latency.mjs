// SPDX-License-Identifier: MIT
// Measures the web page's key-to-sound latency in headless Chromium: from the keydown of
// the Enter of a wrong answer to the first sample of the wrong-answer tune that the
// audio graph plays. A tap (helpers.mjs, put between the page's last node and the
// speakers) reports the audio frame of that sample; the audio context's output
// timestamp turns it into the time it reaches the output. The page's share leaves out the
// output's own latency (in headless Chromium a fake device's, about 42 ms; less just after
// the audio resumed, whose buffers are empty). The time until the tap's word of the
// sample reaches the page is the key to its rendering, whatever the output. Each trial
// answers twice: at once after the letter, and after a long silence (SILENCE seconds, 5 by
// default), by which time the page's audio rests.
//   node tests/web/measure-latency.mjs [SITE] [TRIALS] [SILENCE]     (SITE: build-web/site)
// A measurement, not a test: it prints the figures and asserts nothing.

import { chromium } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';
import { browserArgs, chromiumPath, installAudioTap, site as builtSite } from './helpers.mjs';

const site = process.argv[2] || builtSite;
const trials = Number(process.argv[3] || 6);
const silence = Number(process.argv[4] || 5);
const series = { 'at once': 0, 'after a long silence': silence * 1000 };

// The time of each Enter's keydown, and of the sound that follows it.
function timeTheEnters() {
  window.latencies = [];
  window.addEventListener('keydown', async (event) => {
    const tap = window.audioTap;
    if (event.key !== 'Enter' || !tap.node) return;
    const key = { time: event.timeStamp, contextTime: tap.context.currentTime };
    const frameTime = await tap.ask({ first: true });
    const rendered = performance.now();
    // The output's timestamp once it has played that frame: just after the audio resumed,
    // the timestamp is the one from before it rested for a while.
    let stamp = tap.context.getOutputTimestamp();
    while (stamp.contextTime < frameTime || stamp.performanceTime < key.time) {
      await new Promise((resolve) => setTimeout(resolve, 5));
      stamp = tap.context.getOutputTimestamp();
    }
    const heard = stamp.performanceTime - (stamp.contextTime - frameTime) * 1000;
    window.latencies.push({
      heard: heard - key.time,
      rendered: rendered - key.time,
      // How far past the audio the context was rendering at the key the sound came: the
      // page's share, without the output's own latency (while the audio rests its time stands
      // still, so this leaves out its waking).
      page: (frameTime - key.contextTime) * 1000,
      output: (tap.context.baseLatency + (tap.context.outputLatency || 0)) * 1000,
    });
  }, true);
}

const server = await serve(site);
const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: browserArgs,
});
try {
  const page = await (await browser.newContext()).newPage();
  await page.addInitScript(installAudioTap);
  await page.addInitScript(timeTheEnters);
  const prompt = () => page.waitForFunction(() => {
    const s = window.kalvorinth && window.kalvorinth.state;
    return s && s.frames > 0 && s.keysQueued === 0 && s.waitingForKey;
  });
  await page.goto(server.url);
  await prompt();
  await page.keyboard.press('1');
  await prompt();
  const results = Object.fromEntries(Object.keys(series).map((name) => [name, []]));
  for (let n = 0; n < trials; n++) {
    for (const [name, pause] of Object.entries(series)) {
      await page.keyboard.press('X');
      await prompt();
      await page.waitForTimeout(pause);
      const before = await page.evaluate(() => window.latencies.length);
      await page.keyboard.press('Enter');
      await page.waitForFunction((count) => window.latencies.length > count, before);
      results[name].push(await page.evaluate(() => window.latencies.at(-1)));
      await prompt();
      // The tune plays out (3.4 s) before the next wrong answer, which would queue behind it.
      await page.waitForTimeout(3600);
      await page.keyboard.press(' ');
      await prompt();
    }
  }
  const line = (list, name) => {
    const values = list.map((r) => r[name]).sort((a, b) => a - b);
    const median = values[Math.floor(values.length / 2)];
    return `${name}: median ${median.toFixed(1)} ms, from ${values[0].toFixed(1)} to ${values.at(-1).toFixed(1)} ms`;
  };
  for (const [name, list] of Object.entries(results)) {
    console.log(`${site}: ${list.length} wrong answers ${name}`);
    console.log(`  key to sound at the output, ${line(list, 'heard')}`);
    console.log(`  key to its first sample rendered, ${line(list, 'rendered')}`);
    console.log(`  the page's share (past the context's render position), ${line(list, 'page')}`);
    console.log(`  the output's latency as the context reports it, ${line(list, 'output')}`);
  }
} finally {
  await browser.close();
  server.close();
}
