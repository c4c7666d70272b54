/** How the device-pairing section reads the cloud backup's health. */

export type PairingHealth = '' | 'ok' | 'has_bundle' | 'not_authenticated' | 'unavailable' | 'endpoint_missing';

/** `health` as a text, or as an object whose first key names it (with that key's `detail`). */
export function readHealth(health: unknown): { health: string; detail: string } {
  if (typeof health === 'string') return { health, detail: '' };
  if (health && typeof health === 'object') {
    const [key] = Object.keys(health);
    if (key !== undefined) {
      const value = (health as Record<string, unknown>)[key];
      const detail = value && typeof value === 'object' ? (value as { detail?: unknown }).detail : undefined;
      return { health: key, detail: typeof detail === 'string' ? detail : '' };
    }
  }
  return { health: '', detail: '' };
}

/** The healths under which copying cannot work. */
export function blocksCopy(health: string): boolean {
  return health === 'endpoint_missing' || health === 'unavailable' || health === 'not_authenticated';
}

export const NO_BUNDLE =
  'No bundle found for this Wexo account yet. Open Wexo on your main device first so it pushes a copy, then try again here.';
export const ENDPOINT_MISSING_ERROR =
  'Device pairing is temporarily unavailable — the Wexo cloud is updating. Please try again in a few minutes.';
export const KEY_DID_NOT_WORK =
  "That key didn't work. Make sure you're signed in with the same Wexo account and the key matches.";
