// The fake bank for the browser tests: a process of its own with mutual TLS,
// one enrollment with one account ("acc_browser" at "Browser Bank") and three
// transactions ("br-0", "br-1", "br-2"), and a stub of the provider's connect
// script served here. `linkBank` walks a page through the whole link.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after } from 'node:test';

import { installOpenerStub, nextOpened } from './opener-stub.mjs';
import { BANK_LINK_PORTS } from './port-range-lock.mjs';
import { bridgeInvoke } from './suite.mjs';
import { shellPath } from './wexo.mjs';

const fakeBankPath = process.env.WEXO_FAKE_BANK ?? join(dirname(shellPath), 'tests', 'fake_bank_tool');

// The provider's widget as far as the connect page uses it: setup, onInit,
// open, and a success event with a token and an enrollment.
const STUB_CONNECT_SCRIPT = `
window.TellerConnect = {
  setup: function (options) {
    var widget = {
      open: function () {
        options.onSuccess({ accessToken: 'tok_browser', enrollment: { id: 'enr_browser' } });
      }
    };
    setTimeout(function () { options.onInit(); }, 0);
    return widget;
  }
};
`;

function serveStubScript() {
  const server = createServer((request, response) => {
    if (request.url === '/connect/connect.js') {
      response.writeHead(200, { 'Content-Type': 'text/javascript' });
      response.end(STUB_CONNECT_SCRIPT);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function startFakeBankProcess(home, scriptOrigin) {
  const child = spawn(fakeBankPath, [scriptOrigin], { env: { ...process.env, HOME: home }, stdio: ['pipe', 'pipe', 'inherit'] });
  const firstLine = new Promise((resolve, reject) => {
    child.once('error', reject);
    createInterface({ input: child.stdout }).once('line', (line) => resolve(JSON.parse(line)));
  });
  return firstLine.then((info) => ({ ...info, stop: () => child.stdin.end() }));
}

/**
 * Call inside a describe block, before wexoSuite. Gives { prepare, state,
 * portRanges }: pass prepare and portRanges to wexoSuite (prepare starts the
 * bank and the script server in Wexo's HOME and puts the opener stub on its
 * PATH; portRanges holds a slot of the bank link's ports); state holds the
 * bank, the certificate zip's bytes and the opener stub once it has run.
 * Both servers stop after the suite.
 */
export function fakeBankForSuite() {
  const state = { stub: undefined, bank: undefined, zip: undefined, opener: undefined };
  const prepare = async (home) => {
    state.stub = await serveStubScript();
    state.bank = await startFakeBankProcess(home, `http://127.0.0.1:${state.stub.address().port}`);
    state.zip = await readFile(state.bank.zip);
    state.opener = await installOpenerStub(home);
    return state.opener.env;
  };
  after(() => {
    state.bank?.stop();
    state.stub?.close();
  });
  // A link binds a port of the bank link's range until Wexo ends.
  return { prepare, state, portRanges: [BANK_LINK_PORTS] };
}

/**
 * Links the fake bank from `page` the way a person does: the certificate zip
 * through the file picker's upload, the credentials saved, the connect page
 * opened (in a second page of `browser`) and its success reported. Resolves
 * with the "teller_enrollment_complete" payloads the page heard.
 */
export async function linkBank(browser, page, state) {
  await page.waitForFunction(() => window.__wexoBridge !== undefined);

  const zipPath = await page.evaluate(async (bytes) => {
    const reply = await fetch('/__ipc/upload', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': 'teller.zip' },
      body: new Uint8Array(bytes),
    });
    return (await reply.json()).path;
  }, [...state.zip]);
  const saved = await bridgeInvoke(page, 'teller_save_credentials', { app_id: 'app_browser_1', zip_path: zipPath });
  assert.deepEqual(saved, { resolved: { status: 'ok' } });

  await page.evaluate(() => {
    window.__bankEvents = [];
    return window.__wexoBridge.listen('teller_enrollment_complete', (payload) => window.__bankEvents.push(payload));
  });
  const started = await bridgeInvoke(page, 'teller_start_connect');
  assert.deepEqual(started, { resolved: { status: 'connecting' } });

  const opened = await nextOpened(state.opener, 5_000);
  assert.match(opened, /^http:\/\/127\.0\.0\.1:1736\d\/teller\/start$/);

  const connect = await browser.newPage();
  try {
    await connect.goto(opened);
    await connect.waitForURL(/\/teller\/callback\?done=1$/, { timeout: 15_000 });
    assert.equal(await connect.locator('h1').textContent(), 'Bank Connected');
  } finally {
    await connect.close();
  }

  await page.waitForFunction(() => window.__bankEvents.length > 0, null, { timeout: 20_000 });
  return page.evaluate(() => window.__bankEvents);
}
