/** Pulls closer together than this are skipped unless forced. */
export const PULL_SPACING_MS = 30_000;

/** How often the page pulls while it runs. */
export const PULL_INTERVAL_MS = 300_000;

/** What the cloud-backup pull uses of the page. */
export interface BackupPullPorts {
  /** `vault_ensure_key`: creates the vault key when none is stored. */
  ensureKey(): Promise<unknown>;
  /** `vault_sync_backfill`: uploads the local bank credentials when the account has no backup yet. */
  backfill(): Promise<unknown>;
  /** `vault_sync_auto_pull`: restores the bank credentials from the cloud backup. */
  autoPull(): Promise<{ pulled?: unknown }>;
  purgeAllCaches(): void;
  refreshAll(): void;
}

export interface PullOptions {
  /** Pull even when the last answered pull is less than 30 seconds old. */
  force?: boolean;
  /** Reload the finance data when new credentials arrived; on unless said otherwise. */
  refresh?: boolean;
}

/**
 * Keeps this device's bank credentials in step with the account's cloud
 * backup: one bootstrap at start, then a pull when the page becomes visible
 * again, when the window gains focus and every five minutes. At most one
 * pull runs at a time, and unforced pulls keep 30 seconds apart. Failures
 * are written to the console only.
 */
export class CloudBackupPull {
  private inFlight = false;
  /** When the last pull was answered (ms since 1970); 0 before the first. */
  private lastPullAt = 0;
  private interval: ReturnType<typeof setInterval> | undefined;
  private readonly listeners: { target: EventTarget; type: string; listener: () => void }[] = [];

  constructor(private readonly ports: BackupPullPorts) {}

  /**
   * The start-up bootstrap: ensure the vault key, backfill, then a forced
   * pull that does not reload. Resolves true when new credentials were pulled
   * (the finance caches are then purged; the caller reloads them once the
   * page is ready); any failure counts as not pulled.
   */
  async bootstrap(): Promise<boolean> {
    let pulled = false;
    try {
      await this.ports.ensureKey();
      await this.ports.backfill();
      pulled = await this.pull('bootstrap', { force: true, refresh: false });
    } catch (err) {
      console.warn('[VaultSync] cloud backup bootstrap failed:', err);
    }
    if (pulled) this.ports.purgeAllCaches();
    return pulled;
  }

  /** One pull; resolves true when new credentials were restored. Never rejects. */
  async pull(reason: string, { force = false, refresh = true }: PullOptions = {}): Promise<boolean> {
    if (this.inFlight) return false;
    if (!force && Date.now() - this.lastPullAt < PULL_SPACING_MS) return false;
    this.inFlight = true;
    try {
      const answer = await this.ports.autoPull();
      this.lastPullAt = Date.now();
      if (answer?.pulled !== true) return false;
      if (refresh) {
        this.ports.purgeAllCaches();
        this.ports.refreshAll();
      }
      console.info(`[VaultSync] pulled bank credentials from the cloud backup (${reason})`);
      return true;
    } catch (err) {
      console.warn(`[VaultSync] cloud backup pull failed (${reason}):`, err);
      return false;
    } finally {
      this.inFlight = false;
    }
  }

  /** Starts the visibility, focus and five-minute triggers; a second call changes nothing. */
  startPeriodic(): void {
    if (this.interval !== undefined) return;
    this.on(document, 'visibilitychange', () => {
      if (document.visibilityState === 'visible') void this.pull('visibility');
    });
    this.on(window, 'focus', () => void this.pull('focus'));
    this.interval = setInterval(() => void this.pull('interval'), PULL_INTERVAL_MS);
  }

  /** Stops the triggers; a pull in flight still settles. */
  stop(): void {
    clearInterval(this.interval);
    this.interval = undefined;
    for (const { target, type, listener } of this.listeners.splice(0)) target.removeEventListener(type, listener);
  }

  private on(target: EventTarget, type: string, listener: () => void): void {
    target.addEventListener(type, listener);
    this.listeners.push({ target, type, listener });
  }
}
