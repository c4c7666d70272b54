// The well-known merchants and the initials rule, shared by the page's
// merchant-icon service and by the build step that draws the stand-in icon
// tiles (web/scripts/merchant-icons.mjs), so that a tile shows the same
// initials on the same colour as the disc the page draws without it.
// Plain JavaScript so that Node can run it at build time; the types are in
// merchant-table.d.mts.

/**
 * Tried in this order; the first pattern that matches a bank description
 * wins. `key` is the merchant's manifest key (its web domain), empty when
 * the merchant has no icon.
 */
export const MERCHANT_PATTERNS = Object.freeze([
  { pattern: /\b5\/3\b.*mortgage/i, name: 'Fifth Third Bank', key: '53.com' },
  { pattern: /\bamazon\s*mktpl/i, name: 'Amazon', key: 'amazon.com' },
  { pattern: /\bamazon\s*prime/i, name: 'Amazon Prime', key: 'amazon.com/prime' },
  { pattern: /\bamazon/i, name: 'Amazon', key: 'amazon.com' },
  { pattern: /\bgoogle\s*\*\s*fi\b/i, name: 'Google Fi', key: 'fi.google.com' },
  { pattern: /\bgoogle\s*\*\s*storage/i, name: 'Google One', key: 'one.google.com' },
  { pattern: /\bgoogle\s*\*\s*cloud/i, name: 'Google Cloud', key: 'cloud.google.com' },
  { pattern: /\bgoogle\s*\*/i, name: 'Google', key: 'google.com' },
  { pattern: /\bcostco\.com|^www\s*costco/i, name: 'Costco', key: 'costco.com' },
  { pattern: /\bcostco\s*whse/i, name: 'Costco', key: 'costco.com' },
  { pattern: /\bhomedepot\.com|home\s*depot/i, name: 'Home Depot', key: 'homedepot.com' },
  { pattern: /\bwalmart/i, name: 'Walmart', key: 'walmart.com' },
  { pattern: /\btarget\b/i, name: 'Target', key: 'target.com' },
  { pattern: /\bnetflix/i, name: 'Netflix', key: 'netflix.com' },
  { pattern: /\bspotify/i, name: 'Spotify', key: 'spotify.com' },
  { pattern: /\bapple\.com\/bill|apple\s*bill/i, name: 'Apple', key: 'apple.com' },
  { pattern: /\bhulu/i, name: 'Hulu', key: 'hulu.com' },
  { pattern: /\bdisney\s*plus|disney\+/i, name: 'Disney+', key: 'disneyplus.com' },
  { pattern: /\buber\s*eats/i, name: 'Uber Eats', key: 'ubereats.com' },
  { pattern: /\buber\b/i, name: 'Uber', key: 'uber.com' },
  { pattern: /\bdoordash/i, name: 'DoorDash', key: 'doordash.com' },
  { pattern: /\bgrubhub/i, name: 'Grubhub', key: 'grubhub.com' },
  { pattern: /\bstarbucks/i, name: 'Starbucks', key: 'starbucks.com' },
  { pattern: /\bvenmo/i, name: 'Venmo', key: 'venmo.com' },
  { pattern: /\bpaypal/i, name: 'PayPal', key: 'paypal.com' },
  { pattern: /\bzelle/i, name: 'Zelle', key: 'zellepay.com' },
  { pattern: /\bchick-?fil-?a/i, name: 'Chick-fil-A', key: 'chick-fil-a.com' },
  { pattern: /\bmcdonalds|mcdonald's/i, name: "McDonald's", key: 'mcdonalds.com' },
  { pattern: /\bsubway\b/i, name: 'Subway', key: 'subway.com' },
  { pattern: /\bchipotle/i, name: 'Chipotle', key: 'chipotle.com' },
  { pattern: /\bwhole\s*foods/i, name: 'Whole Foods', key: 'wholefoodsmarket.com' },
  { pattern: /\btrader\s*joe/i, name: "Trader Joe's", key: 'traderjoes.com' },
  { pattern: /\bkroger/i, name: 'Kroger', key: 'kroger.com' },
  { pattern: /\bcvs\b/i, name: 'CVS', key: 'cvs.com' },
  { pattern: /\bwalgreens/i, name: 'Walgreens', key: 'walgreens.com' },
  { pattern: /\blowes\b|lowe'?s/i, name: "Lowe's", key: 'lowes.com' },
  { pattern: /\bbest\s*buy/i, name: 'Best Buy', key: 'bestbuy.com' },
  { pattern: /\bfidelity/i, name: 'Fidelity', key: 'fidelity.com' },
  { pattern: /\bvanguard/i, name: 'Vanguard', key: 'vanguard.com' },
  { pattern: /\bcomcast|xfinity/i, name: 'Xfinity', key: 'xfinity.com' },
  { pattern: /\batt\b|at&t/i, name: 'AT&T', key: 'att.com' },
  { pattern: /\bt-?mobile/i, name: 'T-Mobile', key: 't-mobile.com' },
  { pattern: /\bverizon/i, name: 'Verizon', key: 'verizon.com' },
  { pattern: /\bstate\s*farm/i, name: 'State Farm', key: 'statefarm.com' },
  { pattern: /\bgeico/i, name: 'GEICO', key: 'geico.com' },
  { pattern: /\bprogressive\b/i, name: 'Progressive', key: 'progressive.com' },
  { pattern: /\ballstate/i, name: 'Allstate', key: 'allstate.com' },
  { pattern: /\btjmaxx|tj\s*maxx/i, name: 'TJ Maxx', key: 'tjmaxx.com' },
  { pattern: /\bglobal-?e\b/i, name: 'Global-e', key: '' },
].map((row) => Object.freeze(row)));

/** The colours of the initials discs, picked by a hash of the name. */
export const INITIALS_PALETTE = Object.freeze([
  '#6366f1',
  '#8b5cf6',
  '#ec4899',
  '#f43f5e',
  '#f97316',
  '#eab308',
  '#22c55e',
  '#14b8a6',
  '#06b6d4',
  '#3b82f6',
]);

/**
 * Two initials and a colour for a name: the first letters of the first two
 * words, or the first two characters of a single word, or the only
 * character, or "?" for an empty name. The colour depends on the whole
 * untrimmed name, so one name always gets the same colour.
 */
export function generateInitials(name) {
  return { text: initialsOf(name), color: INITIALS_PALETTE[Math.abs(nameHash(name)) % INITIALS_PALETTE.length] };
}

function initialsOf(name) {
  const words = name.trim().split(/\s+/).filter((word) => word !== '');
  if (words.length === 0) return '?';
  // Whole code points, so that a character outside the BMP stays whole.
  const first = [...words[0]];
  if (words.length >= 2) return (first[0] + [...words[1]][0]).toUpperCase();
  return first.slice(0, 2).join('').toUpperCase();
}

/** A 32-bit signed string hash over UTF-16 code units (h = h * 31 + c). */
function nameHash(name) {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  return h;
}
