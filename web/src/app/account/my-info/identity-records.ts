/**
 * The identity screen's records: the profile, payment cards, structured
 * records and notes or files, how each is built from the dialog's inputs,
 * and how the lists travel through the vault, which stores text: each value
 * is saved as JSON text and parsed again on load.
 */
import { formatPhone, titleCase } from './identity-text';

export const PROFILE_FIELDS = [
  'first_name',
  'last_name',
  'email',
  'phone',
  'street_address',
  'city',
  'state',
  'zip_code',
  'country',
  'date_of_birth',
  'ssn',
  'drivers_license',
] as const;

export type ProfileField = (typeof PROFILE_FIELDS)[number];
export type Profile = Record<ProfileField, string>;

export interface PaymentCard {
  label: string;
  name_on_card: string;
  number: string;
  expiry: string;
  cvv: string;
}

export interface StructuredRecord {
  type: string;
  label: string;
  [field: string]: string;
}

export interface ExtraEntry {
  key: string;
  value: string;
  is_file?: boolean;
  file_name?: string;
}

export const VAULT_FIELDS = {
  profile: 'user_profile',
  extra: 'user_info_extra',
  cards: 'user_payment_cards',
  structured: 'user_structured_info',
} as const;

export const USER_FILE_PREFIX = 'wexo_userfile_';

export function emptyProfile(): Profile {
  return Object.fromEntries(PROFILE_FIELDS.map((field) => [field, ''])) as Profile;
}

/** A stored vault text read back: the parsed JSON, or undefined for none or unreadable text. */
export function parseStored(value: string | null | undefined): unknown {
  if (typeof value !== 'string' || value === '') return undefined;
  try {
    return JSON.parse(value);
  } catch {
    return undefined;
  }
}

/** The empty profile overlaid with the text fields of a stored object. */
export function profileFrom(stored: unknown): Profile | null {
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return null;
  const profile = emptyProfile();
  for (const field of PROFILE_FIELDS) {
    const value = (stored as Record<string, unknown>)[field];
    if (typeof value === 'string') profile[field] = value;
  }
  return profile;
}

/** The profile opens read-only once a name, e-mail or phone is known. */
export function profileHasIdentity(profile: Profile): boolean {
  return [profile.first_name, profile.last_name, profile.email, profile.phone].some((v) => v.trim() !== '');
}

/** The profile to store: normalised, with only the fields that are not empty. */
export function profileToSave(profile: Profile): Partial<Profile> {
  const normal: Profile = {
    ...profile,
    phone: formatPhone(profile.phone),
    street_address: titleCase(profile.street_address),
    city: titleCase(profile.city),
    country: titleCase(profile.country),
    first_name: titleCase(profile.first_name),
    last_name: titleCase(profile.last_name),
    state: profile.state.trim().toUpperCase(),
  };
  const kept: Partial<Profile> = {};
  for (const field of PROFILE_FIELDS) {
    const value = normal[field].trim();
    if (value) kept[field] = value;
  }
  return kept;
}

export function listFrom<T>(stored: unknown): T[] | null {
  return Array.isArray(stored) ? (stored as T[]) : null;
}

// ---- building records from the dialog ---------------------------------------------------

export function cardFrom(input: { label: string; name_on_card: string; number: string; expiry: string; cvv: string }): PaymentCard {
  const number = input.number.replace(/\s+/g, '');
  const digits = number.replace(/\D/g, '');
  return {
    label: input.label.trim() || `Card ****${digits.slice(-4)}`,
    name_on_card: input.name_on_card.trim(),
    number,
    expiry: input.expiry.trim(),
    cvv: input.cvv.trim(),
  };
}

/** The list with `card` at `index` when editing, else over a card of the same label, else appended. */
export function placeCard(cards: PaymentCard[], card: PaymentCard, index: number | null): PaymentCard[] {
  if (index !== null) return cards.map((c, i) => (i === index ? card : c));
  const same = cards.findIndex((c) => c.label === card.label);
  return same >= 0 ? cards.map((c, i) => (i === same ? card : c)) : [...cards, card];
}

export function placeEntry(entries: ExtraEntry[], entry: ExtraEntry, index: number | null): ExtraEntry[] {
  if (index !== null) return entries.map((e, i) => (i === index ? entry : e));
  const same = entries.findIndex((e) => e.key === entry.key);
  return same >= 0 ? entries.map((e, i) => (i === same ? entry : e)) : [...entries, entry];
}

export function placeRecord(records: StructuredRecord[], record: StructuredRecord, index: number | null): StructuredRecord[] {
  return index !== null ? records.map((r, i) => (i === index ? record : r)) : [...records, record];
}

const GOVERNMENT_LABELS: Record<string, string> = {
  drivers_license: "Driver's License",
  ssn: 'SSN',
  passport: 'Passport',
  itin: 'ITIN',
  state_id: 'State ID',
};
const PLATFORM_LABELS: Record<string, string> = {
  linkedin: 'LinkedIn',
  github: 'GitHub',
  twitter: 'Twitter / X',
  portfolio: 'Portfolio',
  website: 'Website',
};
const INSURANCE_LABELS: Record<string, string> = {
  health: 'Health Insurance',
  auto: 'Auto Insurance',
  home: 'Home Insurance',
  life: 'Life Insurance',
  dental: 'Dental Insurance',
  vision: 'Vision Insurance',
};

/** The dialog's inputs, by name; every one a text. */
export type DialogInputs = Record<string, string>;

/** The structured record of `type` built from the dialog's inputs. */
export function structuredFrom(type: string, f: DialogInputs): StructuredRecord {
  const t = (name: string) => (f[name] ?? '').trim();
  switch (type) {
    case 'government_id':
      return {
        type,
        label: GOVERNMENT_LABELS[t('id_type')] ?? 'Government ID',
        id_type: t('id_type'),
        number: t('number'),
        issuing_state: t('issuing_state'),
        expiry: t('expiry'),
      };
    case 'bank_account':
      return {
        type,
        label: t('label') || `${t('bank_name')} ${titleCase(t('account_type'))}`.trim(),
        bank_name: t('bank_name'),
        account_type: t('account_type'),
        routing: t('routing'),
        account: t('account'),
      };
    case 'social_profile': {
      const other = t('platform') === 'other';
      const platform = other ? t('platform_name') : t('platform');
      return { type, label: other ? platform : (PLATFORM_LABELS[platform] ?? platform), platform, url: t('url') };
    }
    case 'insurance':
      return {
        type,
        label: `${INSURANCE_LABELS[t('insurance_type')] ?? 'Insurance'} — ${t('provider')}`,
        insurance_type: t('insurance_type'),
        provider: t('provider'),
        policy_number: t('policy_number'),
        member_id: t('member_id'),
      };
    case 'vehicle':
      return {
        type,
        label: [t('year'), titleCase(t('make')), titleCase(t('model'))].join(' ').replace(/\s+/g, ' ').trim(),
        make: titleCase(t('make')),
        model: titleCase(t('model')),
        year: t('year'),
        plate: t('plate').toUpperCase(),
        vin: t('vin').toUpperCase(),
        state: t('state').toUpperCase(),
      };
    default:
      return { type: 'date_of_birth', label: 'Date of Birth', date: t('date') };
  }
}

/**
 * The document of the user's uploaded identity files that the native side
 * keeps as its "myinfo" file: one section per file entry whose data the page
 * holds, with the entry's name, the file name and the file as a data URL.
 * Empty when no file's data is held.
 */
export function identityFilesDocument(entries: ExtraEntry[], dataOf: (key: string) => string | null): string {
  const sections: string[] = [];
  for (const entry of entries) {
    if (!entry.is_file || !entry.key || !entry.file_name) continue;
    const data = dataOf(entry.key);
    if (data) sections.push(`## ${entry.key}\n\nFile: ${entry.file_name}\n\n${data}\n`);
  }
  return sections.length === 0 ? '' : `# Identity files\n\n${sections.join('\n')}`;
}
