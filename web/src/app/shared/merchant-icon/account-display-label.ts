/**
 * An account's label: "Chase - 1234" from the institution and the last four
 * digits; the account name stands in for a missing institution, with a
 * trailing copy of the last four ("Checking ...1234") taken off it. Without
 * last four digits (the pseudo account of imported rows) the name alone is
 * the label, the institution only when there is no name. Missing values
 * count as empty; with nothing to show the label is empty.
 */
export function accountDisplayLabel(
  institution: string | null | undefined,
  lastFour: string | null | undefined,
  accountName: string | null | undefined,
): string {
  const bank = (institution ?? '').trim();
  const last = (lastFour ?? '').trim();
  const name = withoutLastFour((accountName ?? '').trim(), last);
  if (last === '') return name !== '' ? name : bank;
  const base = bank !== '' ? bank : name;
  return base !== '' ? `${base} - ${last}` : `- ${last}`;
}

/** The name without a final "…1234", "- 1234", "•••• 1234" or "··1234" that repeats the last four. */
function withoutLastFour(name: string, last: string): string {
  if (name === '' || last === '') return name;
  const tail = new RegExp(`[\\s\\-·•.]*(?:\\.{2,3}|·{2,3})?\\s*${escapeRegExp(last)}\\s*$`);
  return name.replace(tail, '').trim();
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
