// Dialogs in a browser: the page picks files itself and uploads them to the
// host, which answers their paths; only such paths can then be read.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';

import { bridgeInvoke, wexoSuite } from './suite.mjs';


describe('dialogs in a browser', () => {
  const suite = wexoSuite({ checkPolicy: false });

  it('opens a file through the page picker and reads it back through the host', async () => {
    const opened = await suite.open();
    const { page } = opened;
    await page.waitForFunction(() => window.__wexoBridge !== undefined);

    const chooser = page.waitForEvent('filechooser');
    const picked = bridgeInvoke(page, 'plugin:dialog|open', {
      options: { title: 'Import', multiple: false, filters: [{ name: 'CSV', extensions: ['csv'] }] },
    });
    await (await chooser).setFiles({ name: 'my statement.csv', mimeType: 'text/csv', buffer: Buffer.from('date,amount\n2026-01-02,-5.00\n') });
    const { resolved: filePath } = await picked;
    assert.equal(typeof filePath, 'string');
    assert.equal(path.basename(filePath), 'my statement.csv');

    const read = await bridgeInvoke(page, 'plugin:fs|read_file', { path: filePath });
    assert.equal(Buffer.from(read.resolved).toString('utf8'), 'date,amount\n2026-01-02,-5.00\n');

    const refused = await bridgeInvoke(page, 'plugin:fs|read_file', { path: path.join(suite.wexo.home, '.wexo', 'vault.enc') });
    assert.match(refused.rejected, /not allowed: only files chosen in an open dialog can be read/);
  });

  it('answers a save with a fresh path in the downloads folder', async () => {
    const opened = await suite.open();
    const { page } = opened;
    await page.waitForFunction(() => window.__wexoBridge !== undefined);
    const saved = await bridgeInvoke(page, 'plugin:dialog|save', { options: { defaultPath: 'transactions.csv' } });
    assert.equal(saved.resolved, path.join(suite.wexo.home, 'Downloads', 'transactions.csv'));
  });

  it('shows a message in the page', async () => {
    const opened = await suite.open();
    const { page } = opened;
    await page.waitForFunction(() => window.__wexoBridge !== undefined);
    const shown = new Promise((resolve) => page.once('dialog', async (dialog) => {
      resolve(dialog.message());
      await dialog.accept();
    }));
    const answer = await bridgeInvoke(page, 'plugin:dialog|message', { message: 'Export finished' });
    assert.equal(await shown, 'Export finished');
    assert.equal(answer.resolved, 'Ok');
  });
});
