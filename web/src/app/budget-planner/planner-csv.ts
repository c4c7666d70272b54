import { csvField } from '../transactions/page/transactions-csv';
import { PlannerSection, plannerTotals, sectionTotals } from './planner-month';

const HEADER = ['Section', 'Category', 'Budget', 'Actual', 'Remaining', 'Suggested (3-mo median)'];

const fixed2 = (value: number) => value.toFixed(2);

/**
 * The shown month as CSV: one line per row and a total per section, an empty
 * line, then the summary. Fields holding a quote, comma or line break are
 * quoted; lines end in CR LF.
 */
export function plannerCsv(sections: readonly PlannerSection[]): string {
  const lines: string[][] = [HEADER];
  for (const section of sections) {
    for (const row of section.categories) {
      lines.push([section.label, row.name, fixed2(row.budget), fixed2(row.actual), fixed2(row.budget - row.actual), fixed2(row.suggested)]);
    }
    const totals = sectionTotals(section);
    lines.push([section.label, `${section.label} Total`, fixed2(totals.budget), fixed2(totals.actual), fixed2(totals.remaining), '']);
  }
  const t = plannerTotals(sections);
  lines.push(
    [],
    ['Summary', 'Income (actual)', '', fixed2(t.incomeActual), '', ''],
    ['Summary', 'Expenses (budget)', fixed2(t.expenseBudget), '', '', ''],
    ['Summary', 'Expenses (actual)', '', fixed2(t.expenseActual), '', ''],
    ['Summary', 'Left to Spend', '', '', fixed2(t.leftToSpend), ''],
    ['Summary', 'Net (Income \u2212 Expenses)', '', '', fixed2(t.net), ''],
  );
  return lines.map((cells) => cells.map(csvField).join(',')).join('\r\n');
}

export function plannerCsvFileName(month: string): string {
  return `wexo-budget-${month}.csv`;
}
