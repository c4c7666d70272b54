import { SmartAnalysis } from '../core/finance/finance-results';
import {
  explainArgs,
  firstTab,
  privacyLine,
  progressOffset,
  scanDate,
  scanFailureText,
  scanFindings,
  stepIndex,
  yearlyText,
} from './scan-report';

const full: SmartAnalysis = {
  summary: { transaction_count: 812, potential_annual_savings: '$1,234.00' },
  recurring: {
    recurring_charges: [
      { merchant: 'Netflix', cancellable: true },
      { merchant: 'Gym' },
      { merchant: 'Rent', cancellable: false },
    ],
  },
  price_hikes: { count: 1, price_hikes: [{ merchant: 'Spotify', new_amount: '$11.99' }] },
  drip_spending: { drip_charges: [{ merchant: 'Coffee', avg_amount: '$4.50' }, { merchant: 'Snacks' }] },
  fees: { summary: { count: 3 }, fees: [{ description: 'ATM FEE' }, { description: 'OVERDRAFT' }, { description: 'WIRE' }] },
  duplicates: { count: 1, duplicate_groups: [{ functional_group: 'Streaming', services: [] }] },
  suspicious: { cluster_count: 2, count: 7, clusters: [{ id: 'c1' }, { id: 'c2' }], suspicious_transactions: [] },
};

describe('scan report', () => {
  it('counts cancellable subscriptions (missing "cancellable" counts), every list and the issues', () => {
    const f = scanFindings(full);
    expect(f.transactionCount).toBe(812);
    expect(f.potentialSavings).toBe('$1,234.00');
    expect(f.subscriptions.map((r) => r['merchant'])).toEqual(['Netflix', 'Gym']);
    expect(f.counts).toEqual({ subscriptions: 2, price_hikes: 1, drip: 2, fees: 3, duplicates: 1, suspicious: 2 });
    expect(f.issues).toBe(2 + 1 + 2 + 3 + 1 + 2);
  });

  it('takes the suspicious count from cluster_count, else count, else 0', () => {
    expect(scanFindings({ suspicious: { count: 4 } }).counts.suspicious).toBe(4);
    expect(scanFindings({ suspicious: {} }).counts.suspicious).toBe(0);
  });

  it('reads how many groups, flagged charges and fees the analysis left out, and words the line under a list', () => {
    const f = scanFindings({
      suspicious: { cluster_count: 60, more_cluster_count: 10, count: 900, more_count: 850, clusters: [] },
      fees: { summary: { count: 70 }, fees: [], more_count: 20 },
    });
    expect(f.moreClusters).toBe(10);
    expect(f.moreSuspicious).toBe(850);
    expect(f.moreFees).toBe(20);
    expect(f.counts.fees).toBe(70);
    expect(f.counts.suspicious).toBe(60);
    expect(scanFindings({ suspicious: {} }).moreClusters).toBe(0);
  });

  it('reads an analysis with every list empty as no findings', () => {
    const f = scanFindings({ summary: { transaction_count: 3, potential_annual_savings: '$0.00' } });
    expect(f.issues).toBe(0);
    expect(firstTab(f)).toBe('suspicious');
  });

  const tabCases: { name: string; analysis: SmartAnalysis; tab: string }[] = [
    { name: 'subscriptions first', analysis: full, tab: 'subscriptions' },
    { name: 'price hikes without subscriptions', analysis: { ...full, recurring: { recurring_charges: [{ cancellable: false }] } }, tab: 'price_hikes' },
    { name: 'fees when only they have rows', analysis: { fees: full['fees'] }, tab: 'fees' },
    { name: 'suspicious transactions without clusters', analysis: { suspicious: { count: 1, suspicious_transactions: [{ description: 'X' }] } }, tab: 'suspicious' },
  ];
  for (const c of tabCases) {
    it(`opens the first tab with rows: ${c.name}`, () => {
      expect(firstTab(scanFindings(c.analysis))).toBe(c.tab as never);
    });
  }

  it('moves one step every 13 points, at most to the sixth, and draws the circle', () => {
    expect([0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100].map(stepIndex)).toEqual([0, 0, 1, 2, 3, 3, 4, 5, 5, 5, 5]);
    expect(progressOffset(0)).toBe(377);
    expect(progressOffset(50)).toBe(188.5);
    expect(progressOffset(100)).toBe(0);
  });

  const yearlyCases: [unknown, string][] = [
    ['$155.88', '$155.88'],
    ['$2707.47', '$2,707.47'],
    [155.88, '$155.88'],
    ['1200', '$1,200.00'],
    ['USD 99.5', '$99.50'],
    ['', '$0'],
    [undefined, '$0'],
    ['varies', 'varies'],
  ];
  for (const [value, shown] of yearlyCases) {
    it(`shows the yearly cost ${JSON.stringify(value)} as ${shown}`, () => {
      expect(yearlyText(value)).toBe(shown);
    });
  }

  it('shows dates as MM/DD/YYYY or "unknown"', () => {
    expect([scanDate('2026-11-02'), scanDate(''), scanDate('later'), scanDate(undefined)]).toEqual(['11/02/2026', 'unknown', 'unknown', 'unknown']);
  });

  it('explains a finding by its description, else merchant, and its amount, else new or average amount', () => {
    expect(explainArgs({ description: 'ATM FEE 3.00', merchant: 'Bank', amount: '$3.00' })).toEqual({ description: 'ATM FEE 3.00', amount: '$3.00' });
    expect(explainArgs({ merchant: 'Spotify', new_amount: '$11.99', old_amount: '$9.99' })).toEqual({ description: 'Spotify', amount: '$11.99' });
    expect(explainArgs({ merchant: 'Coffee', avg_amount: '$4.50' })).toEqual({ description: 'Coffee', amount: '$4.50' });
    expect(explainArgs({})).toEqual({ description: '', amount: '' });
  });

  it('claims that no data leaves the device only without a language model and without the community exchange', () => {
    expect(privacyLine(false, false)).toBe(' 100% local analysis. No data leaves your device. ');
    for (const [llm, community] of [[true, false], [false, true], [true, true]]) {
      const line = privacyLine(llm, community);
      expect(line).not.toContain('No data leaves');
      expect(line.includes('AI provider')).toBe(llm);
      expect(line.includes('community')).toBe(community);
    }
  });

  it('reads a failure as its text, its message, else "Analysis failed"', () => {
    expect(scanFailureText('No transactions found. Please connect a bank account first.')).toBe('No transactions found. Please connect a bank account first.');
    expect(scanFailureText(new Error('boom'))).toBe('boom');
    expect(scanFailureText({ message: 'odd' })).toBe('odd');
    expect(scanFailureText(42)).toBe('Analysis failed');
  });
});
