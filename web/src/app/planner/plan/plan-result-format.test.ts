import { compactMoney, detailText, priorityColours, savingsRateLook, scoreBand } from './plan-result-format';

describe('plan result formats', () => {
  it('bands scores: 70 good, 69 and 40 middling, 39 poor', () => {
    const cases: [number, string][] = [[100, 'good'], [70, 'good'], [69, 'fair'], [40, 'fair'], [39, 'poor'], [0, 'poor']];
    for (const [score, band] of cases) expect(scoreBand(score)).withContext(String(score)).toBe(band);
  });

  it('writes compact money', () => {
    const cases: [unknown, string][] = [[1_250_000, '$1.3M'], [45_600, '$46K'], [950, '$950'], [-2_000, '$2K'], [null, '$0']];
    for (const [value, text] of cases) expect(compactMoney(value)).withContext(String(value)).toBe(text);
  });

  it('colours action items by priority', () => {
    const cases: [number, string, string][] = [[1, '#dc2626', '#fef2f2'], [2, '#dc2626', '#fef2f2'], [3, '#d97706', '#fffbeb'], [4, '#d97706', '#fffbeb'], [5, '#6b7280', '#f3f4f6'], [9, '#6b7280', '#f3f4f6']];
    for (const [priority, colour, chip] of cases) expect(priorityColours(priority)).withContext(String(priority)).toEqual({ colour, chipBackground: chip });
  });

  it('captions the savings rate', () => {
    const cases: [number, string, string, string][] = [
      [25, 'Healthy', 'trending-up', '#059669'],
      [20, 'Healthy', 'trending-up', '#059669'],
      [10, 'Fair', 'trending-up', '#059669'],
      [9, 'Low', 'trending-up', '#dc2626'],
      [0, 'Low', 'trending-up', '#dc2626'],
      [-5, 'Underwater', 'trending-down', '#dc2626'],
    ];
    for (const [rate, caption, icon, colour] of cases) {
      const look = savingsRateLook(rate);
      expect([look.caption, look.icon, look.colour]).withContext(String(rate)).toEqual([caption, icon, colour]);
    }
  });

  it('reads a section\'s details, or its detail', () => {
    expect(detailText({ details: 'A' })).toBe('A');
    expect(detailText({ detail: 'B' })).toBe('B');
    expect(detailText(null)).toBe('');
  });
});
