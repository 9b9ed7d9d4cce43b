// SPDX-License-Identifier: MIT
// What the tests of the surfaces share: waiting on a condition, the trace read as it is
// written, a tmux server of the test's own and an Xvfb display of its own, and the time
// limit of a test.

import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';

import { have, limitedTest } from '../web/helpers.mjs';

export { have };

export const deadline = 60000;
// Each test ends within a few times the longest of them takes (a game played live with
// the real clock, about a minute), and within four of its waits.
export const test = limitedTest(4 * deadline);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(what, condition, ms = deadline) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The whole lines of a trace that is being written.
export function readEvents(path) {
  if (!existsSync(path)) return [];
  return readFileSync(path, 'utf8').split('\n').filter((l) => l.endsWith('}')).map((l) => JSON.parse(l));
}

// A tmux server of its own: session(name, command) starts a session of 330 x 110 cells.
export function tmuxServer(socket) {
  const tmux = (...args) => execFileSync('tmux', ['-L', socket, ...args]);
  return {
    tmux,
    session(name, command) {
      tmux('-f', '/dev/null', 'new-session', '-d', '-s', name, '-x', '330', '-y', '110', '/bin/sh', '-c', command);
    },
    pane(name) { return tmux('capture-pane', '-p', '-t', name).toString(); },
    // Once the program in the pane has the terminal (raw mode, then the alternate screen):
    // keys typed before that would be read by the terminal's line editing and echoed.
    started(name) {
      return until(`the game in the terminal ${name}`,
        () => tmux('display-message', '-p', '-t', name, '#{alternate_on}').toString().trim() === '1');
    },
    kill() { spawnSync('tmux', ['-L', socket, 'kill-server']); },
  };
}

// Xvfb on a display of its own, named by the server itself.
export async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let number = '';
  server.stdio[3].on('data', (data) => { number += data.toString(); });
  await until('Xvfb', () => number.includes('\n'));
  return { server, name: `:${number.trim()}` };
}
