/** The templates screen's records and categories, built from the rows. */
import { TEMPLATE_GROUPS } from './template-rows';

export interface Template {
  id: string;
  title: string;
  description: string;
  prompt: string;
  icon: string;
  category: string;
  skill_id?: string;
  skill_name?: string;
}

export interface TemplateCategory {
  id: string;
  shortLabel: string;
  label: string;
  icon: string;
}

export const TEMPLATE_CATEGORIES: readonly TemplateCategory[] = [
  { id: 'daily', shortLabel: 'Daily', label: 'Daily Spending', icon: 'wallet' },
  { id: 'monthly', shortLabel: 'Monthly', label: 'Monthly Overview', icon: 'chart-pie' },
  { id: 'categories', shortLabel: 'Categories', label: 'Categories & Breakdown', icon: 'folder' },
  { id: 'food', shortLabel: 'Food & Dining', label: 'Food & Dining', icon: 'utensils' },
  { id: 'shopping', shortLabel: 'Shopping', label: 'Shopping & Retail', icon: 'shopping-cart' },
  { id: 'transport', shortLabel: 'Transport', label: 'Transportation', icon: 'truck' },
  { id: 'bills', shortLabel: 'Bills', label: 'Bills & Utilities', icon: 'receipt' },
  { id: 'subscriptions', shortLabel: 'Subscriptions', label: 'Subscriptions & Recurring', icon: 'repeat' },
  { id: 'income', shortLabel: 'Income', label: 'Income & Deposits', icon: 'dollar-sign' },
  { id: 'accounts', shortLabel: 'Accounts', label: 'Account Overview', icon: 'credit-card' },
  { id: 'trends', shortLabel: 'Trends', label: 'Trends & Patterns', icon: 'trending-up' },
  { id: 'search', shortLabel: 'Search', label: 'Search & Find', icon: 'search' },
];

export function templateCategory(id: string): TemplateCategory {
  return TEMPLATE_CATEGORIES.find((c) => c.id === id) ?? { id, shortLabel: id, label: id, icon: 'sparkles' };
}

export const TEMPLATES: readonly Template[] = TEMPLATE_GROUPS.flatMap((group) =>
  group.rows.map(([title, description, prompt], i) => ({
    id: `bk_${group.key}_${i + 1}`,
    title,
    description,
    prompt,
    icon: templateCategory(group.category).icon,
    category: group.category,
  })),
);
