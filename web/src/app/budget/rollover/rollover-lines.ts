import { moneyText } from '../../core/finance/money-text';

/** How each rollover mode reads on the screen; another mode shows as it comes. */
const MODE_LABELS: Readonly<Record<string, string>> = {
  carry_positive: 'Carry surplus',
  carry_full_signed: 'Carry full',
  no_rollover: 'No rollover',
};

export function modeLabel(mode: string): string {
  return MODE_LABELS[mode] ?? mode;
}

/** "$1,234.50", "-$20.00"; a missing amount is "$0.00". */
export function rolloverMoney(value: number | null | undefined): string {
  return moneyText(typeof value === 'number' && Number.isFinite(value) ? value : 0);
}

/** The colour of an amount: "up" for 0 or more, "down" below 0 (totals and remaining amounts). */
export function signTone(value: number | null | undefined): 'up' | 'down' {
  return (value ?? 0) < 0 ? 'down' : 'up';
}

/** The colour of a carried amount: "up" above 0, "down" below 0, "flat" at 0. */
export function carryTone(value: number | null | undefined): 'up' | 'down' | 'flat' {
  const amount = value ?? 0;
  return amount > 0 ? 'up' : amount < 0 ? 'down' : 'flat';
}
