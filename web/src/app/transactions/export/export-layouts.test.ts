import { EXPORT_LAYOUTS, csvPreview, exportFileName } from './export-layouts';

/** `count` lines "l1" … joined by line feeds. */
function lines(count: number): string {
  return Array.from({ length: count }, (_, i) => `l${i + 1}`).join('\n');
}

describe('CSV export layouts', () => {
  it('offers the five layouts in order', () => {
    expect(EXPORT_LAYOUTS.map((l) => [l.value, l.title])).toEqual([
      ['transactions', 'Transactions'],
      ['monthly_summary', 'Monthly Summary'],
      ['budget_vs_actual', 'Budget vs Actual'],
      ['bills_calendar', 'Bills Calendar'],
      ['networth_timeline', 'Net Worth'],
    ]);
  });

  const previews = [
    { name: '25 lines', text: lines(25), expected: `${lines(20)}\n... (5 more lines)` },
    { name: 'exactly 20 lines', text: lines(20), expected: lines(20) },
    { name: 'a header alone', text: 'month,income,spending,net\n', expected: 'month,income,spending,net\n' },
    // The text's final line feed leaves an empty last piece, which counts as a line.
    { name: '20 lines ending in a line feed', text: lines(20) + '\n', expected: `${lines(20)}\n... (1 more lines)` },
    { name: 'empty', text: '', expected: '' },
  ];
  for (const c of previews) {
    it(`previews the first 20 lines: ${c.name}`, () => {
      expect(csvPreview(c.text)).toBe(c.expected);
    });
  }

  it('names the saved file after the layout', () => {
    expect(exportFileName('networth_timeline')).toBe('wexo-networth_timeline-export.csv');
    expect(exportFileName('monthly_summary')).toBe('wexo-monthly_summary-export.csv');
    expect(exportFileName(undefined)).toBe('wexo-transactions-export.csv');
  });
});
