/** The text rules of the identity screen: how fields are normalised and masked. Pure functions. */

const digitsOf = (text: string) => text.replace(/\D/g, '');

/** 10 digits "(555) 123-4567", 11 beginning with 1 "+1 (555) 123-4567", else the trimmed input. */
export function formatPhone(text: string): string {
  const d = digitsOf(text);
  if (d.length === 10) return `(${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6)}`;
  if (d.length === 11 && d.startsWith('1')) return `+1 (${d.slice(1, 4)}) ${d.slice(4, 7)}-${d.slice(7)}`;
  return text.trim();
}

/** Each word's first character upper-case and the rest lower-case. */
export function titleCase(text: string): string {
  return text.trim().replace(/\w\S*/g, (word) => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase());
}

export function maskSsn(text: string): string {
  const d = digitsOf(text);
  return d.length <= 4 ? '****' : `***-**-${d.slice(-4)}`;
}

export function maskDateOfBirth(text: string): string {
  const match = /^(\d{4})-\d{2}-\d{2}$/.exec(text.trim());
  return match ? `**/**/${match[1]}` : '**/**/****';
}

/** Stars for all but the last four characters; four or fewer show "****". */
export function maskLicence(text: string): string {
  const chars = [...text];
  return chars.length <= 4 ? '****' : `${'*'.repeat(chars.length - 4)}${chars.slice(-4).join('')}`;
}

/** The same rule on the digits only. */
export function maskLastFour(text: string): string {
  const d = digitsOf(text);
  return d.length <= 4 ? '****' : `${'*'.repeat(d.length - 4)}${d.slice(-4)}`;
}

export function cardLastFour(number: string): string {
  const d = digitsOf(number);
  return d ? d.slice(-4) : '????';
}

export const maskRouting = maskLicence;
