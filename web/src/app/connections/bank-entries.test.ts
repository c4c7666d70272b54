import {
  BankEntry,
  bankEntryId,
  bankInitials,
  buildBankEntries,
  mapInstitutions,
  matchEnrollments,
  merchantIconPath,
  visibleEntries,
} from './bank-entries';

const RAW = [
  { id: 'wells_fargo', name: 'Wells Fargo' },
  { id: 'zeta_savings', name: 'Zeta Savings' },
  { id: 'chase', name: 'Chase' },
  { id: 'banks', name: '  Banks ' },
  { id: 'cu', name: 'CREDIT UNION' },
  { id: 'blank', name: '   ' },
  { id: 'acme.co-op', name: 'Acme Co-op' },
];

function entriesWith(connectedIds: string[]): BankEntry[] {
  const institutions = mapInstitutions(RAW);
  return buildBankEntries(institutions, new Map(connectedIds.map((id) => [id, 'enr-' + id])), []);
}

describe('bank entries', () => {
  it('forms entry ids from institution ids', () => {
    const cases = [
      ['chase', 'teller-chase'],
      ['Bank_Of_America', 'teller-bank-of-america'],
      ['acme.co-op', 'teller-acme-co-op'],
    ];
    for (const [id, entryId] of cases) expect(bankEntryId(id)).withContext(id).toBe(entryId);
  });

  it('keeps banks only, ranks the popular ones first and the rest by name, from either answer shape', () => {
    for (const answer of [RAW, { institutions: RAW, count: RAW.length }]) {
      const mapped = mapInstitutions(answer);
      expect(mapped.map((i) => i.id)).toEqual(['teller-chase', 'teller-wells-fargo', 'teller-acme-co-op', 'teller-zeta-savings']);
    }
    expect(mapInstitutions(null)).toEqual([]);
    expect(mapInstitutions({ institutions: 'none' })).toEqual([]);
  });

  it('takes the domain from the table of known banks, else from the id', () => {
    const byId = new Map(mapInstitutions(RAW).map((i) => [i.id, i]));
    expect(byId.get('teller-wells-fargo')).toEqual(
      jasmine.objectContaining({ domain: 'wellsfargo.com', known: true, institutionKey: 'wells fargo' }),
    );
    expect(byId.get('teller-zeta-savings')).toEqual(jasmine.objectContaining({ domain: 'zetasavings.com', known: false }));
    expect(merchantIconPath('wellsfargo.com')).toBe('/merchant-icons/wellsfargo_com.webp');
    expect(merchantIconPath('https://a.b/c')).toBe('/merchant-icons/https___a_b_c.webp');
  });

  it('maps enrollments to the most popular institution named in them, and keeps the others as banks of their own', () => {
    const institutions = mapInstitutions(RAW);
    const { enrollmentOf, unmatched } = matchEnrollments(institutions, [
      { enrollment_id: 'enr_old_chase', institution_name: 'Chase' },
      { enrollment_id: 'enr_both', institution_name: 'Wells Fargo by way of CHASE' },
      { enrollment_id: 'enr_elsewhere_123', institution_name: 'Browser Bank' },
      { enrollment_id: 'enr_nameless', institution_name: '' },
    ]);
    expect(enrollmentOf.get('teller-chase')).withContext('the later enrollment wins').toBe('enr_both');
    expect(enrollmentOf.has('teller-wells-fargo')).toBeFalse();
    expect(unmatched).toEqual([{ id: 'teller-dyn-enr_else', name: 'Browser Bank' }]);
    expect(enrollmentOf.get('teller-dyn-enr_else')).withContext('its card can be disconnected').toBe('enr_elsewhere_123');

    const entries = buildBankEntries(institutions, enrollmentOf, unmatched);
    const own = entries.at(-1)!;
    expect(own).toEqual(
      jasmine.objectContaining({
        id: 'teller-dyn-enr_else',
        description: 'Your Browser Bank account connected via Teller.',
        connected: true,
        configured: true,
      }),
    );
    expect(entries[0].description).toBe(
      'Connect your Chase account directly via Teller. Your banking data stays on your device \u2014 Wexo never sees your credentials.',
    );
    expect(entries[0].tags).toEqual(['banking', 'teller', 'bank', 'chase']);
    expect(entries.filter((e) => e.connected).map((e) => e.id)).toEqual(['teller-chase', 'teller-dyn-enr_else']);
  });

  it('searches names, descriptions, the category label, tags and ids', () => {
    const entries = entriesWith([]);
    const names = (query: string) => visibleEntries(entries, query, 'popular').map((e) => e.name);
    expect(names('banking').length).withContext('the category label matches every bank').toBe(4);
    expect(names('  WELLS ')).toEqual(['Wells Fargo']);
    expect(names('co-op')).toEqual(['Acme Co-op']);
    expect(names('nothing like it')).toEqual([]);
  });

  it('lists connected banks first in both sort modes', () => {
    const entries = entriesWith(['teller-zeta-savings']);
    expect(visibleEntries(entries, '', 'popular').map((e) => e.name)).toEqual(['Zeta Savings', 'Chase', 'Wells Fargo', 'Acme Co-op']);
    expect(visibleEntries(entries, '', 'alpha').map((e) => e.name)).toEqual(['Zeta Savings', 'Acme Co-op', 'Chase', 'Wells Fargo']);
  });

  it('gives up to two initials', () => {
    const cases = [
      ['Chase', 'C'],
      ['Bank of America', 'BA'],
      ['bank of america', 'BO'],
      ['The Bank of Tokyo', 'TB'],
      ['  U.S. Bank ', 'US'],
      ['', ''],
    ];
    for (const [name, initials] of cases) expect(bankInitials(name)).withContext(name).toBe(initials);
  });
});
