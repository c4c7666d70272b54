import { SETTINGS_NAV, visibleGroups } from './settings-nav';

describe('settings navigation', () => {
  it('shows Account and LLM Providers without a heading, then Security with Device Pairing', () => {
    expect(visibleGroups().map((g) => [g.label, g.entries.map((e) => e.label)])).toEqual([
      ['', ['Account', 'LLM Providers']],
      ['Security', ['Device Pairing']],
    ]);
    expect(SETTINGS_NAV.flatMap((g) => g.entries).length).toBe(8);
  });
});
