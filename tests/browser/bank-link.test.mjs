// The bank link end to end: the certificate zip uploaded as the page's file
// picker uploads it and imported, teller_start_connect opening the link server's connect page
// (the system opener is a stub that records the address), a stub connect
// script served here that reports success, the callback posted by the
// connect page, and "teller_enrollment_complete" reaching the Wexo page.
// The fake bank runs as a process of its own with mutual TLS.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, describe, it } from 'node:test';

import { installOpenerStub, nextOpened } from './opener-stub.mjs';
import { bridgeInvoke, wexoSuite } from './suite.mjs';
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

function startFakeBank(home, scriptOrigin) {
  const child = spawn(fakeBankPath, [scriptOrigin], { env: { ...process.env, HOME: home }, stdio: ['pipe', 'pipe', 'inherit'] });
  const firstLine = new Promise((resolve, reject) => {
    child.once('error', reject);
    createInterface({ input: child.stdout }).once('line', (line) => resolve(JSON.parse(line)));
  });
  return firstLine.then((info) => ({ ...info, stop: () => child.stdin.end() }));
}

describe('bank link in a browser', () => {
  const state = { stub: undefined, bank: undefined, zip: undefined, opener: undefined };
  const suite = wexoSuite({
    prepare: async (home) => {
      state.stub = await serveStubScript();
      const scriptOrigin = `http://127.0.0.1:${state.stub.address().port}`;
      state.bank = await startFakeBank(home, scriptOrigin);
      state.zip = await readFile(state.bank.zip);
      // The system opener is a stub that records the address it was given.
      state.opener = await installOpenerStub(home);
      return state.opener.env;
    },
  });
  after(() => {
    state.bank?.stop();
    state.stub?.close();
  });

  it('links a bank and tells the page', async () => {
    const { page } = await suite.open();
    await page.waitForFunction(() => window.__wexoBridge !== undefined);

    // The zip goes to the host the way the page's file picker sends a chosen file.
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

    const connect = await suite.browser.newPage();
    try {
      await connect.goto(opened);
      await connect.waitForURL(/\/teller\/callback\?done=1$/, { timeout: 15_000 });
      assert.equal(await connect.locator('h1').textContent(), 'Bank Connected');
    } finally {
      await connect.close();
    }

    await page.waitForFunction(() => window.__bankEvents.length > 0, null, { timeout: 20_000 });
    const events = await page.evaluate(() => window.__bankEvents);
    assert.deepEqual(events, [{ enrollment_id: 'enr_browser', institution_name: 'Browser Bank', success: true }]);

    const listed = await bridgeInvoke(page, 'teller_list_enrollments');
    assert.equal(listed.resolved.enrollments.length, 1);
    assert.equal(listed.resolved.enrollments[0].enrollment_id, 'enr_browser');
    assert.equal(listed.resolved.enrollments[0].accounts[0].id, 'acc_browser');
  });
});
