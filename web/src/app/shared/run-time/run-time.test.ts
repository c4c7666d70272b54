import { runTimeText } from './run-time';

describe('runTimeText', () => {
  it('reads texts, seconds and milliseconds in local time', () => {
    const local = new Date(2024, 4, 3, 9, 5);
    const cases: [unknown, string][] = [
      [local.toISOString(), '05/03/2024, 09:05 AM'],
      [local.getTime(), '05/03/2024, 09:05 AM'],
      [Math.floor(local.getTime() / 1000), '05/03/2024, 09:05 AM'],
      [new Date(2024, 11, 31, 17, 30).toISOString(), '12/31/2024, 05:30 PM'],
      [null, '—'],
      ['', '—'],
      ['not a time', '—'],
      [undefined, '—'],
    ];
    for (const [value, text] of cases) expect(runTimeText(value)).withContext(String(value)).toBe(text);
    expect(runTimeText(null, 'Never run')).toBe('Never run');
  });
});
