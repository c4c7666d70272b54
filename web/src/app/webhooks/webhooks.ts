import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription, merge } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { rpcAnswer } from '../core/native/rpc-answer';
import { eventTimeText } from '../shared/event-time/event-time';
import { ErrorBar } from '../shared/error-bar/error-bar';
import { IconPipe } from '../shared/icon/icon.pipe';
import { PageBreadcrumb } from '../shared/page-breadcrumb/page-breadcrumb';
import { StateCard } from '../shared/state-card/state-card';
import {
  WEBHOOK_EXAMPLES,
  WEBHOOK_SKILLS,
  Webhook,
  WebhookEvent,
  WebhookPreview,
  historyFrom,
  previewFromSentence,
  verdictView,
  wasCreated,
  wasDeleted,
  webhookUrl,
  webhooksFrom,
} from './webhook-shapes';

/** How long each request waits for its answer. */
export const WEBHOOK_WAIT_MS = 5_000;
/** How long the copy button says "Copied!". */
export const COPIED_MS = 2_000;

/**
 * "Webhooks": HTTP webhooks that start a skill with an instruction filled
 * from the incoming payload, made from one sentence or a manual form. A
 * pause, enable or delete shows only once the native side has done it; a
 * refusal leaves the card as it was and shows its text in the error bar.
 */
@Component({
  selector: 'app-wexo-webhooks',
  imports: [ErrorBar, HugeiconsIconComponent, IconPipe, PageBreadcrumb, StateCard],
  templateUrl: './webhooks.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/icon-button.css',
    '../tasks/tasks-screens.css',
    '../tasks/jobs/jobs.css',
    './webhooks.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Webhooks implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);
  private readonly subscriptions = new Subscription();
  private copiedTimer: ReturnType<typeof setTimeout> | undefined;

  protected readonly examples = WEBHOOK_EXAMPLES;
  protected readonly skills = WEBHOOK_SKILLS;
  readonly webhooks = signal<Webhook[]>([]);
  readonly isConnected = this.bridge.connected;
  readonly loading = signal(false);
  readonly errorMessage = signal('');

  readonly sentence = signal('');
  readonly parseError = signal('');
  readonly preview = signal<WebhookPreview | null>(null);

  readonly showManual = signal(false);
  readonly manualName = signal('');
  readonly manualSkill = signal('');
  readonly manualTemplate = signal('');
  readonly manualSecret = signal('');

  readonly confirmDeleteId = signal<string | null>(null);
  readonly copiedId = signal<string | null>(null);

  readonly historyHook = signal<Webhook | null>(null);
  readonly historyLoading = signal(false);
  readonly historyEvents = signal<WebhookEvent[]>([]);

  protected readonly url = webhookUrl;
  protected readonly verdict = verdictView;
  protected readonly time = (value: string) => eventTimeText(value);

  ngOnInit(): void {
    this.subscriptions.add(
      this.bridge.connectionStatus$.subscribe((status) => {
        if (status === 'connected') void this.load();
      }),
    );
    this.subscriptions.add(merge(this.bridge.on('webhook_blocked'), this.bridge.on('webhook_executed')).subscribe(() => void this.load()));
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
    clearTimeout(this.copiedTimer);
  }

  async load(): Promise<void> {
    this.errorMessage.set('');
    this.loading.set(true);
    const outcome = await rpcAnswer(this.bridge, 'webhook_list', {}, WEBHOOK_WAIT_MS);
    if (outcome.kind === 'refused') {
      this.errorMessage.set(outcome.error || 'Failed to load webhooks');
      this.webhooks.set([]);
    } else if (outcome.kind === 'answer') {
      this.webhooks.set(webhooksFrom(outcome.result));
    }
    this.loading.set(false);
  }

  // ---- creation ---------------------------------------------------------------------

  readSentence(): void {
    const sentence = this.sentence();
    if (!sentence.trim()) return;
    this.parseError.set('');
    this.preview.set(null);
    const read = previewFromSentence(sentence);
    if ('error' in read) this.parseError.set(read.error);
    else this.preview.set(read.preview);
  }

  useExample(example: string): void {
    this.sentence.set(example);
    this.readSentence();
  }

  async createFromPreview(): Promise<void> {
    const preview = this.preview();
    if (!preview) return;
    const { name, skill_id, instruction_template } = preview;
    const outcome = await rpcAnswer(this.bridge, 'webhook_create', { name, skill_id, instruction_template }, WEBHOOK_WAIT_MS);
    if (outcome.kind !== 'answer' || !wasCreated(outcome.result)) return;
    this.cancelPreview();
    void this.load();
  }

  cancelPreview(): void {
    this.preview.set(null);
    this.sentence.set('');
  }

  openManual(open: boolean): void {
    this.showManual.set(open);
  }

  manualReady(): boolean {
    return this.manualName().trim() !== '' && this.manualSkill() !== '';
  }

  async createManual(): Promise<void> {
    if (!this.manualReady()) return;
    const args: { name: string; skill_id: string; instruction_template: string; secret?: string } = {
      name: this.manualName(),
      skill_id: this.manualSkill(),
      instruction_template: this.manualTemplate(),
    };
    if (this.manualSecret().trim()) args.secret = this.manualSecret();
    const outcome = await rpcAnswer(this.bridge, 'webhook_create', args, WEBHOOK_WAIT_MS);
    if (outcome.kind !== 'answer' || !wasCreated(outcome.result)) return;
    this.closeManual();
    void this.load();
  }

  closeManual(): void {
    this.showManual.set(false);
    for (const field of [this.manualName, this.manualSkill, this.manualTemplate, this.manualSecret]) field.set('');
  }

  // ---- a webhook's actions ------------------------------------------------------------

  /** Pauses or enables a webhook; the card changes when the native side has done it. */
  async toggle(hook: Webhook): Promise<void> {
    const enabled = !hook.enabled;
    const outcome = await rpcAnswer(this.bridge, 'webhook_update', { hook_id: hook.hook_id, enabled }, WEBHOOK_WAIT_MS);
    if (outcome.kind === 'refused') this.errorMessage.set(outcome.error);
    else if (outcome.kind === 'answer') this.webhooks.update((hooks) => hooks.map((h) => (h.hook_id === hook.hook_id ? { ...h, enabled } : h)));
  }

  async confirmDelete(): Promise<void> {
    const hookId = this.confirmDeleteId();
    if (hookId === null) return;
    this.confirmDeleteId.set(null);
    const outcome = await rpcAnswer(this.bridge, 'webhook_delete', { hook_id: hookId }, WEBHOOK_WAIT_MS);
    if (outcome.kind === 'refused') this.errorMessage.set(outcome.error);
    else if (outcome.kind === 'answer' && wasDeleted(outcome.result)) this.webhooks.update((hooks) => hooks.filter((h) => h.hook_id !== hookId));
  }

  async copyUrl(hook: Webhook): Promise<void> {
    try {
      await navigator.clipboard.writeText(webhookUrl(hook.hook_id));
    } catch {
      return; // The clipboard refused: nothing was copied, so nothing says so.
    }
    this.copiedId.set(hook.hook_id);
    clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => this.copiedId.set(null), COPIED_MS);
  }

  async openHistory(hook: Webhook): Promise<void> {
    this.historyHook.set(hook);
    this.historyEvents.set([]);
    this.historyLoading.set(true);
    const outcome = await rpcAnswer(this.bridge, 'webhook_history', { hook_id: hook.hook_id }, WEBHOOK_WAIT_MS);
    if (this.historyHook() !== hook) return;
    if (outcome.kind === 'answer') this.historyEvents.set(historyFrom(outcome.result));
    this.historyLoading.set(false);
  }

  closeHistory(): void {
    this.historyHook.set(null);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
