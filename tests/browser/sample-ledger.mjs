// The household sample of samples/ taken into a running program through the
// bridge, the way the import screen does it: uploaded as the page's file
// picker sends it, then previewed, mapped with the detected columns,
// validated and committed.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { answer } from './suite.mjs';

const samplesDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'samples');
export const samplePath = join(samplesDir, 'household-18-months.csv');

/** The local calendar day `days` after today, "YYYY-MM-DD". */
export function localDay(days = 0) {
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
  return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
}

/**
 * Writes the household sample of the 18 months that end yesterday with the
 * generator beside the kept sample, into a new temporary folder, as
 * "household-18-months.csv"; resolves with its path.
 */
export async function writeRecentSample() {
  const out = join(await mkdtemp(join(tmpdir(), 'wexo-sample-')), 'household-18-months.csv');
  await promisify(execFile)('python3', [join(samplesDir, 'make_household_sample.py'), '--end', localDay(-1), out]);
  return out;
}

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

/** Preview and mapping with the detected columns; resolves with the job id and the mapped row count. */
export async function previewAndMap(page, filePath) {
  const preview = await answer(page, 'transactions_import_preview', { file_path: filePath, source_type: 'mint' });
  assert.equal(preview.headers[0], 'Date');
  assert.equal(preview.sample_rows.length, 10);
  const mapped = await answer(page, 'transactions_import_map', {
    job_id: preview.job_id,
    mapping_json: preview.detected_columns,
  });
  assert.equal(mapped.error_count, 0, 'every sample date reads');
  assert.equal(mapped.mapped_count, preview.row_count);
  return { jobId: preview.job_id, rows: preview.row_count };
}

/** Imports every row of the sample into the store; resolves with the row count. */
export async function importSample(page) {
  await page.waitForFunction(() => window.__wexoBridge !== undefined);
  const { jobId, rows } = await previewAndMap(page, await uploadSample(page));
  const validated = await answer(page, 'transactions_import_validate', { job_id: jobId });
  assert.deepEqual([validated.valid_count, validated.duplicate_count, validated.error_count], [rows, 0, 0]);
  const committed = await answer(page, 'transactions_import_commit', { job_id: jobId, options_json: {} });
  assert.equal(committed.committed_count, rows);
  return rows;
}
