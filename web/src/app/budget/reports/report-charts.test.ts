import { TURNED_LABELS_ROOM, axisLabels, axisMarks, incomeVsExpensesChart } from './report-charts';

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

  it('leaves the labels of crowded bars to the screen, which draws the shown ones under their bars', () => {
    for (const c of [
      { name: 'twelve', bars: 12, marks: [] as { text: string; at: number }[], drawn: true },
      { name: 'twenty-four', bars: 24, marks: [], drawn: true },
      {
        name: 'thirty',
        bars: 30,
        marks: ['M1', 'M4', 'M7', 'M10', 'M13', 'M16', 'M19', 'M22', 'M25', 'M28'].map((text) => ({ text, at: (Number(text.slice(1)) - 0.5) / 30 })),
        drawn: false,
      },
    ]) {
      const labels = months(c.bars);
      expect(axisMarks(labels)).withContext(c.name).toEqual(c.marks);
      const chart = incomeVsExpensesChart({ labels, income: [], expenses: [] }, 'light');
      expect(chart.xaxis?.labels?.show ?? true).withContext(c.name).toBe(c.drawn);
      expect(chart.grid?.padding?.bottom).withContext(c.name).toBe(c.drawn ? undefined : TURNED_LABELS_ROOM);
      // The tooltip and the crosshair still know every bar.
      expect(chart.xaxis?.categories).withContext(c.name).toEqual(axisLabels(labels));
    }
    expect(axisMarks(months(95)).map((m) => m.text)).toEqual(axisLabels(months(95)).filter((l) => l !== ''));
  });
});
