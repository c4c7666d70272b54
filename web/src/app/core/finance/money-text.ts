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

/** A money text as the detectors write it: an optional sign, an optional "$", digits with optional separators and cents. */
const MONEY_PATTERN = /^\s*(-)?\s*\$?\s*(-)?\s*(\d[\d,]*(?:\.\d+)?)\s*$/;

/**
 * A sum given as a number or as a money text ("$1020.00", "-12.5",
 * "$1,020") in the money form of `moneyText` ("$1,020.00"); a text that is
 * no plain sum ("$5/mo", "about $5") is answered as it came, and anything
 * else as "".
 */
export function moneyShownText(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? moneyText(value) : '';
  if (typeof value !== 'string') return '';
  const match = MONEY_PATTERN.exec(value);
  if (!match) return value;
  const magnitude = Number(match[3].replace(/,/g, ''));
  if (!Number.isFinite(magnitude)) return value;
  return moneyText(match[1] || match[2] ? -magnitude : magnitude);
}
