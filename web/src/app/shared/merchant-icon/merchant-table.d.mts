/** One well-known merchant: how its bank descriptions look and what the page shows. */
export interface MerchantPattern {
  readonly pattern: RegExp;
  /** The name shown for every matching description. */
  readonly name: string;
  /** The merchant's manifest key (web domain); empty when it has no icon. */
  readonly key: string;
}

/** Initials for a disc: one or two upper-case characters, and a palette colour. */
export interface Initials {
  text: string;
  color: string;
}

export const MERCHANT_PATTERNS: readonly MerchantPattern[];
export const INITIALS_PALETTE: readonly string[];
export function generateInitials(name: string): Initials;
