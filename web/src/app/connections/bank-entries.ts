import { TellerEnrollmentSummary } from '../core/native/commands';
import { BANK_DOMAINS, NOT_BANK_NAMES, POPULAR_BANK_IDS, UNRANKED } from './bank-catalog';
import { ProviderEntry } from './provider-catalog';

/** One bank card of the Banks screen. */
export interface BankEntry {
  id: string;
  name: string;
  description: string;
  category: 'banking';
  categoryLabel: 'Banking';
  tags: string[];
  /** The service's own maker publishes it: true for every bank of the provider. */
  isOfficial: boolean;
  /** The bank has a stored enrollment (`configured` always equals it for banks). */
  connected: boolean;
  configured: boolean;
  /** A disconnect of this bank runs. */
  loading: boolean;
  error: string;
}

/** A bank of the provider's institution list, as the screen keeps it. */
export interface Institution {
  /** The bank entry's id. */
  id: string;
  name: string;
  /** The bank's web domain, for its logo. */
  domain: string;
  /** True when the domain comes from the table of known banks. */
  known: boolean;
  /** The name in lower case, looked for inside enrollments' institution names. */
  institutionKey: string;
}

/** A linked bank that matches no institution of the list. */
export interface LinkedBank {
  id: string;
  name: string;
}

export type SortMode = 'popular' | 'alpha';

/** "teller-" and the institution id in lower case, anything outside a-z and 0-9 as "-". */
export function bankEntryId(institutionId: string): string {
  return 'teller-' + institutionId.toLowerCase().replace(/[^a-z0-9]/g, '-');
}

export function popularityRank(entryId: string): number {
  const rank = POPULAR_BANK_IDS.indexOf(entryId);
  return rank < 0 ? UNRANKED : rank;
}

/** Names in the reader's locale order. */
function byName(a: { name: string }, b: { name: string }): number {
  return a.name.localeCompare(b.name);
}

function byPopularity(a: { id: string; name: string }, b: { id: string; name: string }): number {
  return popularityRank(a.id) - popularityRank(b.id) || byName(a, b);
}

/**
 * The provider's institution list (the list itself, or an object holding it
 * as `institutions`) as the screen keeps it: items without a usable name and
 * category names are dropped, the rest sorted by popularity, then by name.
 */
export function mapInstitutions(answer: unknown): Institution[] {
  const items = Array.isArray(answer) ? answer : (answer as { institutions?: unknown } | null)?.institutions;
  if (!Array.isArray(items)) return [];
  const institutions: Institution[] = [];
  for (const item of items as { id?: unknown; name?: unknown }[]) {
    if (typeof item?.id !== 'string' || typeof item.name !== 'string') continue;
    const key = item.name.trim().toLowerCase();
    if (key === '' || NOT_BANK_NAMES.has(key)) continue;
    const tableDomain = Object.hasOwn(BANK_DOMAINS, item.id) ? BANK_DOMAINS[item.id] : undefined;
    institutions.push({
      id: bankEntryId(item.id),
      name: item.name,
      domain: tableDomain ?? item.id.replace(/_/g, '') + '.com',
      known: tableDomain !== undefined,
      institutionKey: item.name.toLowerCase(),
    });
  }
  return institutions.sort(byPopularity);
}

/**
 * Matches each enrollment to the first institution (in the list's order)
 * whose key occurs in the enrollment's institution name. Answers the map of
 * entry id to enrollment id (a later enrollment of the same entry wins) and
 * the named enrollments that matched nothing, as banks of their own; the map
 * holds those too, so that their cards can be disconnected as well.
 */
export function matchEnrollments(
  institutions: readonly Institution[],
  enrollments: readonly Pick<TellerEnrollmentSummary, 'enrollment_id' | 'institution_name'>[],
): { enrollmentOf: Map<string, string>; unmatched: LinkedBank[] } {
  const enrollmentOf = new Map<string, string>();
  const unmatched: LinkedBank[] = [];
  for (const enrollment of enrollments) {
    const name = enrollment.institution_name ?? '';
    const lower = name.toLowerCase();
    const match = institutions.find((institution) => lower.includes(institution.institutionKey));
    if (match) enrollmentOf.set(match.id, enrollment.enrollment_id);
    else if (name !== '') {
      const id = 'teller-dyn-' + enrollment.enrollment_id.slice(0, 8);
      unmatched.push({ id, name });
      enrollmentOf.set(id, enrollment.enrollment_id);
    }
  }
  return { enrollmentOf, unmatched };
}

function bankEntry(id: string, name: string, description: string, connected: boolean): BankEntry {
  return {
    id,
    name,
    description,
    category: 'banking',
    categoryLabel: 'Banking',
    tags: ['banking', 'teller', 'bank', name.toLowerCase()],
    isOfficial: true,
    connected,
    configured: connected,
    loading: false,
    error: '',
  };
}

/**
 * The cards that a list of connectable services adds to the screen: only its
 * banking services (finance services such as payment or accounting tools are
 * not banks). The tool-provider catalogue holds none of them.
 */
export function bankingProviderCards(providers: readonly ProviderEntry[]): BankEntry[] {
  return providers
    .filter((provider) => provider.category === 'banking')
    .map((provider) => ({
      id: provider.providerId,
      name: provider.displayName,
      description: provider.description,
      category: 'banking',
      categoryLabel: 'Banking',
      tags: [],
      isOfficial: false,
      connected: false,
      configured: false,
      loading: false,
      error: '',
    }));
}

/** One card per institution, then one connected card per linked bank that matched none. */
export function buildBankEntries(
  institutions: readonly Institution[],
  enrollmentOf: ReadonlyMap<string, string>,
  unmatched: readonly LinkedBank[],
): BankEntry[] {
  return [
    ...institutions.map((institution) =>
      bankEntry(
        institution.id,
        institution.name,
        `Connect your ${institution.name} account directly via Teller. ` +
          'Your banking data stays on your device \u2014 Wexo never sees your credentials.',
        enrollmentOf.has(institution.id),
      ),
    ),
    ...unmatched.map((bank) => bankEntry(bank.id, bank.name, `Your ${bank.name} account connected via Teller.`, true)),
  ];
}

/** The cards that match `query`, connected ones first, then in the sort mode's order. */
export function visibleEntries(entries: readonly BankEntry[], query: string, mode: SortMode): BankEntry[] {
  const needle = query.trim().toLowerCase();
  const matches = (entry: BankEntry) =>
    [entry.name, entry.description, entry.categoryLabel, entry.id, ...entry.tags].some((text) =>
      text.toLowerCase().includes(needle),
    );
  const order = mode === 'alpha' ? byName : byPopularity;
  return entries
    .filter((entry) => needle === '' || matches(entry))
    .sort((a, b) => Number(b.connected) - Number(a.connected) || order(a, b));
}

/** The address of a domain's logo among the page's merchant icons. */
export function merchantIconPath(domain: string): string {
  return '/merchant-icons/' + domain.replace(/[/:.]/g, '_') + '.webp';
}

/**
 * Up to two letters for a logo that could not be shown: the first letters of
 * the first two words, passing over words written in lower case ("of", "the")
 * when the name has capitalised ones.
 */
export function bankInitials(name: string): string {
  const words = name.match(/[\p{L}\p{N}]+/gu) ?? [];
  const capitalised = words.filter((word) => !/^\p{Ll}/u.test(word));
  return (capitalised.length > 0 ? capitalised : words)
    .slice(0, 2)
    .map((word) => word[0].toUpperCase())
    .join('');
}

/**
 * Which of the disc colours a name gets: the same name always the same one,
 * so a bank keeps its colour between visits.
 */
export function discColourIndex(name: string, colours: number): number {
  let sum = 0;
  for (const char of name) sum = (sum * 31 + char.codePointAt(0)!) % 1_000_003;
  return sum % colours;
}
