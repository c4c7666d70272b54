import { DesktopService } from '../core/native/desktop.service';

export const USER_NAME_KEY = 'wexo_user_name';
export const USER_EMAIL_KEY = 'wexo_user_email';

export function readStoredText(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

/**
 * Keeps the display name and e-mail in page storage and in the stored user
 * profile (its other fields unchanged). Failures of the two native calls are
 * ignored: the page's own copy is what the screens read first.
 */
export async function saveProfileNameAndEmail(desktop: DesktopService, name: string, email: string): Promise<void> {
  const trimmedName = name.trim();
  const trimmedEmail = email.trim();
  try {
    localStorage.setItem(USER_NAME_KEY, trimmedName);
    localStorage.setItem(USER_EMAIL_KEY, trimmedEmail);
  } catch {
    // Storage switched off: the native profile still gets them.
  }
  try {
    const stored = await desktop.invoke('get_user_profile', {});
    const profile = stored && typeof stored === 'object' && !Array.isArray(stored) ? { ...(stored as object) } : {};
    await desktop.invoke('save_user_profile', { profile: { ...profile, name: trimmedName, email: trimmedEmail } });
  } catch (err) {
    console.warn('[Settings] profile save failed:', err);
  }
}
