// The household sample of samples/: eighteen months of one household's
// transactions as a bank's CSV export, uploaded and imported the way the
// page does it.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { answer } from './suite.mjs';

export const samplePath = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'samples', 'household-18-months.csv');

/** Uploads the sample as the file picker does; resolves with the kept file's path. */
export async function uploadSample(page) {
  const bytes = await readFile(samplePath);
  return page.evaluate(async (content) => {
    const reply = await fetch('/__ipc/upload', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': 'household-18-months.csv' },
      body: new Uint8Array(content),
    });
    return (await reply.json()).path;
  }, [...bytes]);
}

/** Uploads the sample and imports every row through the bridge. */
export async function importSample(page) {
  const filePath = await uploadSample(page);
  const preview = await answer(page, 'transactions_import_preview', { file_path: filePath, source_type: 'mint' });
  await answer(page, 'transactions_import_map', { job_id: preview.job_id, mapping_json: preview.detected_columns });
  const committed = await answer(page, 'transactions_import_commit', { job_id: preview.job_id, options_json: {} });
  assert.equal(committed.committed_count, preview.row_count);
}
