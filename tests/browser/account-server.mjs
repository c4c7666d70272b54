// Wexo's own account server for one test file: started on a free port with a
// temporary data folder, its verification codes read from its standard
// error, stopped again.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

import { endProcess, exitOf } from './process.mjs';
import { shellPath } from './wexo.mjs';

/** The server under test: $WEXO_ACCOUNT_SERVER, or the one beside the shell in the build tree. */
export const accountServerPath = process.env.WEXO_ACCOUNT_SERVER
  ? resolve(process.env.WEXO_ACCOUNT_SERVER)
  : join(dirname(shellPath), 'wexo-account-server');

const LISTENING_LINE = /^Wexo account server listening on (https?:\/\/127\.0\.0\.1:\d+)$/;
const CODE_LINE = /^code for (\S+): (\S+)$/;
const START_TIMEOUT_MS = 20_000;
const CODE_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 5_000;

/**
 * Starts `wexo-account-server --port 0 --data <tmp>` and waits for its
 * "listening on" line. Resolves with { url, nextCode(email), output(), stop() }:
 * url is the server's address; nextCode(email) resolves with the first code
 * printed for that address that no earlier call took (waiting for it when
 * none is there yet); output() is what the server printed; stop() ends the
 * server and removes its data folder.
 */
export async function startAccountServer() {
  const dataDir = await mkdtemp(join(tmpdir(), 'wexo-account-server-'));
  const child = spawn(accountServerPath, ['--port', '0', '--data', dataDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const codes = new Map(); // email → codes not yet taken, oldest first
  const waiters = new Map(); // email → resolvers waiting for a code, oldest first

  createInterface({ input: child.stderr }).on('line', (line) => {
    output += line + '\n';
    const found = line.match(CODE_LINE);
    if (!found) return;
    const [, email, code] = found;
    const waiting = waiters.get(email);
    if (waiting?.length) waiting.shift()(code);
    else codes.set(email, [...(codes.get(email) ?? []), code]);
  });

  const exited = exitOf(child);

  const stop = async () => {
    await endProcess(child, exited, STOP_TIMEOUT_MS);
    await rm(dataDir, { recursive: true, force: true });
  };

  const nextCode = (email) => {
    const held = codes.get(email);
    if (held?.length) return Promise.resolve(held.shift());
    return new Promise((resolveCode, rejectCode) => {
      const timer = setTimeout(() => {
        const list = waiters.get(email) ?? [];
        waiters.set(email, list.filter((w) => w !== take));
        rejectCode(new Error(`the account server printed no code for ${email} within ${CODE_TIMEOUT_MS} ms:\n${output}`));
      }, CODE_TIMEOUT_MS);
      const take = (code) => {
        clearTimeout(timer);
        resolveCode(code);
      };
      waiters.set(email, [...(waiters.get(email) ?? []), take]);
    });
  };

  try {
    const url = await new Promise((resolveUrl, rejectUrl) => {
      const timer = setTimeout(
        () => rejectUrl(new Error(`${accountServerPath} printed no address within ${START_TIMEOUT_MS} ms:\n${output}`)),
        START_TIMEOUT_MS,
      );
      child.once('error', (err) => {
        clearTimeout(timer);
        rejectUrl(new Error(`cannot start ${accountServerPath}: ${err.message}`));
      });
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        rejectUrl(new Error(`${accountServerPath} ended (code ${code}, signal ${signal}) before listening:\n${output}`));
      });
      createInterface({ input: child.stdout }).on('line', (line) => {
        const found = line.trim().match(LISTENING_LINE);
        if (found) {
          clearTimeout(timer);
          resolveUrl(found[1]);
        }
      });
    });
    return { url, nextCode, output: () => output, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}
