import { ForecastDay } from '../src/app/shared/charts/timeline-chart/forecast-day';

/**
 * Fixed sample data for the kit gallery. One merchant and one category name
 * carry markup, as bank descriptions and CSV files may: the gallery's test
 * checks that they show as text.
 */
export const MARKUP_NAME = '<img src=x onerror=alert(1)>';

export const MONTHS = ['Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export const NET_WORTH = [18250.4, 19120.75, 18740.1, 20415.9, 21980.35, 23105.6];

export interface CashFlow {
  income: number[];
  expenses: number[];
}

/** Two months' worth of cash flow sets; the gallery's button switches between them. */
export const CASH_FLOWS: readonly CashFlow[] = [
  { income: [5200, 5200, 5450, 5200, 6100, 5200], expenses: [4100, 4820, 3975, 5230, 4410, 6020] },
  { income: [3000, 3400, 3100, 3900, 4200, 4500], expenses: [2500, 2100, 3600, 2900, 3100, 2700] },
];

export const SPENDING_BY_CATEGORY: readonly { category: string; amount: number }[] = [
  { category: 'Housing', amount: 1850 },
  { category: 'Food & Dining', amount: 642.18 },
  { category: 'Groceries', amount: 488.52 },
  { category: 'Transportation', amount: 310.4 },
  { category: 'Shopping', amount: 275.99 },
  { category: MARKUP_NAME, amount: 240.0 },
  { category: 'Utilities & Phone', amount: 198.73 },
  { category: 'Entertainment', amount: 96.5 },
];

/** The categories whose pills the gallery shows, with one unknown and one empty name. */
export const PILL_CATEGORIES: readonly string[] = [
  'Housing',
  'Food & Dining',
  'Groceries',
  'Transportation',
  'Shopping',
  'Entertainment',
  'Income',
  'Utilities & Phone',
  'Health & Medical',
  'Software & Subscriptions',
  'Insurance',
  'Travel',
  'Tax',
  'Investments',
  'Loan & Debt',
  'Transfers & Fees',
  'Charity & Gifts',
  'Education',
  'Personal Care',
  'Business',
  'Uncategorized',
  MARKUP_NAME,
];

/**
 * Ninety forecast days from March 1st 2026: the balance rises by the income
 * of the 1st and the 15th and falls with daily spending and the rent of the
 * 5th; days under $600 are pressure points (more than five of them).
 */
export function sampleForecast(): ForecastDay[] {
  const days: ForecastDay[] = [];
  let balance = 1800;
  for (let i = 0; i < 90; i++) {
    const date = new Date(2026, 2, 1 + i);
    const day = date.getDate();
    const income = day === 1 || day === 15 ? 2100 : 0;
    const spending = 62 + (i % 7) * 9 + (day === 5 ? 1900 : 0);
    balance += income - spending;
    const spread = 40 + i * 6;
    days.push({
      date: `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`,
      predicted_balance: Math.round(balance * 100) / 100,
      upper_bound: Math.round((balance + spread) * 100) / 100,
      lower_bound: Math.round((balance - spread) * 100) / 100,
      predicted_income: income,
      predicted_spending: spending,
      recurring_events: [],
      signals: [],
      is_pressure_point: balance < 600,
    });
  }
  return days;
}
