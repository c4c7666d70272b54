// The finance kit's gallery: a test-only page of the shared kit components with
// fixed sample data, built from web/gallery by the Angular CLI into a
// temporary folder and served from 127.0.0.1 by the test itself.
import { spawn } from 'node:child_process';
import { createReadStream } from 'node:fs';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { exitOf } from './process.mjs';

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../web');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

/** Builds the gallery into a fresh temporary folder; resolves with that folder's browser files. */
async function buildGallery(outDir) {
  const child = spawn('npx', ['ng', 'build', 'gallery', `--output-path=${outDir}`], {
    cwd: webDir,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, NG_CLI_ANALYTICS: 'false' },
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const { code } = await exitOf(child);
  if (code !== 0) throw new Error(`the gallery did not build (exit ${code}):\n${output}`);
  return join(outDir, 'browser');
}

/** Serves the files under `root` on 127.0.0.1; "/" is the gallery's index. */
function serve(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    const found = file.startsWith(root + sep) && (await stat(file).catch(() => null))?.isFile();
    if (req.method !== 'GET' || !found) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolveServer, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolveServer(server));
  });
}

/**
 * Builds and serves the gallery. Resolves with { origin, stop() }; stop
 * closes the server and removes the build.
 */
export async function startGallery() {
  const outDir = await mkdtemp(join(tmpdir(), 'wexo-gallery-'));
  try {
    const server = await serve(await buildGallery(outDir));
    return {
      origin: `http://127.0.0.1:${server.address().port}`,
      async stop() {
        server.closeAllConnections();
        await new Promise((done) => server.close(done));
        await rm(outDir, { recursive: true, force: true });
      },
    };
  } catch (err) {
    await rm(outDir, { recursive: true, force: true });
    throw err;
  }
}
