/** The merchant-icon manifest: manifest key (web domain) → icon file name under "/merchant-icons/". */
export type IconManifest = Record<string, string>;

/** A manifest key with the stem that names are compared against. */
export interface ManifestKey {
  key: string;
  /** The key without its last dot and what follows, letters and digits only: "amazon.com/prime" → "amazon". */
  stem: string;
}

/** The manifest's keys in order, each with its stem, computed once per manifest. */
export function manifestKeys(manifest: IconManifest): ManifestKey[] {
  return Object.keys(manifest).map((key) => ({ key, stem: keyStem(key) }));
}

function keyStem(key: string): string {
  const dot = key.lastIndexOf('.');
  return (dot < 0 ? key : key.slice(0, dot)).toLowerCase().replace(/[^a-z0-9]/g, '');
}

/**
 * The manifest key of a merchant known only by its display name, or empty.
 * First by the whole name: equal to a key's stem, or the name cut short, a
 * long enough beginning of a stem; then by the name's first two words
 * joined. A name that only begins with a stem ("Ringwald Bakery", "Cavalier
 * Cleaners") or whose first word alone is one ("Farmers Row Produce", "Delta
 * Dental") is not that merchant: such words are common in local names, and
 * the brands among them come with their profiles from the native side.
 */
export function matchManifestKey(displayName: string, keys: readonly ManifestKey[]): string {
  const probe = displayName.toLowerCase().replace(/[^a-z0-9]/g, '');
  const byName = keys.find(({ stem }) => namesStem(probe, stem));
  if (byName) return byName.key;

  const words = displayName
    .toLowerCase()
    .replace(/[^a-z\s]/g, '')
    .split(/\s+/)
    .filter((word) => word !== '');
  if (words.length < 2) return '';
  const pair = words[0] + words[1];
  const byWords = keys.find(({ stem }) => stem === pair);
  return byWords ? byWords.key : '';
}

function namesStem(probe: string, stem: string): boolean {
  if (probe === stem) return true;
  return probe.length >= 5 && stem.startsWith(probe) && probe.length >= 0.6 * stem.length;
}
