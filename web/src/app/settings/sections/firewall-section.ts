import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BridgeService } from '../../core/native/bridge.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { MessageBox } from '../../transactions/message-box';
import { DEFAULT_FIREWALL, FirewallMode, FirewallSettings, firewallFrom, withDomain, withoutDomain } from './firewall-rules';

export const FIREWALL_MESSAGE_MS = 5_000;

interface LogEntry {
  time: number;
  domain: string;
  allowed: boolean;
  reason: string;
}

/** "Network Firewall": which domains skills may reach. Nothing is stored until "Save". */
@Component({
  selector: 'app-firewall-section',
  imports: [HugeiconsIconComponent, IconPipe, MessageBox],
  templateUrl: './firewall-section.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../settings-sections.css', './firewall-section.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FirewallSection implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);

  readonly settings = signal<FirewallSettings>({ ...DEFAULT_FIREWALL });
  readonly log = signal<LogEntry[]>([]);
  readonly newDomain = signal('');
  readonly testDomain = signal('');
  readonly testResult = signal<{ allowed: boolean; reason: string } | null>(null);
  readonly saving = signal(false);
  readonly success = signal('');
  readonly error = signal('');
  private messageTimer: ReturnType<typeof setTimeout> | undefined;

  async ngOnInit(): Promise<void> {
    try {
      this.settings.set(firewallFrom(await this.bridge.sendRpcAsync('firewall_get_config', {})));
    } catch {
      this.say('error', 'Failed to load firewall config.');
    }
  }

  ngOnDestroy(): void {
    clearTimeout(this.messageTimer);
  }

  setEnabled(enabled: boolean): void {
    this.settings.update((s) => ({ ...s, enabled }));
  }

  setMode(mode: FirewallMode): void {
    this.settings.update((s) => ({ ...s, mode }));
  }

  add(): void {
    this.settings.update((s) => withDomain(s, this.newDomain()));
    this.newDomain.set('');
  }

  remove(domain: string): void {
    this.settings.update((s) => withoutDomain(s, domain));
  }

  async save(): Promise<void> {
    const { enabled, mode, allowlist, blocklist } = this.settings();
    this.saving.set(true);
    try {
      await this.bridge.sendRpcAsync('firewall_save_config', { enabled, mode, allowlist, blocklist });
      this.say('success', 'Firewall settings saved.');
    } catch {
      this.say('error', 'Failed to save firewall config.');
    } finally {
      this.saving.set(false);
    }
  }

  async test(): Promise<void> {
    const domain = this.testDomain().trim().toLowerCase();
    if (!domain) return;
    try {
      const answer = (await this.bridge.sendRpcAsync('firewall_check_domain', { domain })) as unknown as {
        allowed?: unknown;
        reason?: unknown;
      };
      this.testResult.set({ allowed: answer?.allowed === true, reason: String(answer?.reason ?? '') });
    } catch {
      this.say('error', 'Failed to test domain.');
    }
  }

  async reset(): Promise<void> {
    try {
      this.settings.set(firewallFrom(await this.bridge.sendRpcAsync('firewall_reset_defaults', {})));
      this.say('success', 'Firewall reset to defaults.');
    } catch {
      this.say('error', 'Failed to reset firewall.');
    }
  }

  async refreshLog(): Promise<void> {
    try {
      const answer = (await this.bridge.sendRpcAsync('firewall_get_log', { limit: 50 })) as unknown as { entries?: unknown };
      this.log.set(Array.isArray(answer?.entries) ? (answer.entries as LogEntry[]) : []);
    } catch {
      // Silent: the shown log stays.
    }
  }

  async clearLog(): Promise<void> {
    try {
      await this.bridge.sendRpcAsync('firewall_clear_log', {});
      this.log.set([]);
    } catch {
      // Silent: the shown log stays.
    }
  }

  protected timeOf(seconds: number): string {
    return new Date(seconds * 1000).toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  private say(kind: 'success' | 'error', text: string): void {
    clearTimeout(this.messageTimer);
    this.success.set(kind === 'success' ? text : '');
    this.error.set(kind === 'error' ? text : '');
    this.messageTimer = setTimeout(() => {
      this.success.set('');
      this.error.set('');
    }, FIREWALL_MESSAGE_MS);
  }
}
