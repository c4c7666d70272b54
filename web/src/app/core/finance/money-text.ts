/** Whole dollars and cents in the en-US form: "1,234.50". */
const DOLLARS = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/**
 * A signed sum of money as the finance screens show it: "$" and the
 * magnitude with thousands separators and two decimals, "-" before a
 * negative value ("-$1,234.50").
 */
export function moneyText(value: number): string {
  const text = `$${DOLLARS.format(Math.abs(value))}`;
  // A value that rounds to zero cents shows no sign: "-$0.00" would read as a debt.
  return value < 0 && text !== '$0.00' ? `-${text}` : text;
}
