import { errorText } from '../../chat/chat-rules';
import { BridgeService } from '../../core/native/bridge.service';
import { DesktopService } from '../../core/native/desktop.service';
import { readSessionEntry } from '../../core/storage/session-storage';
import { ExtraEntry, USER_FILE_PREFIX, VAULT_FIELDS, identityFilesDocument, listFrom, parseStored } from './identity-records';

/**
 * Writes the uploaded identity files that this session holds into the native
 * side's "myinfo" file. Resolves with "" when it worked or there was nothing
 * to write, else with the failure's text; never rejects.
 */
export async function saveIdentityFiles(desktop: DesktopService, entries: ExtraEntry[]): Promise<string> {
  const content = identityFilesDocument(entries, (key) => readSessionEntry(USER_FILE_PREFIX + key));
  if (!content) return '';
  try {
    await desktop.invoke('save_user_file', { file_type: 'myinfo', content });
    return '';
  } catch (err) {
    console.log('[MyInfo] save_user_file failed:', err);
    return errorText(err, 'write failed');
  }
}

/** At start: the identity entries from the vault, and their files handed over again. Failures are ignored. */
export async function resendIdentityFiles(bridge: BridgeService, desktop: DesktopService): Promise<void> {
  try {
    const stored = await bridge.sendRpcAsync('vault_get', { field_path: VAULT_FIELDS.extra });
    const entries = listFrom<ExtraEntry>(parseStored(stored.value));
    if (entries) await saveIdentityFiles(desktop, entries);
  } catch {
    // Nothing stored or readable: there is nothing to hand over.
  }
}
