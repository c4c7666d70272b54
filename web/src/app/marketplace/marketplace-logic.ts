/** The marketplace's rules that need no screen: catalogue, search, formats, checks and ownership. */

import { MarketplacePurchase } from '../core/native/commands';
import { COMMUNITY_SNAPSHOT, CommunitySkill } from './community-skills';

/** One catalogue entry; the detail view merges more fields from the cloud into it. */
export interface Listing {
  listing_id: string;
  name: string;
  description: string;
  author_name: string;
  category: string;
  icon: string;
  price_cents: number;
  team_price_cents?: number;
  rating: number;
  rating_count: number;
  download_count: number;
  tags: string[];
  version: string;
  tier_label?: 'Curated' | 'Verified' | 'Community';
  author_id?: string;
  works_with?: string[];
  tools?: string[];
  permissions?: string[];
  changelog?: string;
  support_tier?: string;
  docs_url?: string;
  runtime?: string;
  updated_at?: string | number;
  active_installs?: number;
}

export const CATEGORIES: readonly { id: string; label: string }[] = [
  { id: '', label: 'All Categories' },
  { id: 'productivity', label: 'Productivity' },
  { id: 'communication', label: 'Communication' },
  { id: 'research', label: 'Research' },
  { id: 'documents', label: 'Documents' },
  { id: 'finance', label: 'Finance' },
  { id: 'developer', label: 'Developer' },
  { id: 'social', label: 'Social' },
  { id: 'writing', label: 'Writing' },
  { id: 'scheduling', label: 'Scheduling' },
  { id: 'automation', label: 'Automation' },
  { id: 'learning', label: 'Learning' },
  { id: 'home', label: 'Health & Life' },
];

export type SortId = 'popular' | 'newest' | 'rating' | 'price_low' | 'price_high';
export const SORTS: readonly { id: SortId; label: string }[] = [
  { id: 'popular', label: 'Most Popular' },
  { id: 'newest', label: 'Newest' },
  { id: 'rating', label: 'Top Rated' },
  { id: 'price_low', label: 'Price: Low to High' },
  { id: 'price_high', label: 'Price: High to Low' },
];

export type PriceFilter = 'all' | 'free' | 'premium';
export const PRICE_FILTERS: readonly { id: PriceFilter; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'free', label: 'Free' },
  { id: 'premium', label: 'Premium' },
];

/** A category id as its label; an id outside the table as it is. */
export function categoryLabel(id: string): string {
  return CATEGORIES.find((c) => c.id === id)?.label ?? id;
}

export function communityListing(skill: CommunitySkill): Listing {
  return {
    listing_id: skill.slug,
    name: skill.name,
    description: skill.summary,
    author_name: skill.author ?? '',
    category: '',
    icon: 'package',
    price_cents: 0,
    rating: 0,
    rating_count: 0,
    download_count: skill.downloads ?? 0,
    tags: skill.tags ?? [],
    version: '',
  };
}

export const COMMUNITY_LISTINGS: readonly Listing[] = COMMUNITY_SNAPSHOT.skills.map(communityListing);

/** The featured listings; the catalogue carries none. */
export const FEATURED_LISTINGS: readonly Listing[] = [];

/** The searched catalogue: featured first, then the community, filtered and ordered. */
export function searchListings(
  query: string,
  category: string,
  sort: SortId,
  featured: readonly Listing[] = FEATURED_LISTINGS,
  community: readonly Listing[] = COMMUNITY_LISTINGS,
): Listing[] {
  const inCategory = featured.filter((l) => !category || l.category === category);
  const names = new Set(inCategory.map((l) => l.name));
  let result = [...inCategory, ...community.filter((l) => !names.has(l.name))];
  const needle = query.trim().toLowerCase();
  if (needle) {
    result = result.filter((l) =>
      [l.name, l.description, l.listing_id, ...l.tags].some((text) => text.toLowerCase().includes(needle)),
    );
  }
  if (category) result = result.filter((l) => !l.category || l.category === category);
  if (sort === 'popular') result = [...result].sort((a, b) => b.download_count - a.download_count);
  return result;
}

export function priceFiltered(listings: readonly Listing[], filter: PriceFilter): Listing[] {
  if (filter === 'free') return listings.filter((l) => l.price_cents === 0);
  if (filter === 'premium') return listings.filter((l) => l.price_cents > 0);
  return [...listings];
}

// ---- formats ------------------------------------------------------------------

export function formatPrice(cents: number | undefined | null): string {
  return `$${((cents ?? 0) / 100).toFixed(2)}`;
}

export function formatRating(rating: number | undefined | null): string {
  return (rating ?? 0).toFixed(1);
}

export function formatDownloads(count: number | undefined | null): string {
  const n = count ?? 0;
  return n >= 1000 ? `${(n / 1000).toFixed(1)}k` : String(n);
}

/** Month/day/year with two-digit month and day; a number below 10^12 counts seconds, else milliseconds. */
export function formatDate(value: string | number | undefined | null): string {
  if (value === undefined || value === null || value === '') return '';
  const date = typeof value === 'number' ? new Date(value < 1e12 ? value * 1000 : value) : new Date(value);
  if (Number.isNaN(date.getTime())) return String(value);
  return date.toLocaleDateString('en-US', { month: '2-digit', day: '2-digit', year: 'numeric' });
}

export function countLabel(count: number): string {
  return `${count} skill${count === 1 ? '' : 's'}`;
}

// ---- ownership, tiers, purchases ---------------------------------------------------

export type Ownership = 'installed' | 'purchased' | 'free' | 'paid';

export function ownership(listing: Listing, installed: ReadonlySet<string>, purchased: ReadonlySet<string>): Ownership {
  const ids = [listing.listing_id, listing.listing_id.replace(/^featured_/, '')];
  if (ids.some((id) => installed.has(id))) return 'installed';
  if (ids.some((id) => purchased.has(id))) return 'purchased';
  return listing.price_cents === 0 ? 'free' : 'paid';
}

export type LicenseTier = 'personal' | 'team';

export function tierPrice(listing: Listing, tier: LicenseTier): number {
  return tier === 'team' && listing.team_price_cents !== undefined ? listing.team_price_cents : listing.price_cents;
}

/** The detail's main button, in order of precedence. */
export function mainButtonLabel(listing: Listing, state: Ownership, acquiring: boolean, tier: LicenseTier): string {
  if (acquiring) return 'Processing...';
  if (state === 'installed') return 'Installed';
  if (state === 'purchased') return 'Install';
  if (listing.price_cents === 0) return 'Get for Free';
  return `Buy ${formatPrice(tierPrice(listing, tier))}`;
}

/** A paid purchase that is not refunded and whose refund date lies ahead of `now`. */
export function refundEligible(purchase: MarketplacePurchase, now: Date = new Date()): boolean {
  if (!purchase.refund_eligible_until || !(purchase.price_cents > 0) || purchase.status === 'refunded') return false;
  const until = new Date(purchase.refund_eligible_until).getTime();
  return !Number.isNaN(until) && until > now.getTime();
}

const CONNECTION_LABELS: Record<string, string> = {
  'home-assistant': 'Home Assistant',
  'tesla-account': 'Tesla Account',
  'amazon-alexa': 'Amazon Alexa',
  'google-nest': 'Google Nest',
  'google-drive': 'Google Drive',
  github: 'GitHub',
  slack: 'Slack',
  notion: 'Notion',
  gmail: 'Gmail',
};

export function connectionLabel(id: string): string {
  return (
    CONNECTION_LABELS[id] ??
    id
      .split('-')
      .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
      .join(' ')
  );
}

// ---- replies and failures -------------------------------------------------------------

export const UNAVAILABLE = 'Marketplace is temporarily unavailable. Please try again later.';

/** The text of a rejection: a string as it came, else its message, else `fallback`. */
export function failureText(err: unknown, fallback: string): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error && err.message) return err.message;
  if (typeof err === 'object' && err !== null && typeof (err as { message?: unknown }).message === 'string') {
    return (err as { message: string }).message;
  }
  return fallback;
}

/** True for the host's refusal of a command that has no handler. */
export function isMissingCommand(text: string): boolean {
  return /command \S+ not found/i.test(text);
}

/** The error shown for a failed message-id call that is not a missing command. */
export function shownRpcError(text: string): string {
  return /HTTP 5\d\d|500|502|503|504|Internal Server Error/i.test(text) ? UNAVAILABLE : text;
}

/** The reason shown when this build has no handler for a marketplace call. */
export const NOT_IN_THIS_VERSION = 'Not available in this version of Wexo.';

/**
 * What each message-id call of the screen loads (its failure shows where the
 * list would be, in place of an empty state) or does (its failure shows as
 * the error message): the names that its failure uses.
 */
export const RPC_CALL_NAMES: Readonly<Record<string, { loads: string } | { does: string }>> = {
  bounties: { loads: 'the skill requests' },
  my_listings: { loads: 'your published skills' },
  my_submissions: { loads: 'your submissions' },
  earnings_stats: { loads: 'your earnings' },
  earnings_sales: { loads: 'your sales' },
  earnings_reviews: { loads: 'your reviews' },
  earnings_payouts: { loads: 'your payouts' },
  bounty_fund: { does: 'Posting the request' },
  purchase: { does: 'The checkout' },
  refund: { does: 'The refund request' },
  submit_skill: { does: 'Submitting the skill' },
  profile_save: { does: 'Saving the profile' },
};

/** Why a call failed, as the screen says it: a missing handler, an outage of the cloud, or the text itself. */
export function failureReason(text: string): string {
  return isMissingCommand(text) ? NOT_IN_THIS_VERSION : shownRpcError(text);
}

/** The error message of a failed action ("Submitting the skill failed: ..."), or of a call the table does not name. */
export function actionFailureText(key: string, text: string): string {
  const names = RPC_CALL_NAMES[key];
  const reason = failureReason(text);
  return names && 'does' in names ? `${names.does} failed: ${reason}` : reason;
}

/**
 * The cloud's refusal that a marketplace command answered as a body instead
 * of rejecting: its code and message (or detail), else the one present; null
 * for a reply that is not a refusal.
 */
export function refusalText(reply: unknown): string | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const body = reply as { code?: unknown; message?: unknown; detail?: unknown };
  const code = typeof body.code === 'string' ? body.code : '';
  const message =
    typeof body.message === 'string' ? body.message : typeof body.detail === 'string' ? body.detail : '';
  if (code && message) return `${code}: ${message}`;
  return code || message || null;
}

/**
 * Whether an address that the cloud sent may be opened: https, on the host of
 * one of `bases` (the cloud's and the payment service's addresses).
 */
export function isOpenableServerAddress(url: unknown, bases: readonly string[]): boolean {
  if (typeof url !== 'string') return false;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol !== 'https:') return false;
  return bases.some((base) => {
    try {
      return new URL(base).hostname.toLowerCase() === parsed.hostname.toLowerCase();
    } catch {
      return false;
    }
  });
}

// ---- requests for new skills ------------------------------------------------------------

export interface SkillRequest {
  title: string;
  description: string;
  budget: number | null;
  skillsNeeded: string;
  experienceLevel: string;
  timeline: string;
}

export const REQUEST_REQUIRED = 'Title, description, and budget are required.';

/** The request's arguments, or the validation text. */
export function requestArguments(
  form: SkillRequest,
): { error: string } | { args: { title: string; description: string; reward_cents: number } } {
  if (!form.title || !form.description || !(typeof form.budget === 'number' && form.budget > 0)) {
    return { error: REQUEST_REQUIRED };
  }
  const extras = [
    form.skillsNeeded ? `[skills_needed: ${form.skillsNeeded}]` : '',
    form.experienceLevel ? `[experience_level: ${form.experienceLevel}]` : '',
    form.timeline ? `[timeline: ${form.timeline}]` : '',
  ].filter(Boolean);
  const description = extras.length > 0 ? `${form.description}\n\n${extras.join('\n')}` : form.description;
  return { args: { title: form.title, description, reward_cents: Math.round(form.budget * 100) } };
}

// ---- publishing -----------------------------------------------------------------------------

/** The id of a skill named `name`. */
export function skillIdFrom(name: string): string {
  const id = name
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .replace(/_+/g, '_')
    .slice(0, 50);
  return id || 'skill';
}

/** The comma-separated entries, trimmed, without empties. */
export function commaList(text: string): string[] {
  return text
    .split(',')
    .map((entry) => entry.trim())
    .filter(Boolean);
}

export interface PublishForm {
  name: string;
  description: string;
  category: string;
  version: string;
  price: number | null;
  tags: string;
  sourceCode: string;
}

/** The first failing check of the publishing form, or null when it passes. */
export function publishError(form: PublishForm): string | null {
  if (!form.name.trim()) return 'Skill name is required.';
  if (!form.description.trim()) return 'Description is required.';
  if (!form.category) return 'Category is required.';
  if (!form.version.trim()) return 'Version is required.';
  if (typeof form.price !== 'number' || Number.isNaN(form.price)) return 'Price is required. Enter 0 for free.';
  if (form.price > 0 && form.price < 9.99) {
    return 'Paid skills must be priced at $9.99 or more. Set price to 0 to offer for free.';
  }
  if (commaList(form.tags).length === 0) return 'At least one tag is required.';
  if (!form.sourceCode) return 'Source code file is required.';
  return null;
}

export const ICON_MAX_BYTES = 524_288;
export const PROFILE_IMAGE_MAX_BYTES = 1_048_576;

/** The icon file's type and size check, before it is loaded. */
export function iconFileError(type: string, size: number): string | null {
  if (type !== 'image/png' && type !== 'image/jpeg') return 'Icon must be a PNG or JPEG image.';
  if (size > ICON_MAX_BYTES) return 'Icon file must be under 512 KB.';
  return null;
}

export function iconSizeError(width: number, height: number): string | null {
  return width === 128 && height === 128
    ? null
    : `Icon must be exactly 128 x 128 pixels (yours is ${width} x ${height}).`;
}

export function profileImageError(type: string, size: number): string | null {
  if (!['image/png', 'image/jpeg', 'image/webp'].includes(type)) return 'Profile image must be PNG, JPEG, or WebP.';
  if (size > PROFILE_IMAGE_MAX_BYTES) return 'Profile image must be under 1 MB.';
  return null;
}

/** The bio as the profile preview shows it. */
export function bioPreview(bio: string): string {
  return bio.length > 120 ? `${bio.slice(0, 120)}...` : bio;
}

/** The file name of a path: after the last "/" or "\", else `fallback`. */
export function fileNameOf(path: string, fallback: string): string {
  return path.split(/[/\\]/).pop() || fallback;
}
