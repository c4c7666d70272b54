/** What the page reads of one merchant profile of the smart analysis. */
export interface MerchantProfile {
  domain?: string;
  display_name?: string;
  /** How sure the native match was: 1 for a name, alias or abbreviation, less for a fuzzy one. */
  match_score?: number;
  [field: string]: unknown;
}

/** The analysis's `merchant_profiles`: keyed by the merchant key of each description. */
export type MerchantProfiles = Record<string, MerchantProfile>;

/** The merchant a profile names: its domain, and its display name when it has one. */
export interface ProfileMatch {
  domain: string;
  displayName?: string;
}

/** A text in the form of the profiles' keys: capitals and single blanks only. */
export function profileKeyForm(text: string): string {
  return text
    .toUpperCase()
    .replace(/[^A-Z\s]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** The profiles that name a domain, in their order, with their keys in capitals. */
interface NamedProfile {
  key: string;
  match: ProfileMatch;
}

/**
 * Each analysis's profiles as the search goes over them, made once: a long
 * history has hundreds of descriptions to match against a thousand profiles.
 * The page never changes a result it was given, so the list stays right.
 */
const namedProfiles = new WeakMap<MerchantProfiles, NamedProfile[]>();

function namedProfilesOf(profiles: MerchantProfiles): NamedProfile[] {
  let named = namedProfiles.get(profiles);
  if (!named) {
    named = [];
    for (const [key, profile] of Object.entries(profiles)) {
      const match = asMatch(profile);
      if (match) named.push({ key: key.toUpperCase(), match });
    }
    namedProfiles.set(profiles, named);
  }
  return named;
}

/**
 * The profile of a description: the entry under its exact key form when
 * that names a domain, else the first entry with a domain whose key equals
 * the key form or is a whole-word prefix of it, or is the key form followed
 * only by what the key form leaves out (store numbers): "DAILY GRIND 07" is
 * the profile of "Daily Grind", "BLUE APRON" is not that of "Blue".
 */
export function matchProfile(text: string, profiles: MerchantProfiles | null | undefined): ProfileMatch | null {
  if (!profiles) return null;
  const keyForm = profileKeyForm(text);
  const exact = Object.hasOwn(profiles, keyForm) ? asMatch(profiles[keyForm]) : null;
  if (exact) return exact;
  for (const { key, match } of namedProfilesOf(profiles)) {
    if (key === keyForm || keyForm.startsWith(key + ' ') || isKeyFormWithNumbers(key, keyForm)) return { ...match };
  }
  return null;
}

function isKeyFormWithNumbers(key: string, keyForm: string): boolean {
  return key.startsWith(keyForm + ' ') && !/[A-Z]/.test(key.slice(keyForm.length));
}

/**
 * A fuzzy match scored below this needs confirmation, so it names no
 * merchant; an analysis made before such matches were left out may still
 * hold one.
 */
const SURE_MATCH_SCORE = 0.85;

function asMatch(profile: unknown): ProfileMatch | null {
  if (typeof profile !== 'object' || profile === null) return null;
  const { domain, display_name: displayName, match_score: score } = profile as MerchantProfile;
  if (typeof score === 'number' && score < SURE_MATCH_SCORE) return null;
  if (typeof domain !== 'string' || domain === '') return null;
  return typeof displayName === 'string' && displayName !== '' ? { domain, displayName } : { domain };
}
