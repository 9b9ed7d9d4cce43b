// SPDX-License-Identifier: MIT
// Games played by typed keys with the real clock and recorded: in the terminal (tmux, keys
// from send-keys), in the window (Xvfb, keys from xdotool) and in the web page (Chromium,
// keys from playwright, the recording saved through its download). Each game has a right
// answer with keys typed during its pause, wrong answers (one of them typed while the map
// is drawn), a Backspace over a full stop and a retry, and ends through Esc while a tune
// plays, or through the farewell.
//
// The headless replay of each recording must give the events the live game recorded for
// itself (its trace, or the page's state.events: every question, answer, results and the
// exit), in the terminal every tone at the same tick too, and the same final screen (the
// terminal's and the window's last text screen as they print it at the end, the page's
// last picture) and review of the tests (as the terminal and the window print it under
// that screen). Then --replay of every recording, in tmux, must end on the live game's
// final screen and review, with the headless replay's trace, held until a key.
//   tests/surfaces/run     (make test runs it)

import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { serve } from '../../platform/web/serve.mjs';
import { browserArgs, canvasPicture, chromiumPath, decodePng, firstDifference, program, site } from '../web/helpers.mjs';
import { have, readEvents, sleep, startDisplay, test, tmuxServer, until } from './surfaces.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));

let work;
let server;
before(() => {
  work = mkdtempSync(join(tmpdir(), 'kalvorinth-recordings-'));
  if (have('tmux')) server = tmuxServer(`kalvorinth-recordings-${process.pid}`);
});
after(() => {
  if (server) server.kill();
  if (work) rmSync(work, { recursive: true, force: true });
});

// The recordings made live, for the test of --replay at the end.
const recorded = [];

// Each game lasts about three seconds a question, as long as a tune: the four are played
// side by side.
const sideBySide = { concurrency: true };

const questions = (events) => events.filter((e) => e.event === 'question');
const answers = (events) => events.filter((e) => e.event === 'answer');
// What a replay must give again: everything but the tones, and the tones apart.
const game = (events) => events.filter((e) => e.event !== 'tone');
const tones = (events) => events.filter((e) => e.event === 'tone');

// A game played on a surface: surface.type(keys) types keys (characters, or ENTER, SPACE,
// BACKSPACE, ESC), surface.events() reads what the game has recorded so far. The game ends
// through Esc, cutting the tune of a wrong answer short, or through the farewell at the
// second results screen.
async function playGame(surface, ending) {
  const asked = (n) => until(`question ${n}`, async () => questions(await surface.events())[n - 1]);
  const answered = (n) => until(`answer ${n}`, async () => answers(await surface.events()).length >= n);
  const results = (n) => until(`results ${n}`,
    async () => (await surface.events()).filter((e) => e.event === 'results').length >= n);
  // Wrong answers up to question last, each Enter typed with the key that goes on from the
  // answer before, so that it comes while the map is drawn; then on from the last.
  const wrongUntil = async (first, last) => {
    for (let n = first; n < last; n++) {
      await answered(n);
      await surface.type(['SPACE', 'ENTER']);
    }
    await answered(last);
    await surface.type(['SPACE']);
  };

  await surface.type(['1']);
  const first = await asked(1);
  await surface.type([...first.name, 'ENTER']);
  await answered(1);
  // Typed during the three seconds after a right answer: they wait for the next question.
  await sleep(300);
  await surface.type(['Z', 'Z']);
  await asked(2);
  await surface.type(['BACKSPACE', 'BACKSPACE', 'X', '.', 'BACKSPACE', 'ENTER']);
  await wrongUntil(2, 10);
  await results(1);
  await surface.type(['Y']);
  if (ending === 'esc') {
    await asked(11);
    await surface.type(['ENTER']);
    await answered(11);
    await surface.type(['SPACE']);
    await asked(12);
    if (surface.midGame) await surface.midGame();
    await surface.type(['ESC']);
  } else {
    await asked(11);
    await surface.type(['ENTER']);
    await wrongUntil(11, 20);
    await results(2);
    await surface.type(['N']);
  }
  await until('the end', async () => (await surface.events()).some((e) => e.event === 'exit'));
  const events = await surface.events();
  assert.equal(answers(events).filter((a) => a.correct).length, 1);
  assert.equal(events.at(-1).reason, ending);
  return events;
}

// The headless replay of a recording, with its final screen as a shot and its review.
function replayHeadless(recording, name) {
  const folder = join(work, `${name}-replay`);
  mkdirSync(folder, { recursive: true });
  const script = join(folder, 'game.script');
  writeFileSync(script, `${recording}shot end\n`);
  execFileSync(program, ['--headless', '--script', script, '--shots', folder, '--trace', join(folder, 'trace.jsonl'),
    '--review', join(folder, 'review.txt')]);
  return {
    events: readEvents(join(folder, 'trace.jsonl')),
    text: readFileSync(join(folder, 'end.txt'), 'latin1'),
    png: readFileSync(join(folder, 'end.png')),
    review: rows(readFileSync(join(folder, 'review.txt'), 'utf8')),
  };
}

// A text screen's rows as they read: without the blanks that end them or the empty rows
// after the last.
function rows(text) {
  const lines = text.split('\n').map((l) => l.trimEnd());
  while (lines.length && lines.at(-1) === '') lines.pop();
  return lines;
}

// What a program in a tmux pane printed when it ended: the rows above its status line,
// without the lines it wrote on standard error before the game; the final screen, then
// the review from the heading of its first test on.
function printedAtTheEnd(pane) {
  const lines = pane.split('\n');
  const status = lines.findIndex((l) => l.startsWith('STATUS='));
  const printed = lines.slice(0, status).filter((l) => !l.startsWith('kalvorinth: '));
  const review = printed.findIndex((l) => /^Test 1, NAME THE /.test(l));
  assert.ok(review > 0, `no review under the final screen:\n${printed.join('\n')}`);
  return { screen: rows(printed.slice(0, review).join('\n')), review: rows(printed.slice(review).join('\n')) };
}

function checkRecording(recording, surface) {
  const lines = recording.split('\n');
  assert.match(lines[0], new RegExp(`^# Recorded by kalvorinth \\S+ in ${surface} on \\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d\\.$`));
  assert.match(lines[1], /^# Replay it with kalvorinth --headless --script FILE/);
  assert.ok(lines.slice(2).every((l) => /^(at \d+\.\d{3}|clock \d\d:\d\d:\d\d\.\d\d|key \S+|)$/.test(l)), recording);
}

// Keys of the terminal for tmux send-keys.
const tmuxNames = { ENTER: 'Enter', SPACE: 'Space', BACKSPACE: 'BSpace', ESC: 'Escape' };

function tmuxTyping(session) {
  return async (keys) => {
    for (const key of keys) {
      if (key.length === 1) server.tmux('send-keys', '-t', session, '-l', key);
      else server.tmux('send-keys', '-t', session, tmuxNames[key]);
    }
  };
}

describe('games played live and recorded', sideBySide, () => {
  for (const ending of ['esc', 'farewell']) {
    test(`the terminal records a game that ends through ${ending}, and its replay is that game`,
      { needs: ['tmux'] }, async () => {
        const session = `terminal-${ending}`;
        const trace = join(work, `${session}.trace.jsonl`);
        const recording = join(work, `${session}.script`);
        server.session(session, `env -u NO_COLOR '${program}' --terminal --record '${recording}' --trace '${trace}'; ` +
          'echo "STATUS=$?"; exec sleep 300');
        await server.started(session);
        const live = await playGame({ type: tmuxTyping(session), events: () => readEvents(trace) }, ending);
        await until('the terminal to end', () => server.pane(session).includes('STATUS=0'));
        const text = readFileSync(recording, 'utf8');
        checkRecording(text, 'the terminal');
        const replay = replayHeadless(text, session);
        assert.deepEqual(game(replay.events), game(live));
        // The terminal's tick runs on the game's thread, and its trace has the tones.
        assert.ok(tones(live).length > 20);
        assert.deepEqual(tones(replay.events), tones(live));
        const printed = printedAtTheEnd(server.pane(session));
        assert.deepEqual(printed, { screen: rows(replay.text), review: replay.review });
        recorded.push({ name: session, text, printed, replay });
      });
  }

  test('the window records a game that ends through the farewell, and its replay is that game',
    { needs: ['tmux', 'Xvfb', 'xdotool'] }, async () => {
      // Started in a tmux pane, so that it prints its last text screen into a terminal.
      const display = await startDisplay();
      const session = 'window';
      const trace = join(work, 'window.trace.jsonl');
      const recording = join(work, 'window.script');
      try {
        server.session(session, `env DISPLAY=${display.name} SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ` +
          `'${program}' --window --record '${recording}' --trace '${trace}'; echo "STATUS=$?"; exec sleep 300`);
        const xdotool = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display.name } });
        // Once the window is there to stay: one found as it is made may be gone again (a
        // BadWindow) by the time it is focused, which a busy machine makes likelier.
        await until('the window', () => {
          try {
            xdotool('search', '--sync', '--onlyvisible', '--name', 'Kalvorinth', 'windowfocus', '--sync', '%1');
            return true;
          } catch {
            return false;
          }
        });
        const names = { ENTER: 'Return', SPACE: 'space', BACKSPACE: 'BackSpace', ESC: 'Escape' };
        const type = async (keys) => {
          for (const key of keys) {
            if (key.length === 1) xdotool('type', '--delay', '5', key);
            else xdotool('key', names[key]);
          }
        };
        const live = await playGame({ type, events: () => readEvents(trace) }, 'farewell');
        // The farewell stays in the window until a key.
        xdotool('key', 'space');
        await until('the window to end', () => server.pane(session).includes('STATUS=0'));
        const text = readFileSync(recording, 'utf8');
        checkRecording(text, 'the window');
        const replay = replayHeadless(text, session);
        assert.deepEqual(game(replay.events), game(live));
        const printed = printedAtTheEnd(server.pane(session));
        assert.deepEqual(printed, { screen: rows(replay.text), review: replay.review });
        recorded.push({ name: session, text, printed, replay });
      } finally {
        display.server.kill();
      }
    });

  test('the web page saves a recording during the game and at its end, and their replays are that game',
    { needs: ['chromium'] },
    async () => {
      const { chromium } = require('playwright-core');
      const web = await serve(site);
      const browser = await chromium.launchPersistentContext(join(work, 'profile'),
        { executablePath: chromiumPath, headless: true, args: browserArgs, acceptDownloads: true });
      try {
        const page = await browser.newPage();
        await page.goto(web.url);
        await page.waitForFunction(() => window.kalvorinth && window.kalvorinth.state.frames > 0);
        const events = () => page.evaluate(() => window.kalvorinth.state.events);
        const save = async (name) => {
          const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
          assert.match(download.suggestedFilename(), /^kalvorinth-\d{4}-\d\d-\d\d-\d{4}\.script$/);
          const file = join(work, name);
          await download.saveAs(file);
          return readFileSync(file, 'utf8');
        };
        const keys = { ENTER: 'Enter', SPACE: ' ', BACKSPACE: 'Backspace', ESC: 'Escape' };
        const type = async (list) => { for (const key of list) await page.keyboard.press(keys[key] || key); };
        // Saved while the game waits for an answer: everything up to its last key.
        const midGame = async () => {
          const sofar = await events();
          const replay = replayHeadless(await save('page-mid-game.script'), 'page-mid-game');
          assert.deepEqual(game(replay.events), [...sofar, { event: 'exit', status: 0, reason: 'script-ended' }]);
        };
        const live = await playGame({ type, events, midGame }, 'esc');
        const text = await save('page.script');
        checkRecording(text, 'the web page');
        const replay = replayHeadless(text, 'page');
        assert.deepEqual(game(replay.events), game(live));
        const shown = await canvasPicture(page);
        assert.equal(firstDifference(shown, await decodePng(page, replay.png)), null);
        // The page lists the review of the last test, the one left with Esc.
        const listed = await page.evaluate(() => [...document.querySelectorAll('#review h2, #review li')]
          .map((e) => e.textContent));
        assert.deepEqual(listed, replay.review.slice(replay.review.lastIndexOf('') + 1));
        recorded.push({ name: 'page', text, printed: { screen: rows(replay.text), review: replay.review }, replay });
      } finally {
        await browser.close();
        web.close();
      }
    });
});

test('--replay of each recording, in tmux, ends on the live game\'s final screen',
  { needs: ['tmux'] }, async (t) => {
    if (recorded.length === 0) t.skip('no surface recorded a game');
    // Side by side: each plays at the speed it was played.
    await Promise.all(recorded.map(async ({ name, text, printed, replay }) => {
      const session = `watch-${name}`;
      const script = join(work, `${session}.script`);
      const trace = join(work, `${session}.trace.jsonl`);
      writeFileSync(script, text);
      const started = Date.now();
      server.session(session, `env -u NO_COLOR '${program}' --terminal --replay '${script}' --trace '${trace}'; ` +
        'echo "STATUS=$?"; exec sleep 300');
      // The recorded game ended (Esc or the farewell): the replay holds its last screen,
      // saying so, until a key.
      await until(`the end of the replay of ${name}`, () => server.pane(session).includes('the recording has ended; press a key'), 120000);
      server.tmux('send-keys', '-t', session, '-l', ' ');
      await until(`the replay of ${name}`, () => server.pane(session).includes('STATUS=0'));
      assert.deepEqual(printedAtTheEnd(server.pane(session)), printed, name);
      assert.deepEqual(readEvents(trace), replay.events, name);
      // Watched, not played as fast as it goes (which takes well under a second). The pace
      // itself is the script player's, checked against its clock in tests/kit; this is a
      // sanity bound, half the recording's length, that a loaded machine cannot break (it
      // only makes the watching slower).
      const last = [...text.matchAll(/^at (\d+\.\d+)$/gm)].at(-1)[1];
      const took = Date.now() - started;
      assert.ok(took >= Number(last) * 500, `${name} took ${took} ms, its last key at ${last} s`);
    }));
  });
