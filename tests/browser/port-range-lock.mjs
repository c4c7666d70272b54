// A slot of one of the program's fixed callback port ranges, held for as long
// as a test's Wexo may keep a port of it bound. The slots are the C++ tests'
// (tests/support/port_range_lock.h): a range of N ports has N files in /tmp,
// each locked with flock(2), so that the test runs of the machine together
// never need more ports than the range has, and a test that fills the range
// has it to itself. util-linux's flock locks a descriptor of this process;
// the lock then lasts until the descriptor is closed or the process ends.
import { spawn } from 'node:child_process';
import { closeSync, constants, openSync } from 'node:fs';

import { exitOf } from './process.mjs';

/** The bank link's callback ports. */
export const BANK_LINK_PORTS = [17360, 17369];
/** The browser sign-in's callback ports. */
export const SIGN_IN_PORTS = [17343, 17352];

function openSlot(first, last, slot) {
  const path = `/tmp/wexo-test-ports-${first}-${last}-${slot}.lock`;
  // Opened before it is created: a sticky /tmp refuses O_CREAT on another user's file.
  try {
    return openSync(path, constants.O_RDONLY);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    return openSync(path, constants.O_RDONLY | constants.O_CREAT, 0o644);
  }
}

const SLOT_POLL_MS = 200;

/** Locks `fd` exclusively if no one else holds it; resolves with whether it did. */
async function lockSlot(fd) {
  const child = spawn('flock', ['--nonblock', '--exclusive', '3'], {
    stdio: ['ignore', 'ignore', 'inherit', fd],
  });
  const failed = new Promise((_, reject) => child.once('error', (err) => reject(new Error(`cannot run flock: ${err.message}`))));
  const { code } = await Promise.race([exitOf(child), failed]);
  // flock answers 1 when another holds the lock, other codes when it failed.
  if (code !== 0 && code !== 1) throw new Error(`flock failed with status ${code}`);
  return code === 0;
}

/**
 * Holds one slot of `[first, last]`, looking for a free one every
 * SLOT_POLL_MS while none is. Resolves with release(), which lets it go.
 */
export async function holdPortSlot([first, last]) {
  const slots = [];
  for (let slot = 0; first + slot <= last; slot++) slots.push(openSlot(first, last, slot));
  let held;
  for (let round = 0; held === undefined; round++) {
    if (round === 1) process.stderr.write(`waiting for other processes' tests on ports ${first}-${last}\n`);
    if (round > 0) await new Promise((resolve) => setTimeout(resolve, SLOT_POLL_MS));
    for (const fd of slots) {
      if (await lockSlot(fd)) {
        held = fd;
        break;
      }
    }
  }
  for (const fd of slots) if (fd !== held) closeSync(fd);
  let released = false;
  return () => {
    if (!released) closeSync(held);
    released = true;
  };
}
