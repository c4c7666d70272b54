import { UpdateInfo } from '../core/native/commands';

/**
 * The host name under which this program's shell serves the page. A page
 * seen under it is the shell's own, which updates itself no other way: the
 * page's update check does not run there.
 */
export const SHELL_HOST_NAME = '127.0.0.1';

/** True when the update check runs: inside the shell, for a page not served under the shell's own host name. */
export function updateCheckRuns(isDesktop: boolean, hostname: string): boolean {
  return isDesktop && hostname !== SHELL_HOST_NAME;
}

/** What the update check uses of the updater plugin. */
export interface UpdaterPorts {
  /** `plugin:updater|check`: the newest update, or null when there is none. */
  check(): Promise<UpdateInfo | null>;
  /** `plugin:updater|download_and_install` of that update. */
  downloadAndInstall(update: UpdateInfo): Promise<unknown>;
}

/**
 * Looks for an update and, when there is one, downloads and installs it.
 * Resolves true once one is installed (the page then offers a restart);
 * false when there is none or anything failed (written to the console only).
 */
export async function installAvailableUpdate(updater: UpdaterPorts): Promise<boolean> {
  try {
    const update = await updater.check();
    if (update === null || update === undefined) return false;
    console.info(`[Updater] Update available: ${update.version}`);
    await updater.downloadAndInstall(update);
    return true;
  } catch (err) {
    console.error('[Updater] Update check failed:', err);
    return false;
  }
}
