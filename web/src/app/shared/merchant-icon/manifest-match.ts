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
 * First by the whole name: equal to a key's stem, or one of them a long
 * enough prefix of the other; then by the name's first two words joined, or
 * its first word alone when that has four letters or more.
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
  if (words.length === 0) return '';
  const first = words[0];
  const pair = words.length >= 2 ? first + words[1] : null;
  const byWords = keys.find(({ stem }) => stem === pair || (first.length >= 4 && stem === first));
  return byWords ? byWords.key : '';
}

function namesStem(probe: string, stem: string): boolean {
  if (probe === stem) return true;
  if (probe.length >= 4 && stem.length >= 4 && probe.startsWith(stem)) return true;
  return probe.length >= 5 && stem.startsWith(probe) && probe.length >= 0.6 * stem.length;
}
