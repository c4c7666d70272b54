/** A marketplace developer's payout figures as the account screen shows them. */

export interface Balances {
  held_cents: number;
  available_cents: number;
  paid_out_cents: number;
  stripe_connect_status: string;
  stripe_available_cents: number;
  stripe_pending_cents: number;
}

export interface Payout {
  payout_id: string;
  amount_cents: number;
  created_at: string;
  status: string;
}

export const EMPTY_BALANCES: Balances = {
  held_cents: 0,
  available_cents: 0,
  paid_out_cents: 0,
  stripe_connect_status: 'none',
  stripe_available_cents: 0,
  stripe_pending_cents: 0,
};

/** The least that "Withdraw" takes out. */
export const MIN_WITHDRAW_CENTS = 5_000;

const cents = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function balancesFrom(answer: Record<string, unknown>): Balances {
  return {
    held_cents: cents(answer['held_cents']),
    available_cents: cents(answer['available_cents']),
    paid_out_cents: cents(answer['paid_out_cents']),
    stripe_connect_status: typeof answer['stripe_connect_status'] === 'string' ? answer['stripe_connect_status'] : 'none',
    stripe_available_cents: cents(answer['stripe_available_cents']),
    stripe_pending_cents: cents(answer['stripe_pending_cents']),
  };
}

/** "$" and the cents as dollars with two decimals. */
export function centsText(value: number): string {
  return `$${(value / 100).toFixed(2)}`;
}

export const CONNECT_STATUS: Readonly<Record<string, { line: string; badge: string }>> = {
  active: { line: 'Connected — payouts enabled', badge: 'Active' },
  pending: { line: 'Onboarding in progress', badge: 'Pending' },
  restricted: { line: 'Action required — complete onboarding', badge: 'Restricted' },
};

export function connectStatus(status: string): { line: string; badge: string } {
  return CONNECT_STATUS[status] ?? { line: 'Not set up', badge: 'Not Set Up' };
}

/** "MM/dd/yyyy" of a date text; the text itself when it cannot be read. */
export function payoutDate(text: string): string {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getMonth() + 1)}/${two(date.getDate())}/${date.getFullYear()}`;
}
