// SPDX-License-Identifier: MIT
// One game on every surface: the same keys, with the test clock, give the same questions,
// verdicts and results in the headless replay, the terminal (in tmux), the window (under
// Xvfb, with and without a sound device) and the web page (in headless Chromium). The game
// has wrong answers and right ones, and a right answer right after a wrong one, whose tune
// waits for room in the note queue behind the wrong answer's and plays on into the next
// question. A surface whose tools are not installed is skipped. The review of the test
// (--review, what the terminal and the window print under their final screen, the page's
// list under its picture) is the headless run's (whose format the golden replays' review
// files hold).
//   tests/surfaces/run     (make test runs it)

import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from '../../platform/web/serve.mjs';
import { readEvents, startDisplay, test, tmuxServer, until } from './surfaces.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const root = fileURLToPath(new URL('../..', import.meta.url));
const program = process.env.KALVORINTH_PROGRAM || join(root, 'build/dev/app/kalvorinth');
const site = process.env.KALVORINTH_SITE || join(root, 'build-web/site');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const clock = '12:00:00.00';

let work;
before(() => { work = mkdtempSync(join(tmpdir(), 'kalvorinth-surfaces-')); });
after(() => { if (work) rmSync(work, { recursive: true, force: true }); });

// What must be the same everywhere: every question, answer and result, and how it ended.
function game(events) {
  return events.filter((e) => e.event !== 'tone').map((e) => JSON.stringify(e));
}

// A key of the game: a character to type, or one of the few named keys used here.
// Per question the keys are one chunk, typed when that question has been asked.
function replayScript(chunks) {
  let script = `clock ${clock}\n`;
  for (const chunk of chunks) {
    for (const key of chunk) script += key.length === 1 ? `type ${key}\n` : `key ${key}\n`;
  }
  return script;
}

function runHeadless(chunks, name) {
  const scriptFile = join(work, `${name}.script`);
  const traceFile = join(work, `${name}.trace.jsonl`);
  writeFileSync(scriptFile, replayScript(chunks));
  execFileSync(program, ['--headless', '--script', scriptFile, '--shots', work, '--trace', traceFile,
    '--review', join(work, `${name}.review.txt`)]);
  return readEvents(traceFile);
}

const reviewFile = (name) => readFileSync(join(work, `${name}.review.txt`), 'utf8');

// The keys of the whole game, found by replaying it headless one question at a time: in
// mode 1, right answers (R) and wrong ones (W, each followed by the key that goes on), then
// N at the retry prompt.
function chooseKeys() {
  const plan = 'WRRWRWRRWR';
  const chunks = [['1']];
  for (let q = 0; q < plan.length; q++) {
    const questions = runHeadless(chunks, 'probe').filter((e) => e.event === 'question');
    assert.equal(questions.length, q + 1);
    const name = questions[q].name;
    const letters = [...(plan[q] === 'R' ? name : q % 2 ? '' : 'X')];
    chunks[chunks.length - 1].push(...letters);
    chunks[chunks.length - 1].push('ENTER');
    if (plan[q] === 'W') chunks[chunks.length - 1].push('SPACE');
    chunks.push([]);
  }
  chunks[chunks.length - 1].push('N');
  return chunks;
}

// What the terminal and the window print at the end: the farewell's text, a blank line and
// the review.
function assertPrintedUnderTheFarewell(printed) {
  const lines = printed.replaceAll('\r\n', '\n').split('\n').map((l) => l.trimEnd());
  const farewell = lines.findIndex((l) => l.includes('SEE YOU LATER'));
  const heading = lines.indexOf(review.split('\n')[0]);
  assert.ok(farewell >= 0 && heading > farewell, printed);
  assert.equal(lines[heading - 1], '');
  assert.equal(lines.slice(heading, heading + 11).map((l) => `${l}\n`).join(''), review);
}

let chunks;
let expected;
let review;  // the review's text, as --review writes it

before(() => {
  chunks = chooseKeys();
  const events = runHeadless(chunks, 'headless');
  expected = game(events);
  review = reviewFile('headless');
  // Six of the plan's answers are right (R); the heading and a line for each of the ten.
  assert.equal(review.split('\n')[0], 'Test 1, NAME THE STATES: 6 of 10 right');
  assert.equal(review.split('\n').length, 12);
  const kinds = expected.map((e) => JSON.parse(e));
  assert.equal(kinds.filter((e) => e.event === 'question').length, 10);
  assert.equal(kinds.filter((e) => e.event === 'answer' && e.correct).length, 6);
  assert.deepEqual(kinds.at(-1), { event: 'exit', status: 0, reason: 'farewell' });
});

// Types each chunk once the question before it has been asked (the keys are typed ahead
// of the prompts, as a player would; the bounded key buffer takes a chunk at a time).
async function playChunks(events, typeChunk) {
  for (let i = 0; i < chunks.length; i++) {
    const asked = i;  // the menu chunk first, then one chunk per question
    await until(`question ${asked}`,
      async () => (await events()).filter((e) => e.event === 'question').length >= asked);
    if (i === chunks.length - 1) {
      await until('the results', async () => (await events()).some((e) => e.event === 'results'));
    }
    await typeChunk(chunks[i]);
  }
}

test('the terminal plays the same game', { needs: ['tmux'] }, async () => {
  const server = tmuxServer(`kalvorinth-surfaces-${process.pid}`);
  const { tmux } = server;
  const traceFile = join(work, 'terminal.trace.jsonl');
  const command = `env -u NO_COLOR KALVORINTH_FIXED_CLOCK=${clock} '${program}' --terminal --trace '${traceFile}' ` +
    `--review '${join(work, 'terminal.review.txt')}'; echo "STATUS=$?"; exec sleep 300`;
  server.session('t', command);
  try {
    await server.started('t');
    const names = { ENTER: 'Enter', SPACE: 'Space' };
    await playChunks(() => readEvents(traceFile), async (chunk) => {
      for (const key of chunk) {
        if (key.length === 1) tmux('send-keys', '-t', 't', '-l', key);
        else tmux('send-keys', '-t', 't', names[key]);
      }
    });
    await until('the end', () => server.pane('t').includes('STATUS=0'));
    assert.deepEqual(game(readEvents(traceFile)), expected);
    assert.equal(reviewFile('terminal'), review);
    assertPrintedUnderTheFarewell(server.pane('t'));
  } finally {
    server.kill();
  }
});

for (const sound of ['with a sound device', 'without a sound device']) {
  test(`the window plays the same game ${sound}`,
    { needs: ['Xvfb', 'xdotool', 'script'] },
    async () => {
      const display = await startDisplay();
      const traceFile = join(work, `window-${sound.length}.trace.jsonl`);
      const env = { ...process.env, DISPLAY: display.name, KALVORINTH_FIXED_CLOCK: clock,
        SDL_AUDIODRIVER: sound.startsWith('with ') ? 'dummy' : 'no-such-driver', ASAN_OPTIONS: 'detect_leaks=0' };
      delete env.SDL_VIDEODRIVER;
      // Through script(1), whose terminal is the window's standard output: the window prints
      // its last words there, as into the terminal that started it.
      const reviewName = `window-${sound.length}`;
      const command = [program, '--window', '--trace', traceFile, '--review', join(work, `${reviewName}.review.txt`)]
        .map((a) => `'${a}'`).join(' ');
      const child = spawn('script', ['-qefc', command, '/dev/null'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
      let stderr = '';
      let printed = '';
      child.stdout.on('data', (d) => { printed += d; });
      child.stderr.on('data', (d) => { stderr += d; });
      const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
      const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display.name } });
      try {
        xdotool('search', '--sync', '--onlyvisible', '--name', 'Kalvorinth', 'windowfocus', '--sync', '%1');
        const names = { ENTER: 'Return', SPACE: 'space' };
        await playChunks(() => readEvents(traceFile), async (chunk) => {
          for (const key of chunk) {
            if (key.length === 1) xdotool('type', '--delay', '5', key);
            else xdotool('key', names[key]);
          }
        });
        // The farewell stays in the window until a key.
        await until('the farewell', () => readEvents(traceFile).some((e) => e.event === 'exit'));
        xdotool('key', 'space');
        assert.equal(await exited, 0, stderr + printed);
        assert.deepEqual(game(readEvents(traceFile)), expected);
        assert.equal(reviewFile(reviewName), review);
        assertPrintedUnderTheFarewell(printed);
      } finally {
        child.kill();
        display.server.kill();
      }
    });
}

test('the web page plays the same game',
  { needs: ['chromium'] },
  async () => {
    const { chromium } = require('playwright-core');
    const server = await serve(site);
    const browser = await chromium.launchPersistentContext(join(work, 'profile'), {
      executablePath: chromiumPath,
      headless: true,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    try {
      const page = await browser.newPage();
      await page.goto(`${server.url}?clock=${clock}`);
      await page.waitForFunction(() => window.kalvorinth && window.kalvorinth.state.frames > 0);
      const events = () => page.evaluate(() => window.kalvorinth.state.events);
      await playChunks(events, async (chunk) => {
        for (const key of chunk) await page.keyboard.press(key === 'ENTER' ? 'Enter' : key === 'SPACE' ? ' ' : key);
      });
      await until('the end', async () => (await events()).some((e) => e.event === 'exit'));
      assert.deepEqual(game(await events()), expected);
      // The review of the test, in the list under the picture.
      assert.equal(await page.evaluate(() => [...document.querySelectorAll('#review h2, #review li')]
        .map((e) => `${e.textContent}\n`).join('')), review);
    } finally {
      await browser.close();
      server.close();
    }
  });
