import { costText, dayText, daysFrom, durationText, skillsFrom, summaryFrom, tokensText } from './task-analytics-data';

describe('task analytics data', () => {
  it('formats costs, durations and tokens', () => {
    const cases: [string, string, string][] = [
      [costText(0), '$0.00', 'no cost'],
      [costText(0.004), '<$0.01', 'below a cent'],
      [costText(0.01), '$0.01', 'one cent'],
      [costText(12.345), '$12.35', 'dollars'],
      [durationText(0), '--', 'no duration'],
      [durationText(44.6), '45s', 'seconds rounded'],
      [durationText(90), '1.5 min', 'minutes'],
      [tokensText(0), '0', 'no tokens'],
      [tokensText(999), '999', 'below a thousand'],
      [tokensText(1_500), '1.5K', 'thousands'],
      [tokensText(1_234_567), '1.2M', 'millions'],
    ];
    for (const [got, want, name] of cases) expect(got).withContext(name).toBe(want);
  });

  it('reads missing answers and fields as zeros and empty lists', () => {
    expect(summaryFrom(undefined).total_tasks).toBe(0);
    expect(summaryFrom({ total_tasks: 3, total_cost_usd: 'x' })).toEqual(jasmine.objectContaining({ total_tasks: 3, total_cost_usd: 0 }));
    expect(skillsFrom(null)).toEqual([]);
    expect(skillsFrom({ skills: [{ task_count: 2 }] })).toEqual([
      { skill_name: 'unknown', task_count: 2, avg_duration_seconds: 0, total_cost_usd: 0 },
    ]);
    expect(daysFrom({ days: 'no' })).toEqual([]);
  });

  it('lists days latest first, shown as month/day/year', () => {
    const days = daysFrom({ days: [{ date: '2024-05-01' }, { date: '2024-05-03' }, { date: '2024-05-02' }, {}] });
    expect(days.map((d) => dayText(d.date))).toEqual(['05/03/2024', '05/02/2024', '05/01/2024', '']);
  });
});
