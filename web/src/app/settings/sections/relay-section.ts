import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { errorText } from '../../chat/chat-rules';
import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { MessageBox } from '../../transactions/message-box';
import { ENDPOINT_MISSING_ERROR, KEY_DID_NOT_WORK, NO_BUNDLE, blocksCopy, readHealth } from './pairing-health';

export const COPY_MESSAGE_MS = 8_000;
export const KEY_COPIED_MS = 2_000;

/** "Device Pairing": this device's vault key, and copying the bank credentials from another device. */
@Component({
  selector: 'app-relay-section',
  imports: [HugeiconsIconComponent, IconPipe, Label, MessageBox],
  templateUrl: './relay-section.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../settings-sections.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class RelaySection implements OnInit, OnDestroy {
  private readonly desktop = inject(DesktopService);
  private readonly cache = inject(BudgetCacheService);

  readonly deviceKey = signal('');
  readonly keyVisible = signal(false);
  readonly keyCopied = signal(false);
  readonly copyFromKey = signal('');
  readonly confirming = signal(false);
  readonly busy = signal(false);
  readonly success = signal('');
  readonly error = signal('');
  readonly hasLocal = signal(false);
  readonly health = signal('');
  readonly healthDetail = signal('');
  readonly copyBlocked = computed(() => this.busy() || !this.copyFromKey().trim() || blocksCopy(this.health()));

  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  async ngOnInit(): Promise<void> {
    try {
      this.deviceKey.set((await this.desktop.invoke('vault_ensure_key', {})).vault_key);
    } catch (err) {
      console.warn('[Settings] vault_ensure_key failed:', err);
    }
    try {
      const status = await this.desktop.invoke('vault_sync_status', {});
      this.hasLocal.set(status.has_local_creds ?? false);
      const { health, detail } = readHealth(status.health);
      this.health.set(health);
      this.healthDetail.set(detail);
    } catch {
      // Nothing changes: the copy stays offered.
    }
  }

  ngOnDestroy(): void {
    for (const timer of this.timers) clearTimeout(timer);
  }

  async copyKey(): Promise<void> {
    try {
      await navigator.clipboard.writeText(this.deviceKey());
      this.keyCopied.set(true);
      this.later(() => this.keyCopied.set(false), KEY_COPIED_MS);
    } catch {
      // The clipboard refused: nothing to show.
    }
  }

  onKeyEnter(): void {
    if (this.copyFromKey().trim()) void this.requestCopy();
  }

  async requestCopy(): Promise<void> {
    this.success.set('');
    this.error.set('');
    if (!this.copyFromKey().trim()) return;
    if (this.hasLocal()) {
      this.confirming.set(true);
      return;
    }
    await this.copy();
  }

  async copy(): Promise<void> {
    this.confirming.set(false);
    const key = this.copyFromKey().trim();
    this.busy.set(true);
    try {
      const { restored } = await this.desktop.invoke('vault_sync_pull', { vault_key: key });
      if (restored) {
        this.success.set('Your data has been copied to this device.');
        this.hasLocal.set(true);
        this.copyFromKey.set('');
        this.health.set('ok');
        try {
          const shown = await this.desktop.invoke('vault_get_key_display', {});
          if (shown.vault_key) this.deviceKey.set(shown.vault_key);
        } catch {
          // The earlier key stays shown.
        }
        this.cache.purgeAllCaches();
        void this.cache.refreshAll();
        this.later(() => this.success.set(''), COPY_MESSAGE_MS);
      } else {
        this.success.set(NO_BUNDLE);
        this.later(() => this.success.set(''), COPY_MESSAGE_MS);
      }
    } catch (err) {
      const text = errorText(err);
      if (text.includes('endpoint missing')) {
        this.health.set('endpoint_missing');
        this.healthDetail.set(text);
        this.error.set(ENDPOINT_MISSING_ERROR);
      } else {
        this.error.set(text || KEY_DID_NOT_WORK);
      }
      this.later(() => this.error.set(''), COPY_MESSAGE_MS);
    } finally {
      this.busy.set(false);
    }
  }

  private later(run: () => void, ms: number): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      run();
    }, ms);
    this.timers.add(timer);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
