import { analyticsFrom, averageDau, barWidth, chartDay, columnHeight, errorText, priceText, sessionText, severityTone, submissionsFrom } from './admin-data';

describe('admin console data', () => {
  it('formats prices and session lengths', () => {
    const cases: [string, string][] = [
      [priceText(0), 'Free'],
      [priceText(499), '$4.99'],
      [priceText(1000), '$10.00'],
      [sessionText(0), '—'],
      [sessionText(45), '45s'],
      [sessionText(125), '2m 5s'],
      [sessionText(60), '1m 0s'],
    ];
    for (const [got, want] of cases) expect(got).withContext(want).toBe(want);
  });

  it('reads the placeholder answer as zeros and empty lists', () => {
    const record = analyticsFrom({ events: [], total: 0 });
    expect(record.total_installs).toBe(0);
    expect(record.mau).toBe(0);
    expect(record.dau_chart).toEqual([]);
    expect(record.top_features).toEqual([]);
    expect(analyticsFrom(null).countries).toEqual([]);
  });

  it('derives the average, column heights and bar widths', () => {
    const chart = analyticsFrom({ dau_chart: [{ day: '2024-05-01', dau: 2 }, { day: '2024-05-02', dau: 4 }, { day: 'x' }] }).dau_chart;
    expect(averageDau(chart)).toBe(2);
    expect(averageDau([])).toBe(0);
    expect(columnHeight(2, chart)).toBe(0.5);
    expect(columnHeight(0, [{ dau: 0 }])).toBe(0);
    expect(barWidth(5, 0)).toBe(5);
    expect(barWidth(5, 10)).toBe(0.5);
    expect(chartDay('2024-05-03')).toBe('05-03');
  });

  it('colours findings and reads failures and queue answers', () => {
    expect(['critical', 'high', 'medium', 'info'].map(severityTone)).toEqual(['tone-accent', 'tone-accent', 'tone-warning', 'tone-muted']);
    expect(errorText('Command admin_list_submissions not found')).toBe('Command admin_list_submissions not found');
    expect(errorText(new Error('boom'))).toBe('boom');
    expect(errorText({ message: 'm' })).toBe('m');
    expect(errorText(42)).toBe('Unknown error');
    expect(submissionsFrom({ submissions: [] })).toEqual([]);
    expect(submissionsFrom({})).toBeNull();
  });
});
