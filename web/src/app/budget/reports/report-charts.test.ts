import { axisLabels, incomeVsExpensesChart } from './report-charts';

const months = (n: number) => Array.from({ length: n }, (_, i) => `M${i + 1}`);

describe('the income chart over a long span', () => {
  it('labels every bar up to twelve, then every n-th, twelve at the most', () => {
    for (const c of [
      { name: 'twelve', bars: 12, shown: months(12) },
      { name: 'thirteen', bars: 13, shown: ['M1', 'M3', 'M5', 'M7', 'M9', 'M11', 'M13'] },
      { name: 'ninety-five', bars: 95, shown: ['M1', 'M9', 'M17', 'M25', 'M33', 'M41', 'M49', 'M57', 'M65', 'M73', 'M81', 'M89'] },
    ]) {
      const labels = axisLabels(months(c.bars));
      expect(labels.length).withContext(c.name).toBe(c.bars);
      expect(labels.filter((l) => l !== '')).withContext(c.name).toEqual(c.shown);
    }
  });

  it('names each bar in its tooltip, and gives crowded bars their whole width', () => {
    const data = { labels: months(30), income: Array(30).fill(1), expenses: Array(30).fill(2) };
    const chart = incomeVsExpensesChart(data, 'light');
    const title = (chart.tooltip.x as { formatter: (v: number, o: { dataPointIndex: number }) => string }).formatter;
    expect(title(0, { dataPointIndex: 4 })).toBe('M5');
    expect(chart.stroke?.show).toBeFalse();
    const few = incomeVsExpensesChart({ labels: months(6), income: [], expenses: [] }, 'light');
    expect(few.stroke?.show).toBeTrue();
    expect(few.xaxis?.categories).toEqual(months(6));
  });
});
