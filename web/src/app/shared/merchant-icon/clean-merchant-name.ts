/**
 * Bank descriptions carry the merchant's name among store codes, reference
 * numbers, dates, card words, city and state. Each step removes one kind of
 * noise; the order matters (the state code is only final before the numbers
 * after it are gone, the city only once the codes behind it are).
 */
const NOISE_STEPS: readonly RegExp[] = [
  // Payroll and transfer fields with their values: "DES:PAYROLL", "ID:XXXXX1234".
  /\b(?:DES|ID|INDN):\S*/gi,
  /\b(?:FLAL|PURCHASE|POS|WITHDRAWAL|DEBIT|CREDIT|CHECK\s*CARD|RECURRING|ACH|WIRE|TRANSFER)\b/gi,
  // Dates: 12/31, 1/5/24, 01/05/2024.
  /\b\d{1,2}\/\d{1,2}(?:\/\d{2,4})?\b/g,
  // Masked card or account numbers: XXXX1234.
  /\bx{3,}\d*/gi,
  // A final state code; upper case only, so a final short word stays.
  /\b[A-Z]{2}\s*$/,
  // Store codes after an asterisk: "SQ *BLUE", "TST*4521".
  /\*[a-z0-9]{2,6}\b/gi,
  /\b(?:Mktpl|Ref|Ln|Pmt)\b/gi,
  /\d{5,}/g,
];

const CITY_SUFFIX = /\s*(?:Mountain View|San Francisco|New York|Los Angeles|Brno)$/i;
const LEADING_WWW = /^Www\s*/i;
const WEB_ENDING = /\.(?:Com|Net|Org)\b/gi;

/**
 * The readable merchant name in a bank description: the noise removed,
 * an all-capitals remainder of more than two characters shown in
 * capitalised words. A description that cleans down to nothing is returned
 * unchanged.
 */
export function cleanMerchantName(text: string): string {
  let name = text;
  for (const step of NOISE_STEPS) name = name.replace(step, '');
  name = name.replace(/\s{2,}/g, ' ').trim();
  name = name.replace(CITY_SUFFIX, '').replace(LEADING_WWW, '').replace(WEB_ENDING, '').trim();
  if (name.length > 2 && name === name.toUpperCase()) name = capitalizeWords(name.toLowerCase());
  return name === '' ? text : name;
}

/** Upper-cases the first character of every blank-separated word. */
export function capitalizeWords(text: string): string {
  return text.replace(/(^|\s)(\S)/g, (_, before: string, first: string) => before + first.toUpperCase());
}
