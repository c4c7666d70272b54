import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';

import { TransactionService } from '../../core/finance/transaction.service';
import { NotificationRule } from '../../core/native/commands';
import { Label } from '../../shared/label/label';
import { Loader } from '../../shared/loader/loader';
import {
  CHANNELS,
  DEFAULT_QUIET_HOURS,
  QuietHours,
  defaultRules,
  ruleDescription,
  ruleLabel,
  rulesToSave,
  shownRules,
  testTypes,
} from './notification-rule-cards';

export const LOADING_MESSAGES = ['Sorting your preferences…', 'Tuning the alert volume…', 'Almost done…'];
/** How long the test's message stays. */
export const TEST_MESSAGE_MS = 3_000;

/** The line under the buttons. */
export interface RulesMessage {
  text: string;
  ok: boolean;
}

/**
 * The two alert rules (large transactions, bills coming due), their channel
 * and the quiet hours. Nothing is stored until "Save Rules"; "Test
 * Notification" sends one test per enabled rule as shown, saved or not.
 */
@Component({
  selector: 'app-notification-rules',
  imports: [Label, Loader],
  templateUrl: './notification-rules.html',
  styleUrls: [
    '../../transactions/transaction-screens.css',
    '../../shared/finance-screen.css',
    '../settings-sections.css',
    './notification-rules.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NotificationRules implements OnInit, OnDestroy {
  private readonly transactions = inject(TransactionService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly channels = CHANNELS;
  protected readonly ruleLabel = ruleLabel;
  protected readonly ruleDescription = ruleDescription;

  readonly loading = signal(true);
  readonly rules = signal<NotificationRule[]>(defaultRules());
  readonly quietHours = signal<QuietHours>({ ...DEFAULT_QUIET_HOURS });
  readonly saving = signal(false);
  readonly testing = signal(false);
  readonly message = signal<RulesMessage | null>(null);
  private messageTimer: ReturnType<typeof setTimeout> | undefined;

  async ngOnInit(): Promise<void> {
    try {
      const answer = await this.transactions.notificationRulesGet();
      const shown = shownRules(answer?.rules);
      this.rules.set(shown.rules);
      this.quietHours.set(shown.quiet);
    } catch (err) {
      console.error('[NotificationRules] Failed to load:', err);
    } finally {
      this.loading.set(false);
    }
  }

  ngOnDestroy(): void {
    clearTimeout(this.messageTimer);
  }

  // ---- editing ---------------------------------------------------------------

  updateRule(index: number, change: Partial<NotificationRule>): void {
    this.rules.update((rules) => rules.map((rule, i) => (i === index ? { ...rule, ...change } : rule)));
  }

  setQuiet(end: keyof QuietHours, value: string): void {
    this.quietHours.update((quiet) => ({ ...quiet, [end]: value }));
  }

  /** A number field's value as typed; an emptied field goes over as null. */
  protected numberOf(event: Event): number {
    return (event.target as HTMLInputElement).valueAsNumber;
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement).value;
  }

  // ---- saving and testing ----------------------------------------------------

  async save(): Promise<void> {
    if (this.saving()) return;
    this.saving.set(true);
    this.say(null);
    try {
      await this.transactions.notificationRulesSet(rulesToSave(this.rules(), this.quietHours()));
      this.say({ text: 'Rules saved successfully', ok: true });
    } catch (err) {
      console.error('[NotificationRules] Save failed:', err);
      this.say({ text: 'Failed to save rules', ok: false });
    } finally {
      this.saving.set(false);
    }
  }

  /** One test per enabled rule's type, one after the other; the message goes after three seconds. */
  async test(): Promise<void> {
    if (this.testing()) return;
    const types = testTypes(this.rules());
    if (types.length === 0) {
      this.say({ text: 'Enable at least one rule to test', ok: false }, TEST_MESSAGE_MS);
      return;
    }
    this.testing.set(true);
    this.say(null);
    try {
      for (const type of types) await this.transactions.notificationsTest(type);
      this.say({ text: `Test notification sent for: ${types.join(', ')}`, ok: true }, TEST_MESSAGE_MS);
    } catch (err) {
      console.error('[NotificationRules] Test failed:', err);
      this.say({ text: 'Failed to send test notification', ok: false }, TEST_MESSAGE_MS);
    } finally {
      this.testing.set(false);
    }
  }

  /** Shows the message, for `forMs` milliseconds when given, else until the next one. */
  private say(message: RulesMessage | null, forMs?: number): void {
    clearTimeout(this.messageTimer);
    this.messageTimer = undefined;
    this.message.set(message);
    if (message && forMs !== undefined) this.messageTimer = setTimeout(() => this.message.set(null), forMs);
  }
}
