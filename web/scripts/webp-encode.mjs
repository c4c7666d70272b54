// Encodes pictures as lossless WebP with Debian's cwebp (package "webp"):
// each picture is written as a binary PPM into a temporary folder, and as
// many cwebp processes run at once as the machine has cores for us.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';

const CWEBP = 'cwebp';
const CWEBP_ARGS = ['-lossless', '-quiet'];

/** A binary PPM ("P6") of `width` × `height` pixels, `rgb` holding three bytes per pixel, row by row. */
export function ppm(width, height, rgb) {
  if (rgb.length !== width * height * 3) {
    throw new Error(`a ${width} × ${height} picture needs ${width * height * 3} bytes of RGB, not ${rgb.length}`);
  }
  return Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1'), rgb]);
}

/**
 * The WebP files of `pictures` ({name, width, height, rgb}), in their order.
 * Rejects, naming the picture, when cwebp is missing or fails on one; no
 * further pictures are started then. The temporary folder is always removed.
 */
export async function encodeWebp(pictures, { concurrency = availableParallelism() } = {}) {
  const folder = await mkdtemp(join(tmpdir(), 'wexo-webp-'));
  try {
    const results = new Array(pictures.length);
    let next = 0;
    let failed = false;
    const worker = async () => {
      while (!failed && next < pictures.length) {
        const index = next++;
        try {
          results[index] = await encodeOne(folder, index, pictures[index]);
        } catch (err) {
          failed = true;
          throw err;
        }
      }
    };
    const workers = Array.from({ length: Math.max(1, Math.min(concurrency, pictures.length)) }, worker);
    // Wait for every running cwebp before the folder goes, then report the first failure.
    const settled = await Promise.allSettled(workers);
    const failure = settled.find((s) => s.status === 'rejected');
    if (failure) throw failure.reason;
    return results;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

async function encodeOne(folder, index, { name, width, height, rgb }) {
  const input = join(folder, `${index}.ppm`);
  const output = join(folder, `${index}.webp`);
  await writeFile(input, ppm(width, height, rgb));
  await runCwebp([...CWEBP_ARGS, input, '-o', output], name);
  return readFile(output);
}

function runCwebp(args, name) {
  return new Promise((resolve, reject) => {
    const child = spawn(CWEBP, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', (err) => {
      const why = err.code === 'ENOENT' ? 'cwebp is not installed (Debian package "webp")' : err.message;
      reject(new Error(`cannot encode ${name}: ${why}`));
    });
    child.on('close', (code, signal) => {
      if (code === 0) return resolve();
      const status = signal ? `was stopped by ${signal}` : `exited with status ${code}`;
      const detail = stderr.trim() === '' ? '' : `: ${stderr.trim()}`;
      reject(new Error(`cannot encode ${name}: cwebp ${status}${detail}`));
    });
  });
}
