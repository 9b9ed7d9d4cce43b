// SPDX-License-Identifier: MIT
// Browser tests of the web page: Debian's Chromium, headless, driven through
// playwright-core, against the site in build-web/site served on 127.0.0.1. The screens are
// compared with a headless replay of the same keys by the native program; what the page
// says to assistive technology is read from Chromium's accessibility tree.
//   tests/web/run     (make test runs it after make web and the native build)

import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

import { serve } from '../../platform/web/serve.mjs';
import {
  browserArgs, canvasPicture, chromiumPath, decodePng, firstDifference, have, limitedTest, program, root, shownPicture, site,
  waitForPrompt,
} from './helpers.mjs';

// Each test ends within ten times the longest of them takes (6 s).
const test = limitedTest(60000, ['chromium']);

const scriptPath = join(root, 'tests/web/wrong-answer-then-esc.script');

let server;
let browser;
let work;

before(async () => {
  if (!have('chromium')) return;  // each test says so
  server = await serve(site);
  work = mkdtempSync(join(tmpdir(), 'kalvorinth-web-'));
  browser = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: chromiumPath,
    headless: true,
    // A size at which the picture on the page samples back to the game's pixels exactly,
    // the text screens too, with and without the review of a test under it (the
    // comparison of a screenshot depends on the frame's size and place): the picture as wide
    // as the page, above the rows of the page and the review's place.
    viewport: { width: 1600, height: 1560 },
    args: browserArgs,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A page of the game, with everything that went wrong on it: console errors, uncaught
// exceptions, and requests to any address other than the local server.
async function openGame(query = '', init = null) {
  const page = await browser.newPage();
  if (init) await page.addInitScript(init);
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    if (!request.url().startsWith(server.url)) problems.push(`request to ${request.url()}`);
  });
  await page.goto(server.url + query);
  await waitForPrompt(page);
  // And what the page loads after its first frame.
  await page.waitForFunction(() => window.kalvorinth.state.later);
  return { page, problems };
}

// Script key names, as docs/replay.md gives them, as keys of the page's keyboard.
const keyNames = {
  ENTER: 'Enter', ESC: 'Escape', BACKSPACE: 'Backspace', TAB: 'Tab', SPACE: ' ',
  UP: 'ArrowUp', DOWN: 'ArrowDown', LEFT: 'ArrowLeft', RIGHT: 'ArrowRight', HOME: 'Home', END: 'End',
  PGUP: 'PageUp', PGDN: 'PageDown', INS: 'Insert', DEL: 'Delete',
  F1: 'F1', F2: 'F2', F3: 'F3', F4: 'F4', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9', F10: 'F10',
};

// The script's lines as steps for the page: keys to press one at a time at the prompt,
// as the headless run types them, and shots to compare.
function scriptSteps(text) {
  const steps = [];
  for (const line of text.split('\n')) {
    const trimmed = line.trim();
    if (trimmed === '' || trimmed.startsWith('#')) continue;
    const [command, ...words] = trimmed.split(/\s+/);
    if (command === 'clock') steps.clock = words[0];
    else if (command === 'key') {
      for (const name of words) {
        const key = name.length === 1 ? name : keyNames[name.toUpperCase()];
        assert.ok(key, `the page test cannot press ${name}`);
        steps.push({ press: key });
      }
    } else if (command === 'type') {
      for (const character of line.slice(line.indexOf('type ') + 5)) steps.push({ press: character });
    } else if (command === 'shot') steps.push({ shot: words[0] });
    else assert.fail(`the page test does not play '${command}' lines`);
  }
  return steps;
}

test('the page loads from the local server alone, with no console error, and draws the menu', async (t) => {
  const { page, problems } = await openGame();
  const state = await page.evaluate(() => window.kalvorinth.state);
  t.diagnostic(`first frame ${state.firstFrameMs.toFixed(0)} ms after the start of the page's load`);
  assert.equal(state.frames, 1, 'one frame for the menu: frames are drawn only when the screen changed');
  const picture = await canvasPicture(page);
  assert.deepEqual([picture.width, picture.height], [320, 200]);

  // A 4:3 frame, as large as the space between the page's lines allows, and centred.
  const box = await page.locator('#screen').boundingBox();
  const stage = await page.locator('#stage').boundingBox();
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `a 4:3 frame: ${box.width} x ${box.height}`);
  assert.ok(Math.abs(box.width - stage.width) <= 1 || Math.abs(box.height - stage.height) <= 1,
    `the frame ${box.width} x ${box.height} fills the stage ${stage.width} x ${stage.height}`);
  assert.ok(Math.abs(box.x + box.width / 2 - (stage.x + stage.width / 2)) <= 1, 'centred');
  const rendering = await page.locator('#screen').evaluate((e) => getComputedStyle(e).imageRendering);
  assert.equal(rendering, 'pixelated');
  assert.deepEqual(problems, []);
  await page.close();
});

test('keys typed into the page give the screens of a headless replay, pixel for pixel', async () => {
  const text = readFileSync(scriptPath, 'utf8');
  const steps = scriptSteps(text);
  const shots = join(work, 'shots');
  execFileSync(program, ['--headless', '--script', scriptPath, '--shots', shots]);

  const { page, problems } = await openGame(`?clock=${steps.clock}`);
  for (const step of steps) {
    if (step.press) {
      await page.keyboard.press(step.press);
      await waitForPrompt(page);
      continue;
    }
    const expected = await decodePng(page, readFileSync(join(shots, `${step.shot}.png`)));
    const drawn = await canvasPicture(page);
    assert.equal(firstDifference(drawn, expected), null, `${step.shot}: the canvas`);
    // The review that comes with the end makes the picture smaller: it is drawn anew at
    // its new size in the next frame.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shown = await shownPicture(page, expected.width, expected.height);
    assert.equal(firstDifference(shown, expected), null, `${step.shot}: the picture on the page`);
  }

  // The Esc notice ends the program: its text screen stays, and a new game is offered.
  const state = await page.evaluate(() => window.kalvorinth.state);
  assert.deepEqual([state.ended, state.status, state.reason], [true, 0, 'esc']);
  // The wrong-answer tune (3.4 s) was still due when the game ended, on the game's own
  // clock (the recording's times, the tick's): it is cut off.
  const recording = await page.evaluate(() => UTF8ToString(Module._web_recording()));
  const keyTimes = [];
  let at = null;
  for (const line of recording.split('\n')) {
    if (line.startsWith('at ')) at = Number(line.slice(3));
    if (line.startsWith('key ')) keyTimes.push({ key: line.slice(4), at });
  }
  const [enter, esc] = ['ENTER', 'ESC'].map((key) => keyTimes.findLast((k) => k.key === key)?.at);
  assert.ok(esc - enter < 3, `Esc at ${esc} s, the wrong answer at ${enter} s:\n${recording}`);
  const silent = await page.evaluate(() => {
    const at = Module._web_audio_render(4096) >> 2;
    return HEAPF32.subarray(at, at + 4096).every((v) => v === 0);
  });
  assert.equal(silent, true, 'the speaker is silent after the end');
  assert.equal(await page.locator('#again').isVisible(), true);
  await page.locator('#again').click();
  await waitForPrompt(page);
  const menu = await decodePng(page, readFileSync(join(shots, 'menu.png')));
  assert.equal(firstDifference(await canvasPicture(page), menu), null, 'the new game starts at the menu');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys', 'the game has the focus again');
  assert.deepEqual(problems, []);
  await page.close();
});

test('keys the game takes stay on the page: no navigation, no scrolling, no change of focus', async () => {
  const { page, problems } = await openGame();
  const url = page.url();
  await page.keyboard.press('1');
  await waitForPrompt(page);
  for (const key of ['Backspace', 'ArrowDown', 'PageDown', ' ', 'End']) {
    await page.keyboard.press(key);
    await waitForPrompt(page);
    const where = await page.evaluate(() => [location.href, scrollX, scrollY, document.activeElement.id]);
    assert.deepEqual(where, [url, 0, 0, 'keys'], `after ${key}`);
  }
  // A click elsewhere on the page, or on the mute button, gives the focus back to the game.
  await page.locator('h1').click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  await page.locator('#mute').click();
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('mute').ariaPressed]),
    ['keys', 'true']);
  assert.deepEqual(problems, []);
  await page.close();
});

// The keyboard alone reaches every control: Tab leaves the game for the page's buttons,
// their own Enter and Space use them, and the focus goes back to the game; a key of the
// game typed on a button reaches the game and takes the focus back too.
test('Tab reaches the page\'s controls, which the keyboard uses, and the focus returns to the game', async () => {
  const { page, problems } = await openGame('?clock=12:00:00.00');
  const focused = () => page.evaluate(() => [document.activeElement.id, document.getElementById('mute').ariaPressed]);
  for (const [key, pressed] of [['Space', 'true'], ['Enter', 'false']]) {
    await page.keyboard.press('Tab');
    assert.deepEqual(await focused(), ['mute', pressed === 'true' ? 'false' : 'true']);
    await page.keyboard.press(key);
    assert.deepEqual(await focused(), ['keys', pressed], key);
  }
  await page.keyboard.press('Tab');
  await page.keyboard.press('1');
  await waitForPrompt(page);
  assert.equal((await page.evaluate(() => window.kalvorinth.state.events)).length, 1, 'the menu took the 1');
  assert.deepEqual(await focused(), ['keys', 'false']);
  await page.keyboard.press('Escape');
  await waitForPrompt(page);
  // At the end the New game button has the focus, and Enter starts the game there.
  assert.equal((await focused())[0], 'again');
  await page.keyboard.press('Enter');
  await waitForPrompt(page);
  assert.deepEqual([(await focused())[0], await page.evaluate(() => window.kalvorinth.state.games)], ['keys', 2]);
  assert.deepEqual(problems, []);
  await page.close();
});

// Every name, value and description of the page's accessibility tree.
async function accessibleTexts(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((n) => !n.ignored).flatMap((n) => [n.name, n.value, n.description])
    .map((p) => p && p.value).filter((t) => typeof t === 'string' && t.trim() !== '');
}

// The lines after the verdict, up to the prompt: the right answer and the other name (a
// lake has no capital).
function namesAfter(lines, verdict) {
  const after = lines.slice(lines.indexOf(verdict) + 1);
  return after.slice(0, after.findIndex((l) => l.startsWith('Press ')) >>> 0);
}

// One game of names with the test clock: every other answer right. What the page gives
// assistive technology (its accessibility tree at every prompt, and all that its live
// region said) holds the menu, each prompt, each verdict with the right names and the
// results; and at every question, until its Enter, neither the name nor the capital of the
// region asked.
test('the accessibility tree says the menu, the prompts, the verdicts with their names and the results, ' +
  'and never a name before its answer', async () => {
  const { page, problems } = await openGame('?clock=12:00:00.00');
  const cdp = await page.context().newCDPSession(page);
  await page.evaluate(() => {
    window.said = [];
    const says = document.getElementById('says');
    new MutationObserver(() => window.said.push([...says.children].map((p) => p.textContent)))
      .observe(says, { childList: true, characterData: true, subtree: true });
    // And the live region's messages.
    const region = document.getElementById('said');
    new MutationObserver(() => window.said.push([region.textContent]))
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
  const tree = () => accessibleTexts(cdp);
  // What the live region held after each change since the last look.
  const said = () => page.evaluate(() => window.said.splice(0));
  const label = () => page.locator('#screen').getAttribute('aria-label');
  const includes = (texts, lines) => lines.every((l) => texts.includes(l));

  assert.ok(includes(await tree(), ['KALVORINTH', '1. NAME THE STATES', '2. NAME THE CAPITALS', 'ENTER ONE OF THE ABOVE',
    'Press 1 or 2.', "The game's screen"]));
  await said();
  await page.keyboard.press('1');
  for (let q = 1; q <= 10; q++) {
    await waitForPrompt(page);
    const events = await page.evaluate(() => window.kalvorinth.state.events);
    const name = events.filter((e) => e.event === 'question').at(-1).name;
    const asked = [...await tree(), ...(await said()).flat()];
    assert.ok(includes(asked, ['NAME THE STATES', 'Answer: nothing typed', 'Type the answer, then press Enter.']), `${q}`);
    assert.equal(await label(), 'The map: NAME THE STATES');
    const right = q % 2 === 0;
    for (const key of right ? [...name] : ['X']) await page.keyboard.press(key);
    await waitForPrompt(page);
    const typed = [...await tree(), ...(await said()).flat()];
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    let names;
    if (right) {
      // The right answer's verdict stands during its tune, which goes on by itself.
      const lines = (await said()).find((held) => held.includes('CORRECT'));
      assert.ok(lines, `${q}: no CORRECT`);
      names = [name, ...namesAfter(lines, 'CORRECT')];
    } else {
      const lines = await tree();
      assert.ok(includes(lines, ['Answer: X', 'WRONG', name, 'Press any key to go on.']), `${q}: ${lines}`);
      names = namesAfter(lines, 'WRONG');
      assert.equal(names[0], name);
      await page.keyboard.press('Space');
    }
    // Only the player's own typing may hold the answer before its Enter.
    const before = [...asked, ...typed.filter((l) => !l.startsWith('Answer: '))];
    for (const n of names) assert.ok(!before.some((l) => l.includes(n)), `${q}: '${n}' was said before its Enter`);
  }
  await waitForPrompt(page);
  assert.ok(includes(await tree(), ['YOUR TEST IS FINISHED.', 'TOTAL QUESTIONS = 10', 'YOUR SCORE IS 50 %',
    'TRY AGAIN (Y/N)?', 'Press Y for another test, N to stop.', "The game's screen"]));
  await page.keyboard.press('N');
  await waitForPrompt(page);
  assert.ok(includes(await tree(), ['GAME IS OVER.', 'SEE YOU LATER !!!']));
  assert.deepEqual(problems, []);
  await page.close();
});

// With the describe switch on, the live region gives each question's description before
// its prompt: in mode 1 where the region lies and what it borders, never its name; in
// mode 2 the state's name. The switch is remembered by the browser.
test('the describe switch gives each question its description, never the name in mode 1, and is remembered',
  async () => {
    for (const mode of ['1', '2']) {
      const { page, problems } = await openGame('?clock=12:00:00.00');
      await page.waitForSelector('#describe:enabled');
      if (mode === '1') {
        assert.equal(await page.locator('#describe').getAttribute('aria-pressed'), 'false');
        await page.click('#describe');
        assert.equal(await page.locator('#said').textContent(), 'Descriptions on.', 'the switch is said');
      }
      assert.equal(await page.locator('#describe').getAttribute('aria-pressed'), 'true', 'remembered');
      await page.evaluate(() => {
        window.said = [];
        const region = document.getElementById('said');
        new MutationObserver(() => window.said.push(region.textContent))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
      await page.keyboard.press(mode);
      for (let q = 1; q <= 2; q++) {
        await waitForPrompt(page);
        await page.waitForFunction(() => window.said.some((t) => t.includes('Type the answer')));
        const messages = await page.evaluate(() => window.said.splice(0));
        const events = await page.evaluate(() => window.kalvorinth.state.events);
        const name = events.filter((e) => e.event === 'question').at(-1).name;
        const message = messages.find((t) => t.includes('Type the answer'));
        if (mode === '1') {
          assert.match(message, /^A (state|lake) in the [a-z]+\. (It borders [^.]*\. )?/, message);
          assert.ok(!message.includes(name), `${name} in '${message}'`);
        } else {
          assert.ok(message.startsWith(`The state of ${name}.`), message);
        }
        assert.ok(message.indexOf('Type the answer') > message.indexOf('.'), 'the description comes first');
        if (mode === '2' && q === 2) {
          // Switched at a question: each way is said at once, and on again its description.
          await page.click('#describe');
          assert.equal(await page.locator('#said').textContent(), 'Descriptions off.');
          await page.click('#describe');
          await page.waitForFunction(() => document.getElementById('said').textContent.startsWith('The state of'));
          await page.evaluate(() => window.said.splice(0));
        }
        await page.keyboard.press('X');
        await page.keyboard.press('Enter');
        await waitForPrompt(page);
        await page.waitForFunction(() => window.said.some((t) => t.includes('WRONG')));
        // The verdict says what is new on the screen; the description stood since its question.
        const verdict = (await page.evaluate(() => window.said.splice(0))).find((t) => t.includes('WRONG'));
        assert.ok(verdict.startsWith('WRONG'), verdict);
        await page.keyboard.press(' ');
      }
      // Off again, as the other tests expect.
      if (mode === '2') await page.click('#describe');
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

// The progress record of the browser (the page's progress module, loaded after the first
// frame). Each test starts from no record, and leaves none.
const recordKey = 'kalvorinth-progress';
async function withoutRecord(page) {
  await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('kalvorinth-progress') ||
    k === 'kalvorinth-keep-progress').forEach((k) => localStorage.removeItem(k)));
}
async function openWithProgress(query = '?clock=12:00:00.00', init = null) {
  const game = await openGame(query, init);
  await game.page.waitForFunction(() => window.kalvorinth.state.progress);
  return game;
}
// Answers each question of names with its answer (a function of its region's name), up to
// count questions, going on after each verdict; returns the names asked.
async function answerQuestions(page, count, answer) {
  const asked = [];
  for (let q = 0; q < count; q++) {
    await waitForPrompt(page);
    const name = (await page.evaluate(() => window.kalvorinth.state.events)).filter((e) => e.event === 'question').at(-1).name;
    asked.push(name);
    await page.keyboard.type(answer(name, q));
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    await page.keyboard.press(' ');
  }
  await waitForPrompt(page);
  return asked;
}
const progressList = (page) => page.evaluate(async () => {
  document.getElementById('progress').click();
  return document.getElementById('progress-list').textContent;
});

// Wrong answers for three regions: the record in the browser's storage holds them as typed,
// the view lists them after a reload as --progress lists the same record, and Practice asks
// those three within its first test, its recording beginning with its practice lines.
test('the page keeps each answer, lists what was missed after a reload, and practises it', async () => {
  let { page, problems } = await openWithProgress();
  await withoutRecord(page);
  await page.reload();
  await waitForPrompt(page);
  await page.waitForFunction(() => window.kalvorinth.state.progress);
  await page.keyboard.press('1');
  const typed = ['ZZ', 'QQ Q', 'X.'];
  const missed = await answerQuestions(page, 3, (name, q) => typed[q]);
  const record = await page.evaluate((key) => localStorage.getItem(key), recordKey);
  for (const [q, name] of missed.entries()) {
    assert.match(record, new RegExp(`^1\t${name}\t1\t0\t\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\t${typed[q]}$`, 'm'));
  }
  await page.close();

  ({ page, problems } = await openWithProgress());
  const list = await progressList(page);
  for (const [q, name] of missed.entries()) assert.ok(list.includes(`last wrong "${typed[q]}"`) && list.includes(name), list);
  // The same listing as the program's, from the same record.
  const file = join(work, 'progress.txt');
  writeFileSync(file, record);
  assert.equal(list, execFileSync(program, ['--progress', '--progress-file', file], { encoding: 'utf8' }));
  assert.ok(await page.locator('#progress-view canvas').evaluate((c) => c.width > 600 && c.height > 200));
  await page.keyboard.press('Escape');  // closes the view, not the game
  assert.equal(await page.evaluate(() => window.kalvorinth.state.ended), false);

  await page.keyboard.press('1');
  await waitForPrompt(page);
  await page.keyboard.press('Escape');  // the game ends at its first question
  await waitForPrompt(page);
  await page.click('#practice');
  await waitForPrompt(page);
  await page.keyboard.press('1');
  const asked = await answerQuestions(page, 10, () => 'W');
  for (const name of missed) assert.ok(asked.includes(name), `${name} in ${asked}`);
  const script = await page.evaluate(() => UTF8ToString(Module._web_recording()));
  assert.match(script, /^practice 1( \d+)+$/m);
  await withoutRecord(page);
  assert.deepEqual(problems, []);
  await page.close();
});

// A damaged record is kept aside byte for byte with one line; two tabs playing at once both
// count (each reads the record again before it adds); a full storage gives one line; the keep-nothing switch keeps nothing and is
// remembered. The game plays on each time.
test('a damaged record, full storage and the keep-nothing switch each leave the game playing', async () => {
  let { page, problems } = await openWithProgress();
  const damaged = 'kalvorinth progress 1\n1\tNOWHERE\t1\t0\t2027-01-04T09:45:12Z\n\u00e9';
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [recordKey, damaged]);
  await page.close();
  ({ page, problems } = await openWithProgress());
  assert.equal(await page.locator('#status').textContent(), 'The progress record in this browser cannot be read ' +
    "(line 2: no region 'NOWHERE' in quiz mode 1); it is kept as kalvorinth-progress.set-aside-1 and a fresh record begins.");
  assert.equal(await page.evaluate(() => localStorage.getItem('kalvorinth-progress.set-aside-1')), damaged);
  await page.keyboard.press('1');
  await answerQuestions(page, 1, () => 'ZZ');
  assert.match(await page.evaluate((key) => localStorage.getItem(key), recordKey), /^1\t[A-Z ]+\t1\t0\t.*\tZZ$/m);
  await withoutRecord(page);
  await page.close();

  // Two tabs at once: the first region both asked, and the second tab's next one, count.
  ({ page, problems } = await openWithProgress());
  const other = (await openWithProgress()).page;
  await page.keyboard.press('1');
  await other.keyboard.press('1');
  const [first] = await answerQuestions(page, 1, () => 'ZZ');
  const [again, second] = await answerQuestions(other, 2, () => 'QQ');
  assert.equal(again, first);
  const both = await page.evaluate((key) => localStorage.getItem(key), recordKey);
  assert.match(both, new RegExp(`^1\t${first}\t2\t0\t.*\tZZ\tQQ$`, 'm'));
  assert.match(both, new RegExp(`^1\t${second}\t1\t0\t.*\tQQ$`, 'm'));
  await other.close();
  await withoutRecord(page);
  await page.close();

  // Storage that refuses the record.
  ({ page, problems } = await openWithProgress('?clock=12:00:00.00', () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'kalvorinth-progress') throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  }));
  await page.keyboard.press('1');
  await answerQuestions(page, 2, () => 'ZZ');
  assert.equal(await page.locator('#status').textContent(),
    "Cannot keep the progress record: the browser's storage for this page is full; the game plays on.");
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), recordKey), null);
  await page.close();

  // Keep progress: off, remembered.
  ({ page, problems } = await openWithProgress());
  await progressList(page);
  await page.click('#progress-view button[aria-pressed]');
  assert.equal(await page.locator('#progress-view button[aria-pressed]').textContent(), 'Keep progress: off');
  await page.keyboard.press('Escape');
  await page.close();
  ({ page, problems } = await openWithProgress());
  await page.keyboard.press('1');
  await answerQuestions(page, 1, () => 'ZZ');
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), recordKey), null);
  assert.match(await progressList(page), /Keep|none asked yet/);
  assert.equal(await page.locator('#progress-view button[aria-pressed]').textContent(), 'Keep progress: off');
  await withoutRecord(page);
  assert.deepEqual(problems, []);
  await page.close();
});

test('key events become the key codes of the game', async () => {
  const { page } = await openGame();
  const cases = [
    [{ key: 'a' }, 97], [{ key: 'Z', shiftKey: true }, 90], [{ key: ' ' }, 32], [{ key: '.' }, 46],
    // Code page 850 outside ASCII; a character it lacks is no key.
    [{ key: '\u00e9' }, 130], [{ key: '\u00ff' }, 152], [{ key: '\u00c7' }, 128], [{ key: '\u20ac' }, -1],
    [{ key: 'Enter' }, 13], [{ key: 'Escape' }, 27], [{ key: 'Backspace' }, 8],
    // Keys without a character: code 0 and the scan code (times 256).
    [{ key: 'ArrowUp' }, 72 * 256], [{ key: 'ArrowLeft' }, 75 * 256],
    [{ key: 'Home' }, 71 * 256], [{ key: 'PageDown' }, 81 * 256], [{ key: 'Insert' }, 82 * 256],
    [{ key: 'Delete' }, 83 * 256], [{ key: 'F1' }, 59 * 256], [{ key: 'F10' }, 68 * 256],
    [{ key: 'F1', shiftKey: true }, 84 * 256], [{ key: 'ArrowUp', shiftKey: true }, 72 * 256],
    [{ key: 'Enter', shiftKey: true }, 13],
    // The browser's own keys and shortcuts, and what is no key at all.
    [{ key: 'F5' }, -1], [{ key: 'F11' }, -1], [{ key: 'F12' }, -1], [{ key: 'c', ctrlKey: true }, -1],
    [{ key: 'Tab' }, -1], [{ key: 'Tab', shiftKey: true }, -1],
    [{ key: 'v', metaKey: true }, -1], [{ key: 'ArrowLeft', altKey: true }, -1],
    [{ key: '@', ctrlKey: true, altKey: true }, 64], [{ key: 'Shift', shiftKey: true }, -1], [{ key: 'Dead' }, -1],
  ];
  const codes = await page.evaluate((events) => events.map((e) => window.kalvorinth.keyOf(e)), cases.map((c) => c[0]));
  assert.deepEqual(codes, cases.map((c) => c[1]));
  await page.close();
});

test('text from a touch keyboard or an input method reaches the game', async () => {
  const { page, problems } = await openGame('?clock=12:00:07.00');
  // A tap on the game lands on the field that takes the text, which brings up the keyboard.
  const landsOn = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2).id;
  });
  assert.equal(landsOn, 'keys');
  await page.keyboard.press('1');
  await waitForPrompt(page);
  const before = await canvasPicture(page);
  // Text arrives as input events without keys with names, as a system keyboard sends it.
  await page.keyboard.insertText('xq');
  await waitForPrompt(page);
  const typed = await canvasPicture(page);
  assert.notEqual(firstDifference(typed, before), null, 'the letters appear on the answer line');
  await page.evaluate(() => {
    const input = document.getElementById('keys');
    input.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
    input.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
  });
  await waitForPrompt(page);
  assert.equal(firstDifference(await canvasPicture(page), before), null, 'two Backspaces take them away');
  assert.deepEqual(problems, []);
  await page.close();
});

// A browser without AudioWorklet, whose page takes the older ScriptProcessorNode.
function hideAudioWorklet() {
  Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
}

// The first entries of the wrong-answer tune: [ticks, hertz], 0 hertz silent.
const wrongTune = 'MBT250O2L2CP55L5CCL2CL4D#L4DDCCO1BO2L2C';
const wrongTuneStart = [[252, 262], [36 + 9, 0], [99, 262], [13, 0], [99, 262], [13, 0], [252, 262]];

for (const node of ['audio worklet', 'script processor of a browser without AudioWorklet']) {
  test(`the speaker plays square waves of the tune for exactly their ticks, rendered offline through its ${node}`,
    async () => {
      const { page } = await openGame('', node.startsWith('script') ? hideAudioWorklet : null);
      const rate = 48000;
      const samples = await page.evaluate(([music, r]) => window.kalvorinth.renderOffline(music, 1.2, r), [wrongTune, rate]);
      const frameOfTick = (tick) => Math.ceil((tick * 2048 * rate) / 1193180);

      // Runs of sound and of silence (exact zeros, which the synthesiser gives when silent).
      const runs = [];
      for (let i = 0; i < samples.length;) {
        const sounding = samples[i] !== 0;
        let j = i;
        while (j < samples.length && (samples[j] !== 0) === sounding) j++;
        runs.push({ sounding, start: i, length: j - i, samples: samples.slice(i, j) });
        i = j;
      }
      // The tune starts at the first tick: at once through the worklet, which plays the blocks
      // as they come, and whole buffers late through the script node.
      assert.equal(runs[0].sounding, false);
      const delay = runs[0].length - frameOfTick(1);
      if (node.startsWith('audio')) assert.equal(delay, 0);
      else assert.ok(delay >= 0 && delay % 256 === 0, `a delay of whole buffers: ${delay}`);

      let tick = 1;
      wrongTuneStart.slice(0, -1).forEach(([ticks, hz], n) => {
        const run = runs[n + 1];
        assert.equal(run.sounding, hz > 0, `entry ${n} sounds at ${hz} Hz`);
        assert.equal(run.start, delay + frameOfTick(tick), `entry ${n} starts at its tick's frame`);
        assert.equal(run.length, frameOfTick(tick + ticks) - frameOfTick(tick), `entry ${n} lasts ${ticks} ticks`);
        if (hz > 0) {
          let rising = 0;
          for (let i = 1; i < run.samples.length; i++) if (run.samples[i - 1] < 0 && run.samples[i] >= 0) rising++;
          const cycles = (hz * run.length) / rate;
          assert.ok(Math.abs(rising + 1 - cycles) <= 1, `entry ${n}: ${rising} rising edges for ${cycles} cycles`);
          const peak = Math.max(...run.samples.map(Math.abs));
          assert.ok(peak > 0.02 && peak < 0.2, `entry ${n}: a moderate level, ${peak}`);
        }
        tick += ticks;
      });

      // A bad music string raises the core's error as a C++ exception, caught in the module.
      const refused = await page.evaluate(() => window.kalvorinth.renderOffline('MBT250X', 0.1, 48000).then(
        () => 'rendered', (error) => error.message));
      assert.match(refused, /refused/);
      await page.close();

    });
}

// Two wrong answers in quick succession: the second tune fills the note queue, and the
// game spells WRONG only when the first tune has played its first eight entries, 522
// ticks (0.90 s) after it started. So the tick runs, at its own pace, whether the page's
// audio drives it or, with no audio at all, the game's waits on the wall clock.
const sounds = {
  'with the page\'s audio worklet': null,
  'with the script processor of a browser without AudioWorklet': hideAudioWorklet,
  'with no audio in the browser': () => { delete window.AudioContext; delete window.webkitAudioContext; },
};
for (const [sound, init] of Object.entries(sounds)) {
  test(`the music tick keeps time ${sound}`, async (t) => {
    const page = await browser.newPage();
    if (init) await page.addInitScript(init);
    await page.goto(server.url);
    await waitForPrompt(page);
    for (const key of ['1', 'X', 'Q']) {
      await page.keyboard.press(key);
      await waitForPrompt(page);
    }
    // Timed from before the key, so that the time measured is never less than the game's.
    const started = Date.now();
    await page.keyboard.press('Enter');
    await waitForPrompt(page);
    for (const key of [' ', 'X', 'Enter']) {
      await page.keyboard.press(key);
      await waitForPrompt(page);
    }
    const seconds = (Date.now() - started) / 1000;
    t.diagnostic(`the second WRONG after ${seconds} s`);
    // No sooner than the tick allows (a loaded machine only makes it later); the upper
    // bound is a sanity bound, ten times the 0.9 s expected, for a tick that has stopped;
    // the figure itself is the test's diagnostic.
    assert.ok(seconds > 0.8 && seconds < 9, `the second WRONG after ${seconds} s`);
    await page.close();
  });
}
