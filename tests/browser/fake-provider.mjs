// A fake language-model provider for the browser tests: a small HTTPS server
// on 127.0.0.1 that speaks the OpenAI-compatible chat-completions protocol,
// with its own certificate authority (made with the openssl tool) that the
// program is told to trust. It records every request it answers.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** A CA and a server certificate for 127.0.0.1 signed by it, in a new folder. */
async function makeCertificates(dir) {
  const ca = { key: join(dir, 'ca.key'), cert: join(dir, 'ca.pem') };
  const server = { key: join(dir, 'server.key'), csr: join(dir, 'server.csr'), cert: join(dir, 'server.pem') };
  const ext = join(dir, 'server.ext');
  await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Wexo test CA',
    '-keyout', ca.key, '-out', ca.cert]);
  await run('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', server.key, '-out', server.csr]);
  await writeFile(ext, 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n');
  await run('openssl', ['x509', '-req', '-in', server.csr, '-CA', ca.cert, '-CAkey', ca.key, '-CAcreateserial', '-days', '2',
    '-extfile', ext, '-out', server.cert]);
  return { caFile: ca.cert, key: await readFile(server.key), cert: await readFile(server.cert) };
}

/**
 * Starts the provider. `acceptedKey` is the one API key it takes; any other
 * key is answered 401 with an OpenAI-style error. Chat completions answer
 * `reply` as the assistant's message. Resolves with
 * { origin, caFile, requests, stop() }: requests lists
 * { path, authorization, body } of every request.
 */
export async function startFakeProvider({ acceptedKey, reply = 'Hi there' }) {
  const dir = await mkdtemp(join(tmpdir(), 'wexo-fake-provider-'));
  const { caFile, key, cert } = await makeCertificates(dir);
  const requests = [];
  const server = createServer({ key, cert }, (request, response) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      let parsed = null;
      try {
        parsed = JSON.parse(body);
      } catch {
        // Recorded as null: the test decides whether that is a fault.
      }
      requests.push({ path: request.url, authorization: request.headers.authorization ?? '', body: parsed });
      const send = (status, value) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(value));
      };
      if (request.method !== 'POST' || request.url !== '/v1/chat/completions') {
        send(404, { error: { message: `no route ${request.method} ${request.url}` } });
      } else if (request.headers.authorization !== `Bearer ${acceptedKey}`) {
        send(401, { error: { message: 'Incorrect API key provided.' } });
      } else {
        send(200, {
          id: 'chatcmpl-test',
          object: 'chat.completion',
          model: parsed?.model ?? '',
          choices: [{ index: 0, message: { role: 'assistant', content: reply }, finish_reason: 'stop' }],
        });
      }
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    origin: `https://127.0.0.1:${port}`,
    caFile,
    requests,
    async stop() {
      await new Promise((resolve) => server.close(resolve));
      await rm(dir, { recursive: true, force: true });
    },
  };
}
