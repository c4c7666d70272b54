import {
  cardFrom,
  identityFilesDocument,
  parseStored,
  placeCard,
  placeRecord,
  profileFrom,
  profileHasIdentity,
  profileToSave,
  structuredFrom,
} from './identity-records';
import { cardLastFour, formatPhone, maskDateOfBirth, maskLastFour, maskLicence, maskSsn, titleCase } from './identity-text';

describe('identity rules', () => {
  it('normalises phones, titles and the state', () => {
    expect(['555.123.4567', '1 555 123 4567', ' 12345 '].map(formatPhone)).toEqual(['(555) 123-4567', '+1 (555) 123-4567', '12345']);
    expect(titleCase('new YORK')).toBe('New York');
    const saved = profileToSave({ ...profileFrom({})!, city: 'new YORK', state: 'ny ', phone: '555.123.4567', email: '  ' });
    expect(saved).toEqual({ city: 'New York', state: 'NY', phone: '(555) 123-4567' });
  });

  it('masks numbers', () => {
    expect(maskSsn('123-45-6789')).toBe('***-**-6789');
    expect(maskSsn('123')).toBe('****');
    expect(maskDateOfBirth('1990-04-01')).toBe('**/**/1990');
    expect(maskDateOfBirth('April 1')).toBe('**/**/****');
    expect(maskLicence('D1234567')).toBe('****4567');
    expect(maskLastFour('12-34-56')).toBe('**3456');
    expect([cardLastFour('4111 1111 1111 1234'), cardLastFour('')]).toEqual(['1234', '????']);
  });

  it('reads the vault’s JSON text back, and nothing from text that is not JSON', () => {
    expect(parseStored(JSON.stringify({ last_name: 'Doe' }))).toEqual({ last_name: 'Doe' });
    expect([parseStored(null), parseStored(''), parseStored('{not json')]).toEqual([undefined, undefined, undefined]);
    expect(profileHasIdentity(profileFrom({ last_name: 'Doe' })!)).toBeTrue();
    expect(profileHasIdentity(profileFrom({ street_address: '1 Main St' })!)).toBeFalse();
    expect(profileFrom([1, 2])).toBeNull();
  });

  it('replaces a card of the same label and appends every structured record', () => {
    const first = cardFrom({ label: '', name_on_card: 'A', number: '4111 1111 1111 1234', expiry: '01/30', cvv: '123' });
    expect(first.label).toBe('Card ****1234');
    expect(first.number).toBe('4111111111111234');
    const again = { ...first, expiry: '02/31' };
    expect(placeCard([first], again, null)).toEqual([again]);
    const dob = structuredFrom('date_of_birth', { date: '1990-04-01' });
    expect(placeRecord([dob], dob, null).length).toBe(2);
  });

  it('labels structured records by their type', () => {
    expect(structuredFrom('government_id', { id_type: 'passport', number: 'X1' }).label).toBe('Passport');
    expect(structuredFrom('bank_account', { bank_name: 'Chase', account_type: 'checking' }).label).toBe('Chase Checking');
    expect(structuredFrom('social_profile', { platform: 'other', platform_name: 'Behance', url: 'u' })).toEqual({
      type: 'social_profile',
      label: 'Behance',
      platform: 'Behance',
      url: 'u',
    });
    expect(structuredFrom('insurance', { insurance_type: 'auto', provider: 'GEICO' }).label).toBe('Auto Insurance — GEICO');
    const car = structuredFrom('vehicle', { year: '2023', make: 'toyota', model: 'camry', plate: 'abc 1', state: 'ca', vin: '' });
    expect([car.label, car['plate'], car['state']]).toEqual(['2023 Toyota Camry', 'ABC 1', 'CA']);
  });

  it('writes the uploaded files the session holds into one document', () => {
    const entries = [
      { key: 'Resume', value: '', is_file: true, file_name: 'cv.pdf' },
      { key: 'Note', value: 'likes tea' },
      { key: 'Lost', value: '', is_file: true, file_name: 'gone.txt' },
    ];
    const held: Record<string, string> = { Resume: 'data:application/pdf;base64,AAAA' };
    const doc = identityFilesDocument(entries, (key) => held[key] ?? null);
    expect(doc).toBe('# Identity files\n\n## Resume\n\nFile: cv.pdf\n\ndata:application/pdf;base64,AAAA\n');
    expect(identityFilesDocument(entries, () => null)).toBe('');
  });
});
