// The CSV import and export through the running program: the sample
// household file uploaded the way the page's file picker sends it, taken
// through preview, mapping, validation and commit into the store; a second
// import of it finds only duplicates; and every export layout answers its
// header and rows.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { previewAndMap, uploadSample } from './sample-ledger.mjs';
import { answer, wexoSuite } from './suite.mjs';

describe('CSV import and export in a browser', () => {
  const suite = wexoSuite();

  it('imports the sample once, finds it all again the second time, and exports every layout', async () => {
    const { page } = await suite.open();
    await page.waitForFunction(() => window.__wexoBridge !== undefined);
    const uploaded = await uploadSample(page);

    const first = await previewAndMap(page, uploaded);
    assert.ok(first.rows > 1000, `the sample holds ${first.rows} rows`);
    const validated = await answer(page, 'transactions_import_validate', { job_id: first.jobId });
    assert.deepEqual(
      [validated.valid_count, validated.duplicate_count, validated.error_count],
      [first.rows, 0, 0],
    );
    const committed = await answer(page, 'transactions_import_commit', { job_id: first.jobId, options_json: {} });
    assert.equal(committed.committed_count, first.rows);
    assert.equal(committed.skipped_count, 0);

    const second = await previewAndMap(page, uploaded);
    const again = await answer(page, 'transactions_import_validate', { job_id: second.jobId });
    assert.deepEqual([again.valid_count, again.duplicate_count, again.error_count], [0, second.rows, 0]);
    const skipped = await answer(page, 'transactions_import_commit', { job_id: second.jobId, options_json: {} });
    assert.equal(skipped.committed_count, 0);
    assert.equal(skipped.skipped_count, second.rows);

    const headers = {
      transactions:
        'export_version,id,date,description,counterparty,amount,category,subcategory,account_id,tx_type,status,excluded,merchant_override,tags,note,has_splits',
      bills_calendar: 'event_id,title,due_date,expected_amount,status,confidence',
      monthly_summary: 'month,income,spending,net',
      budget_vs_actual: 'month,category,budgeted,spent,remaining,rollover_mode',
      networth_timeline: 'date,total_assets,total_liabilities,net_worth',
    };
    const exportOf = (exportType) => answer(page, 'transactions_export_csv', { scope_json: { export_type: exportType } });
    // The bills calendar follows a commit on a task of its own, after the commit's answer.
    for (let tries = 0; tries < 50 && (await exportOf('bills_calendar')).row_count === 0; tries += 1) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const counts = {};
    for (const [exportType, header] of Object.entries(headers)) {
      const exported = await exportOf(exportType);
      const lines = exported.csv_data.split('\n');
      assert.equal(lines[0], header, exportType);
      assert.equal(lines.at(-1), '', `${exportType} ends its last line`);
      counts[exportType] = exported.row_count;
    }
    assert.equal(counts.transactions, Math.min(first.rows, 10000));
    assert.equal(counts.monthly_summary, 18, 'eighteen months of the household');
    // No budgets are set up yet in this store: that layout is the header alone. The sample's recurring
    // charges are bills of the calendar, as a bank's would be.
    assert.ok(counts.bills_calendar > 0, 'the recurring charges of the sample are bills');
    assert.equal(counts.budget_vs_actual, 0);
    assert.ok(counts.networth_timeline >= 1);
  });
});
