import { moreLine } from './more-line';

describe('moreLine', () => {
  it('counts what was left out, singular for one and nothing for none', () => {
    expect(moreLine(1, 'charge', 'charges')).toBe('And 1 more charge');
    expect(moreLine(12, 'charge', 'charges')).toBe('And 12 more charges');
    expect(moreLine(0, 'charge', 'charges')).toBe('');
  });
});
