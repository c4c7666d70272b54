import { INITIALS_PALETTE, MERCHANT_PATTERNS, generateInitials } from './merchant-table.mjs';

describe('generateInitials', () => {
  const texts: [name: string, initials: string][] = [
    ['Amazon', 'AM'],
    ['Uber Eats', 'UE'],
    ['  trader   joe  ', 'TJ'],
    ['Bank of America', 'BO'],
    ['AT&T', 'AT'],
    ['x', 'X'],
    ['7-Eleven', '7-'],
    ['', '?'],
    ['   ', '?'],
  ];
  for (const [name, initials] of texts) {
    it(`gives ${JSON.stringify(initials)} for ${JSON.stringify(name)}`, () => {
      expect(generateInitials(name).text).toBe(initials);
    });
  }

  // Expected colours worked out by hand from h = h * 31 + c over 32 bits:
  // "Amazon" 1964569124, "Netflix" -787338382 (negative: its magnitude counts),
  // "Uber" 2629658 and "Uber " 81519430 (the untrimmed name is hashed).
  const colours: [name: string, color: string][] = [
    ['Amazon', '#f97316'],
    ['Netflix', '#ec4899'],
    ['Uber', '#06b6d4'],
    ['Uber ', '#6366f1'],
    ['Longplace', '#eab308'],
    ['x', '#6366f1'],
    ['', '#6366f1'],
  ];
  for (const [name, color] of colours) {
    it(`colours ${JSON.stringify(name)} ${color}`, () => {
      expect(generateInitials(name).color).toBe(color);
    });
  }

  it('gives one name the same colour every time, from the palette', () => {
    for (const name of ['Local Plumber', 'Chick-fil-A', 'Sq Bottle Coffee']) {
      const first = generateInitials(name).color;
      expect(INITIALS_PALETTE).toContain(first);
      expect(generateInitials(name).color).withContext(name).toBe(first);
    }
  });
});

describe('MERCHANT_PATTERNS', () => {
  it('holds 49 rows, each with a name, and keys for all but Global-e', () => {
    expect(MERCHANT_PATTERNS.length).toBe(49);
    expect(MERCHANT_PATTERNS.filter((row) => row.key === '').map((row) => row.name)).toEqual(['Global-e']);
    for (const row of MERCHANT_PATTERNS) expect(row.name).not.toBe('');
  });
});
