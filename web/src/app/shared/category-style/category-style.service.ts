import { Injectable } from '@angular/core';

/**
 * The colour family of a category's pill: a palette name of the page's
 * utility classes, "brand" for the accent colour, or "default" for the grey
 * pill of categories without a family of their own.
 */
export type PillFamily =
  | 'brand'
  | 'default'
  | 'emerald'
  | 'lime'
  | 'blue'
  | 'amber'
  | 'purple'
  | 'cyan'
  | 'red'
  | 'indigo'
  | 'sky'
  | 'teal'
  | 'orange'
  | 'violet'
  | 'rose'
  | 'slate'
  | 'pink'
  | 'fuchsia'
  | 'zinc';

export interface CategoryStyle {
  /** A name of the page's icon set. */
  icon: string;
  /** A hex colour, for chart series and markers. */
  color: string;
  pill: PillFamily;
}

/** The style of any category the table does not name (and of "Uncategorized"). */
export const OTHER_CATEGORY_STYLE: CategoryStyle = Object.freeze({ icon: 'square', color: '#6b7280', pill: 'default' });

/** The known categories; names match exactly, case included. */
export const CATEGORY_STYLES: Readonly<Record<string, CategoryStyle>> = Object.freeze({
  Housing: { icon: 'building-2', color: '#8b5cf6', pill: 'brand' },
  'Food & Dining': { icon: 'store', color: '#059669', pill: 'emerald' },
  Groceries: { icon: 'shopping-cart', color: '#65a30d', pill: 'lime' },
  Transportation: { icon: 'credit-card', color: '#2563eb', pill: 'blue' },
  Shopping: { icon: 'shopping-bag', color: '#d97706', pill: 'amber' },
  Entertainment: { icon: 'play', color: '#7c3aed', pill: 'purple' },
  Income: { icon: 'dollar-sign', color: '#059669', pill: 'emerald' },
  'Utilities & Phone': { icon: 'plug', color: '#0891b2', pill: 'cyan' },
  'Health & Medical': { icon: 'shield', color: '#dc2626', pill: 'red' },
  'Software & Subscriptions': { icon: 'code', color: '#4f46e5', pill: 'indigo' },
  Insurance: { icon: 'shield-check', color: '#0284c7', pill: 'sky' },
  Travel: { icon: 'globe', color: '#0d9488', pill: 'teal' },
  Tax: { icon: 'receipt', color: '#ea580c', pill: 'orange' },
  Investments: { icon: 'trending-up', color: '#7c3aed', pill: 'violet' },
  'Loan & Debt': { icon: 'landmark', color: '#e11d48', pill: 'rose' },
  'Transfers & Fees': { icon: 'repeat', color: '#64748b', pill: 'slate' },
  Transfer: { icon: 'repeat', color: '#64748b', pill: 'default' },
  'Charity & Gifts': { icon: 'award', color: '#db2777', pill: 'pink' },
  Education: { icon: 'lightbulb', color: '#a855f7', pill: 'fuchsia' },
  'Personal Care': { icon: 'user', color: '#e11d48', pill: 'rose' },
  Business: { icon: 'building-2', color: '#52525b', pill: 'zinc' },
  'Credit Card Payment': { icon: 'credit-card', color: '#ea580c', pill: 'default' },
  'Home Improvement': { icon: 'building-2', color: '#0891b2', pill: 'default' },
  Phone: { icon: 'plug', color: '#0891b2', pill: 'default' },
  Paychecks: { icon: 'dollar-sign', color: '#059669', pill: 'default' },
  'Other Income': { icon: 'dollar-sign', color: '#059669', pill: 'default' },
  Miscellaneous: { icon: 'square', color: '#6b7280', pill: 'default' },
});

const BRAND_PILL = 'bg-[#f10065]/10 text-[#f10065] dark:bg-[#f10065]/10 dark:text-[#f10065]/80';
const DEFAULT_PILL = 'bg-gray-100 text-gray-600 dark:bg-gray-800 dark:text-gray-400';
/** Families whose light background is one step darker, so that the pill stands off a white card. */
const DEEPER_BACKGROUND: ReadonlySet<PillFamily> = new Set(['slate', 'zinc']);

/** The utility classes of a family's pill (styles/category-pills.css defines each of them). */
export function pillClasses(family: PillFamily): string {
  if (family === 'brand') return BRAND_PILL;
  if (family === 'default') return DEFAULT_PILL;
  const light = DEEPER_BACKGROUND.has(family) ? 100 : 50;
  return `bg-${family}-${light} text-${family}-600 dark:bg-${family}-500/10 dark:text-${family}-400`;
}

/** The style of `category`; an unknown, empty or differently cased name gets the other-category style. */
export function categoryStyle(category: string | null | undefined): CategoryStyle {
  return category && Object.hasOwn(CATEGORY_STYLES, category) ? CATEGORY_STYLES[category] : OTHER_CATEGORY_STYLE;
}

/**
 * The look of a spending category, the same on every screen: its icon, its
 * colour and the classes of the pill its name is shown in.
 */
@Injectable({ providedIn: 'root' })
export class CategoryStyleService {
  /** The icon name of `category`, for the `icon` pipe. */
  icon(category: string | null | undefined): string {
    return categoryStyle(category).icon;
  }

  /** The colour of `category` as a hex text. */
  color(category: string | null | undefined): string {
    return categoryStyle(category).color;
  }

  /** The pill's class list for `category`; an empty category gets the default pill. */
  classes(category: string | null | undefined): string {
    return pillClasses(categoryStyle(category).pill);
  }
}
