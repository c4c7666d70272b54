// The page's bridge to the host, in the real program: its connection, its
// commands and its events.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { bridgeInvoke, wexoSuite } from './suite.mjs';

/** Posts one command to the host's invoke address from the page; gives the status and the parsed body. */
function postInvoke(page, cmd, args = {}) {
  return page.evaluate(
    async ([cmd, args]) => {
      const response = await fetch('/__ipc/invoke', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ cmd, args }),
      });
      return { status: response.status, type: response.headers.get('Content-Type'), body: await response.json() };
    },
    [cmd, args],
  );
}


describe('native bridge', () => {
  const suite = wexoSuite({ checkPolicy: true });

  it('reaches "connected" through the health probe on the page origin', async () => {
    const opened = await suite.open();
    await opened.page.waitForFunction(() => window.__wexoBridge?.status() === 'connected');
    assert.ok(opened.requests.includes(`${suite.wexo.origin}/api/health`), 'the probe asked the page origin');
  });

  it('answers plugin:app|version with "1.3.0", on the wire and through the bridge', async () => {
    const opened = await suite.open();
    const { page } = opened;

    const wire = await postInvoke(page, 'plugin:app|version');
    assert.equal(wire.status, 200);
    assert.match(wire.type, /^application\/json/);
    assert.equal(wire.body, '1.3.0');

    assert.deepEqual(await bridgeInvoke(page, 'plugin:app|version'), { resolved: '1.3.0' });
  });

  it('titles the window with the version at start', async () => {
    const context = await suite.browser.newContext();
    try {
      const page = await context.newPage();
      const titled = page.waitForRequest(
        (request) => request.url().endsWith('/__ipc/invoke') && request.postDataJSON()?.cmd === 'plugin:window|set_title',
      );
      await page.goto(suite.wexo.url);
      const request = await titled;
      assert.deepEqual(request.postDataJSON().args, { value: 'Wexo v1.3.0' });
      const response = await request.response();
      assert.equal(response.status(), 200);
    } finally {
      await context.close();
    }
  });

  it('rejects a refused plugin command with the host\'s bare text', async () => {
    const opened = await suite.open();
    const { page } = opened;

    const wire = await postInvoke(page, 'plugin:window|maximize');
    assert.equal(wire.status, 400);
    assert.equal(wire.body, 'Command plugin:window|maximize not allowed by ACL');

    assert.deepEqual(await bridgeInvoke(page, 'plugin:window|maximize'), {
      rejected: 'Command plugin:window|maximize not allowed by ACL',
      kind: 'string',
    });
  });

  it('rejects a command that no handler answers with "Command … not found"', async () => {
    const opened = await suite.open();
    assert.deepEqual(await bridgeInvoke(opened.page, 'no_such_command'), {
      rejected: 'Command no_such_command not found',
      kind: 'string',
    });
  });

  it('delivers an emitted native event to a listen callback, and no more after unlisten', async () => {
    const opened = await suite.open();
    const { page } = opened;

    const received = await page.evaluate(async () => {
      const bridge = window.__wexoBridge;
      const got = [];
      let first;
      const arrived = new Promise((resolve) => (first = resolve));
      const stop = await bridge.listen('wexo-test-event', (payload) => {
        got.push(payload);
        first();
      });
      await bridge.invoke('plugin:event|emit', { event: 'wexo-test-event', payload: { amount: 12.5, note: 'rent' } });
      await Promise.race([arrived, new Promise((resolve) => setTimeout(resolve, 5_000))]);
      const beforeUnlisten = [...got];

      stop();
      await new Promise((resolve) => setTimeout(resolve, 300));
      await bridge.invoke('plugin:event|emit', { event: 'wexo-test-event', payload: { amount: 1 } });
      await new Promise((resolve) => setTimeout(resolve, 500));
      return { beforeUnlisten, afterUnlisten: got.slice(beforeUnlisten.length) };
    });

    assert.deepEqual(received.beforeUnlisten, [{ amount: 12.5, note: 'rent' }]);
    assert.deepEqual(received.afterUnlisten, []);
    assert.ok(opened.requests.includes(`${suite.wexo.origin}/__ipc/events`), 'the page opened the event stream');
  });

  it('delivers an event only to the listeners of its name', async () => {
    const opened = await suite.open();
    const received = await opened.page.evaluate(async () => {
      const bridge = window.__wexoBridge;
      const got = { a: [], b: [] };
      await bridge.listen('wexo-test-a', (payload) => got.a.push(payload));
      await bridge.listen('wexo-test-b', (payload) => got.b.push(payload));
      await bridge.invoke('plugin:event|emit', { event: 'wexo-test-b', payload: 'for b' });
      const deadline = Date.now() + 5_000;
      while (got.b.length === 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
      await new Promise((resolve) => setTimeout(resolve, 200));
      return got;
    });
    assert.deepEqual(received, { a: [], b: ['for b'] });
  });
});
