// Starts the real program in browser mode for one test file, with a fresh data
// directory, and stops it again.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { holdPortSlot } from './port-range-lock.mjs';
import { endProcess, exitOf } from './process.mjs';

const testDir = dirname(fileURLToPath(import.meta.url));

/** The program under test: $WEXO_SHELL, or the build tree's wexo-shell. */
export const shellPath = process.env.WEXO_SHELL
  ? resolve(process.env.WEXO_SHELL)
  : resolve(testDir, '../../build/wexo-shell');

const READY_LINE = /^Wexo is running at (http:\/\/127\.0\.0\.1:(\d+)\/)\?token=(\S+)$/;
const START_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 5_000;

/**
 * Starts `wexo-shell --headless` and the extra command-line `args` (such as
 * "--cloud URL") with a temporary HOME (USERPROFILE unset), after
 * `prepare(home)` has filled it and answered environment additions, and
 * waits for its address line. For each of `portRanges` (the fixed callback
 * ranges of port-range-lock.mjs that the tests make it bind a port of) a
 * slot is held from before the start until it has ended. Resolves with
 * { url, origin, token, home, output(), stop() }:
 * url is the printed address with its token, origin the page's origin without
 * a trailing "/", output() what the program printed so far, stop() ends the
 * program and removes the temporary HOME.
 */
export async function startWexo({ prepare = async () => ({}), args = [], portRanges = [] } = {}) {
  const slots = [];
  const releaseSlots = () => slots.splice(0).forEach((release) => release());
  let home;
  let env;
  try {
    for (const range of portRanges) slots.push(await holdPortSlot(range));
    home = await mkdtemp(join(tmpdir(), 'wexo-browser-home-'));
    // `prepare(home)` runs before the start and may answer environment additions.
    env = { ...process.env, ...(await prepare(home)), HOME: home };
    delete env.USERPROFILE;
  } catch (err) {
    releaseSlots();
    throw err;
  }

  const child = spawn(shellPath, ['--headless', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => (output += text));
  child.stdout.setEncoding('utf8');

  const exited = exitOf(child);

  const stop = async () => {
    await endProcess(child, exited, STOP_TIMEOUT_MS);
    releaseSlots();
    await rm(home, { recursive: true, force: true });
  };

  try {
    const match = await new Promise((resolveLine, rejectLine) => {
      let pending = '';
      const timer = setTimeout(
        () => rejectLine(new Error(`${shellPath} printed no address within ${START_TIMEOUT_MS} ms:\n${output}`)),
        START_TIMEOUT_MS,
      );
      child.once('error', (err) => {
        clearTimeout(timer);
        rejectLine(new Error(`cannot start ${shellPath}: ${err.message}`));
      });
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        rejectLine(new Error(`${shellPath} ended (code ${code}, signal ${signal}) before its address line:\n${output}`));
      });
      child.stdout.on('data', (text) => {
        output += text;
        pending += text;
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines) {
          const found = line.trim().match(READY_LINE);
          if (found) {
            clearTimeout(timer);
            resolveLine(found);
          }
        }
      });
    });
    const [, base, , token] = match;
    return { url: `${base}?token=${token}`, origin: base.slice(0, -1), token, home, output: () => output, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}
