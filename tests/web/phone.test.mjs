// SPDX-License-Identifier: MIT
// Browser tests of the web page on a phone: text from a keyboard that composes its words
// (Chromium's input-method events, as most phone keyboards send them), a whole test played
// by taps on an emulated phone, the page's rows in their places from the first frame, its
// controls large enough for a finger, Esc that asks first, one message for assistive
// technology at every change, and a landscape window.
// Debian's Chromium, headless, through playwright-core.
//   tests/web/run     (make test runs it after make web and the native build)

import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';
import { browserArgs, chromiumPath, have, limitedTest, site, waitForPrompt } from './helpers.mjs';

const test = limitedTest(60000, ['chromium']);

let server;
let browser;

before(async () => {
  if (!have('chromium')) return;  // each test says so
  server = await serve(site);
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: browserArgs });
});

after(async () => {
  await browser?.close();
  server?.close();
});

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The page on an emulated phone, with every layout shift it makes kept (window.shifts) and
// its errors; the test clock, so that the game plays as a headless replay does.
async function openPhone(viewport = phone.viewport) {
  const context = await browser.newContext({ ...phone, viewport });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.addInitScript(() => {
    window.shifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.shifts.push({ value: entry.value, moved: entry.sources.map((s) => s.node && (s.node.id || s.node.tagName)) });
      }
    }).observe({ type: 'layout-shift', buffered: true });
  });
  await page.goto(`${server.url}?clock=12:00:07.00`);
  await waitForPrompt(page);
  await page.waitForFunction(() => window.kalvorinth.state.later);
  const cdp = await context.newCDPSession(page);
  return { context, page, cdp, problems };
}

// A keyboard that composes: each step the word so far, then the word it commits.
async function compose(page, cdp, steps, commit) {
  for (const text of steps) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: commit });
  await waitForPrompt(page);
}

// What the screen shows, line by line, as the page gives it to assistive technology.
const screenLines = (page) => page.evaluate(() => [...document.querySelectorAll('#says p')].map((p) => p.textContent));
const answerLine = async (page) => (await screenLines(page)).find((line) => line.startsWith('Answer: '));
const events = (page) => page.evaluate(() => window.kalvorinth.state.events);
const asked = async (page) => (await events(page)).filter((e) => e.event === 'question').at(-1);

async function tap(page, selector) {
  await page.tap(selector);
  await waitForPrompt(page);
}

test('a keyboard that composes gives each committed character once, corrections mended, blanks kept', async () => {
  const { context, page, cdp, problems } = await openPhone();
  await tap(page, '.key >> text="1"');
  await page.tap('#keys');
  const cases = [
    ['a word built letter by letter', [['k', 'ka', 'kan', 'kans', 'kansa', 'kansas', 'kansas']], 'KANSAS'],
    ['a word corrected within its composition', [['t', 'te', 'tea', 'teax', 'teaxs', 'texas']], 'TEXAS'],
    ['a word taken back to a letter and built again', [['u', 'ut', 'uta', 'ut', 'u', 'ut', 'uta', 'utah']], 'UTAH'],
    ['a character the answer line does not show, taken back', [['i', 'it', "it'", "it's", 'its']], 'ITS'],
    ['two words, each committed with its blank', [['n', 'ne', 'new', 'new '], ['y', 'yo', 'york']], 'NEW YORK'],
    ['a word committed with a trailing blank', [['o', 'oh', 'ohi', 'ohio', 'ohio ']], 'OHIO '],
  ];
  for (const [what, words, typed] of cases) {
    for (const steps of words) await compose(page, cdp, steps.slice(0, -1), steps.at(-1));
    assert.equal(await answerLine(page), `Answer: ${typed}`, what);
    if (what.includes('trailing')) break;
    // The system keyboard's Backspace, as an input event.
    for (const _ of typed) {
      await page.evaluate(() => document.getElementById('keys').dispatchEvent(
        new InputEvent('input', { inputType: 'deleteContentBackward' })));
    }
    await waitForPrompt(page);
    assert.equal(await answerLine(page), 'Answer: nothing typed', `${what}: mended away`);
  }
  // The game judges the answer as typed, its blank too.
  await page.keyboard.press('Enter');
  await waitForPrompt(page);
  const answer = (await events(page)).find((e) => e.event === 'answer');
  assert.equal(answer.text, 'OHIO ');
  // The field the keyboard types into asks for no corrections, capitals or suggestions.
  const field = await page.evaluate(() => {
    const keys = document.getElementById('keys');
    return ['autocapitalize', 'autocorrect', 'spellcheck'].map((name) => keys.getAttribute(name));
  });
  assert.deepEqual(field, ['off', 'off', 'false']);
  assert.deepEqual(problems, []);
  await context.close();
});

// Every button the player can see: its box, by its text.
const shownButtons = (page) => page.evaluate(() => [...document.querySelectorAll('button')]
  .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden')
  .map((b) => {
    const r = b.getBoundingClientRect();
    return { name: b.textContent, x: r.x, y: r.y, width: r.width, height: r.height };
  }));

// Each control at least 44 x 44 CSS pixels, with 8 between any two.
async function fitForFingers(page, where) {
  const buttons = await shownButtons(page);
  for (const b of buttons) assert.ok(b.width >= 44 && b.height >= 44, `${where}: ${b.name} is ${b.width} x ${b.height}`);
  for (const a of buttons) {
    for (const b of buttons) {
      if (a === b) continue;
      const apart = Math.max(b.x - (a.x + a.width), a.x - (b.x + b.width), b.y - (a.y + a.height), a.y - (b.y + b.height));
      assert.ok(apart >= 8 - 0.01, `${where}: ${a.name} and ${b.name} are ${apart} px apart`);
    }
  }
  return buttons.map((b) => `${b.name} ${b.width.toFixed(0)} x ${b.height.toFixed(0)}`);
}

const places = (page) => page.evaluate(() => ['#screen', '#keyrow', '#mute', '#save', '#esc']
  .map((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return `${selector} ${r.x},${r.y}`;
  }).join(' '));

// What the live region holds: one message.
const said = (page) => page.evaluate(() => {
  const region = document.getElementById('said');
  return { children: region.children.length, text: region.textContent };
});

// The screen's lines from the verdict on, as one message.
const fromVerdict = (lines, verdict) => lines.slice(lines.indexOf(verdict))
  .map((line) => (/[.!?]$/.test(line) ? line : `${line}.`)).join(' ');

test('on a phone a whole test is played by taps and a composing keyboard; nothing on the page moves, every ' +
  'control fits a finger, the live region says each change as one message in the screen\'s order', async (t) => {
  const { context, page, cdp, problems } = await openPhone();
  const where = await places(page);
  t.diagnostic(`the menu's controls: ${(await fitForFingers(page, 'the menu')).join(', ')}`);
  assert.equal((await said(page)).text,
    'KALVORINTH. 1. NAME THE STATES. 2. NAME THE CAPITALS. ENTER ONE OF THE ABOVE. Press 1 or 2.', 'the menu, top to bottom');
  assert.equal(await page.locator('#hint').textContent(), '', 'no hint at the menu');
  await tap(page, '.key >> text="1"');
  for (let q = 1; q <= 10; q++) {
    const { name } = await asked(page);
    assert.equal(await page.locator('#hint').textContent(), 'Tap the map to bring up the keyboard, then type.');
    await page.tap('#keys');
    const right = q % 3 === 0;
    const word = right ? name.toLowerCase() : 'xq';
    await compose(page, cdp, [...word].map((_, n) => word.slice(0, n + 1)), word);
    // Only the player's own typing may hold the answer before its Enter.
    const before = (await said(page)).text.replace(/Answer: [^.]*\./, '');
    assert.ok(!before.includes(name), `${q}: the region's name said before its Enter: ${before}`);
    if (q === 1) await fitForFingers(page, 'a question');
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    if (right) continue;
    const lines = await screenLines(page);
    assert.deepEqual(await said(page), { children: 0, text: fromVerdict(lines, 'WRONG') }, `${q}: the verdict`);
    assert.ok((await said(page)).text.startsWith(`WRONG. ${name}.`), `${q}: ${(await said(page)).text}`);
    if (q === 1) await fitForFingers(page, 'a verdict');
    // Going on by a tap on the map, or on Go on.
    await tap(page, q % 2 ? '#keys' : '#goon');
  }
  const results = (await events(page)).filter((e) => e.event === 'results');
  assert.deepEqual(results, [{ event: 'results', total: 10, score: 30, retry_offered: true }]);
  // The results, then the review, which appears under the picture, in one message.
  const message = (await said(page)).text;
  assert.match(message, /^YOUR TEST IS FINISHED\. .*Press Y for another test, N to stop\. Under the picture, the review: Test 1,/);
  assert.equal(await page.locator('#review li').count(), 10);
  await fitForFingers(page, 'the results');
  await tap(page, '.key >> text="N"');
  assert.equal((await said(page)).text, 'GAME IS OVER. SEE YOU LATER !!! The game is over.', 'the end, with how it ended');
  assert.equal(await page.locator('#hint').textContent(), '', 'no hint once the game is over');
  await fitForFingers(page, 'the end');
  assert.equal(await places(page), where, 'the picture and the controls where they were at the menu');
  const shifts = await page.evaluate(() => window.shifts);
  assert.deepEqual(shifts, [], 'layout shifts');
  assert.deepEqual(problems, []);
  await context.close();
});

test('on a phone Esc asks before it leaves a test, and a new game reviews its tests from test 1', async () => {
  const { context, page, problems } = await openPhone();
  const ended = () => page.evaluate(() => window.kalvorinth.state.ended);
  // At the menu Esc is a key like any other: it picks names, as the game's Esc key does.
  await tap(page, '#esc');
  assert.equal((await events(page)).length, 1, 'the first question');
  for (const round of [1, 2]) {
    await page.tap('#keys');
    await page.keyboard.insertText('X');
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    // After a wrong answer Esc goes on at once, as the game's Esc key does there.
    await tap(page, '#esc');
    assert.equal(await page.locator('#leave').isVisible(), false);
    await tap(page, '#esc');
    assert.equal(await page.locator('#leave').isVisible(), true, 'Esc asks at a question');
    assert.equal(await page.locator('#leave').textContent(), 'Leave the test? LeaveStay');
    await fitForFingers(page, 'the question of Esc');
    if (round === 1) {
      await tap(page, '#leave-no');
      assert.deepEqual([await ended(), await page.locator('#leave').isVisible()], [false, false], 'Stay');
      // A key typed while the question stands reaches the game, and the question goes with
      // the screen it asked about.
      await tap(page, '#esc');
      await page.keyboard.press('Enter');
      await waitForPrompt(page);
      assert.deepEqual([await ended(), await page.locator('#leave').isVisible()], [false, false], 'Enter answers');
      await tap(page, '#keys');
      // Keys typed on Esc itself (a keyboard beside the touch screen) are the game's: Space
      // types a blank and Enter answers; neither uses the button.
      await page.focus('#esc');
      await page.keyboard.press(' ');
      await page.focus('#esc');
      await page.keyboard.press('Enter');
      await waitForPrompt(page);
      const answers = (await events(page)).filter((e) => e.event === 'answer');
      assert.equal(answers.at(-1).text, ' ', 'the blank typed on Esc');
      assert.deepEqual([await ended(), await page.locator('#leave').isVisible()], [false, false], 'keys on Esc');
      await tap(page, '#keys');
      await tap(page, '#esc');
    }
    await tap(page, '#leave-yes');
    const state = await page.evaluate(() => window.kalvorinth.state);
    assert.deepEqual([state.ended, state.reason], [true, 'esc']);
    assert.match(await page.locator('#review h2').textContent(), /^Test 1, NAME THE STATES, not finished: 0 of \d+ right$/,
      `round ${round}`);
    await tap(page, '#again');
    await tap(page, '.key >> text="1"');
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a phone held sideways shows the picture as tall as the window, its controls beside it', async (t) => {
  const { context, page, problems } = await openPhone({ width: 844, height: 390 });
  const box = await page.locator('#screen').boundingBox();
  t.diagnostic(`the picture ${box.width} x ${box.height} at ${box.x}, ${box.y}`);
  assert.deepEqual([box.y, box.height], [0, 390]);
  const controls = await fitForFingers(page, 'sideways');
  t.diagnostic(controls.join(', '));
  for (const b of await shownButtons(page)) {
    assert.ok(b.x >= box.x + box.width && b.y + b.height <= 390, `${b.name} beside the picture, in the window`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});
