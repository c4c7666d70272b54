import { CHART_OPTION_GROUPS, chartOptionsFrom, isEmptyOption, mergeOptions } from './chart-options';
import { chartThemeOptions } from './chart-theme';

describe('chart options', () => {
  it('tells the values that set nothing', () => {
    const cases: [unknown, boolean][] = [
      [undefined, true],
      [null, true],
      ['', true],
      [[], true],
      [{}, true],
      [0, false],
      [false, false],
      ['Spending', false],
      [[1], false],
      [{ type: 'bar' }, false],
      [() => '', false],
    ];
    for (const [value, empty] of cases) expect(isEmptyOption(value)).withContext(String(value)).toBe(empty);
  });

  it('keeps every group that is set, unchanged, and leaves out the rest', () => {
    const series = [{ name: 'Spending', data: [1, 2] }];
    const chart = { type: 'bar' as const };
    const options = chartOptionsFrom({ chart, series, labels: [], legend: {}, title: undefined, colors: ['#000'] });
    expect(Object.keys(options).sort()).toEqual(['chart', 'colors', 'series']);
    expect(options.series).toBe(series);
    expect(options.chart).toBe(chart);
  });

  it('takes every option group of the binding and nothing else', () => {
    const all = Object.fromEntries(CHART_OPTION_GROUPS.map((g) => [g, { set: g }]));
    const options = chartOptionsFrom({ ...all, autoUpdateSeries: true } as never);
    expect(Object.keys(options).length).toBe(23);
    expect(Object.keys(options)).not.toContain('autoUpdateSeries');
  });

  it('lays a screen over the defaults record by record, lists and functions whole', () => {
    const format = (v: number) => `$${v}`;
    const defaults = { chart: { foreColor: '#111', fontFamily: 'Inter' }, grid: { borderColor: '#222' }, colors: ['#a', '#b'] };
    const screen = { chart: { foreColor: '#999', height: 300 }, colors: ['#c'], yaxis: { labels: { formatter: format } } };
    const merged = mergeOptions<Record<string, unknown>>(defaults, screen);
    expect(merged).toEqual({
      chart: { foreColor: '#999', fontFamily: 'Inter', height: 300 },
      grid: { borderColor: '#222' },
      colors: ['#c'],
      yaxis: { labels: { formatter: format } },
    });
    expect(defaults.chart).toEqual({ foreColor: '#111', fontFamily: 'Inter' });
  });

  it('draws the frame in the theme tokens, and leaves unread tokens to the library', () => {
    const tokens = { muted: '#667085', border: '#e4e7ec', font: 'Inter' };
    expect(chartThemeOptions('dark', tokens)).toEqual({
      chart: { background: 'transparent', foreColor: '#667085', fontFamily: 'Inter' },
      grid: { borderColor: '#e4e7ec' },
      xaxis: { axisBorder: { color: '#e4e7ec' }, axisTicks: { color: '#e4e7ec' } },
      tooltip: { theme: 'dark' },
    });
    expect(chartThemeOptions('light', { muted: '', border: '', font: '' })).toEqual({
      chart: { background: 'transparent' },
      tooltip: { theme: 'light' },
    });
  });
});
