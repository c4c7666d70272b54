// A stand-in for the desktop's opener (xdg-open) that only writes down the
// addresses Wexo asks it to open, so that a test can open them itself.
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

/**
 * Puts the stub in `home`/bin. Resolves with { env, opened() }: env, the
 * environment addition that puts it first on the PATH; opened(), the
 * addresses it was given so far, oldest first.
 */
export async function installOpenerStub(home) {
  const bin = join(home, 'bin');
  await mkdir(bin, { recursive: true });
  const file = join(home, 'opened.txt');
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${file}"\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  const opened = async () =>
    (await readFile(file, 'utf8').catch(() => ''))
      .split('\n')
      .map((line) => line.trim())
      .filter(Boolean);
  return { env: { PATH: `${bin}:${process.env.PATH}` }, opened };
}

/** Waits up to `timeoutMs` for the stub to be given an address; resolves with the newest. */
export async function nextOpened(stub, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const addresses = await stub.opened();
    if (addresses.length) return addresses.at(-1);
    if (Date.now() > deadline) throw new Error(`nothing was opened within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
