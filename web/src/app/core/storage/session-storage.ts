/**
 * Session storage that may be unusable (refused by the browser, full): a read
 * of unusable storage finds nothing, and a write or removal there is lost,
 * which costs only what the entry would have saved.
 */

/** The entry's text, or null when it is missing or storage is unusable. */
export function readSessionEntry(key: string): string | null {
  try {
    return sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes the entry; false when storage refused it. */
export function writeSessionEntry(key: string, value: string): boolean {
  try {
    sessionStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeSessionEntry(key: string): void {
  try {
    sessionStorage.removeItem(key);
  } catch {
    // Unusable storage holds nothing to remove.
  }
}
