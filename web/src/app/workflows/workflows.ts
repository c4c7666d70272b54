import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { filter, firstValueFrom, map, race, timer } from 'rxjs';

import { RpcResponse } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { RequestArgs, RequestName } from '../core/native/bridge-requests';
import { describeCron } from '../shared/cron/describe-cron';
import { IconPipe } from '../shared/icon/icon.pipe';
import { PageBreadcrumb } from '../shared/page-breadcrumb/page-breadcrumb';
import { eventTimeText } from '../shared/event-time/event-time';
import {
  BuilderState,
  BuilderStep,
  CUSTOM_PRESET,
  CreateRequest,
  EMPTY_BUILDER,
  SCHEDULE_PRESETS,
  SentencePreview,
  TRIGGER_KINDS,
  TriggerKind,
  WORKFLOW_SKILLS,
  Workflow,
  WorkflowRun,
  builderRequest,
  canCreate,
  insertStep,
  moveStep,
  parseSentence,
  runLook,
  runsFrom,
  sentenceRequest,
  skillInfo,
  workflowsFrom,
} from './workflow-build';

/** How long the screen waits for any answer before it stops waiting. */
export const WORKFLOW_WAIT_MS = 5_000;

/** An answer, or null when none came in time. */
type Answer = Pick<RpcResponse, 'result' | 'error'> | null;

/** Pipelines of skill steps with a manual, scheduled or webhook trigger. */
@Component({
  selector: 'app-wexo-workflows',
  imports: [HugeiconsIconComponent, IconPipe, NgTemplateOutlet, PageBreadcrumb],
  templateUrl: './workflows.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    '../shared/tones/tones.css',
    './workflows.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Workflows {
  private readonly bridge = inject(BridgeService);

  protected readonly skills = WORKFLOW_SKILLS;
  protected readonly presets = SCHEDULE_PRESETS;
  protected readonly triggerKinds = TRIGGER_KINDS;
  protected readonly customPreset = CUSTOM_PRESET;
  protected readonly skillInfo = skillInfo;
  protected readonly describeCron = describeCron;
  protected readonly eventTimeText = eventTimeText;
  protected readonly runLook = runLook;

  readonly connected = this.bridge.connected;
  readonly workflows = signal<Workflow[]>([]);
  readonly loading = signal(false);
  readonly error = signal('');
  readonly runningId = signal<string | null>(null);
  readonly confirmDeleteId = signal<string | null>(null);

  readonly mode = signal<'nl' | 'manual'>('nl');
  readonly sentence = signal('');
  readonly parseError = signal('');
  readonly preview = signal<SentencePreview | null>(null);
  readonly previewName = signal('');

  readonly showBuilder = signal(false);
  readonly builder = signal<BuilderState>({ ...EMPTY_BUILDER });
  /** Where the skill picker inserts: 0 for the top, i + 1 after step i; null while closed. */
  readonly pickerAt = signal<number | null>(null);
  private stepKeys = 0;

  readonly historyFor = signal<Workflow | null>(null);
  readonly historyLoading = signal(false);
  readonly runs = signal<WorkflowRun[]>([]);

  readonly canCreate = computed(() => canCreate(this.builder()));

  constructor() {
    this.bridge.connectionStatus$
      .pipe(
        filter((status) => status === 'connected'),
        takeUntilDestroyed(),
      )
      .subscribe(() => void this.load());
    this.bridge
      .on('workflow_started')
      .pipe(takeUntilDestroyed())
      .subscribe((message) => {
        const id = (message.payload as { workflow_id?: unknown } | undefined)?.workflow_id;
        if (typeof id === 'string') this.runningId.set(id);
      });
    this.bridge
      .on('workflow_complete')
      .pipe(takeUntilDestroyed())
      .subscribe(() => {
        this.runningId.set(null);
        void this.load();
      });
  }

  async load(): Promise<void> {
    this.error.set('');
    this.loading.set(true);
    const answer = await this.request('workflow_list', {});
    this.loading.set(false);
    if (!answer) return;
    if (answer.error !== undefined) {
      this.error.set(answer.error || 'Failed to load workflows');
      this.workflows.set([]);
      return;
    }
    this.workflows.set(workflowsFrom(answer.result));
  }

  // ---- a workflow from one sentence -----------------------------------------------

  readSentence(): void {
    if (!this.sentence().trim()) return;
    this.parseError.set('');
    this.preview.set(null);
    const parsed = parseSentence(this.sentence());
    if ('error' in parsed) {
      this.parseError.set(parsed.error);
      return;
    }
    this.preview.set(parsed);
    this.previewName.set(parsed.name);
  }

  cancelPreview(): void {
    this.preview.set(null);
  }

  async createFromPreview(): Promise<void> {
    const preview = this.preview();
    if (!preview) return;
    if (await this.create(sentenceRequest(preview, this.previewName()))) {
      this.preview.set(null);
      this.sentence.set('');
      void this.load();
    }
  }

  // ---- the step-by-step builder ---------------------------------------------------

  openBuilder(): void {
    this.mode.set('manual');
    this.showBuilder.set(true);
  }

  /** Back to the sentence: the builder closes and starts again empty. */
  backToSentence(): void {
    this.mode.set('nl');
    this.closeBuilder();
  }

  /** Closes the builder; the mode stays "manual", so the sentence card stays hidden. */
  closeBuilder(): void {
    this.showBuilder.set(false);
    this.builder.set({ ...EMPTY_BUILDER });
    this.pickerAt.set(null);
  }

  patch(changes: Partial<BuilderState>): void {
    this.builder.update((state) => ({ ...state, ...changes }));
  }

  setTrigger(trigger: TriggerKind): void {
    this.patch({ trigger });
  }

  openPicker(at: number): void {
    this.pickerAt.set(this.pickerAt() === at ? null : at);
  }

  addStep(skill: string): void {
    const at = this.pickerAt() ?? 0;
    this.patch({ steps: insertStep(this.builder().steps, at, skill, ++this.stepKeys) });
    this.pickerAt.set(null);
  }

  patchStep(index: number, changes: Partial<BuilderStep>): void {
    this.patch({ steps: this.builder().steps.map((s, i) => (i === index ? { ...s, ...changes } : s)) });
  }

  move(index: number, by: -1 | 1): void {
    this.patch({ steps: moveStep(this.builder().steps, index, by) });
  }

  removeStep(index: number): void {
    this.patch({ steps: this.builder().steps.filter((_, i) => i !== index) });
  }

  async createFromBuilder(): Promise<void> {
    if (!this.canCreate()) return;
    if (await this.create(builderRequest(this.builder()))) {
      this.closeBuilder();
      void this.load();
    }
  }

  // ---- the actions of a workflow --------------------------------------------------

  /** A refused or failed run clears the running mark and says why. */
  async run(workflow: Workflow): Promise<void> {
    this.runningId.set(workflow.id);
    const answer = await this.request('workflow_run', { workflow_id: workflow.id });
    if (!answer) return;
    const result = answer.result as { status?: unknown; message?: unknown } | null | undefined;
    if (answer.error !== undefined || result?.status === 'error') {
      this.runningId.set(null);
      const message = typeof result?.message === 'string' && result.message ? result.message : answer.error;
      this.error.set(message || 'Failed to start workflow');
    }
  }

  /** The card goes only when the delete is answered without an error; a refusal keeps it and is shown. */
  async remove(workflow: Workflow): Promise<void> {
    this.confirmDeleteId.set(null);
    const answer = await this.request('workflow_delete', { workflow_id: workflow.id });
    if (!answer) return;
    if (answer.error !== undefined) {
      this.error.set(answer.error || 'Failed to delete workflow');
      return;
    }
    this.workflows.update((list) => list.filter((w) => w.id !== workflow.id));
  }

  async openHistory(workflow: Workflow): Promise<void> {
    this.historyFor.set(workflow);
    this.runs.set([]);
    this.historyLoading.set(true);
    const answer = await this.request('workflow_history', { workflow_id: workflow.id });
    this.historyLoading.set(false);
    if (this.historyFor() !== workflow) return;
    this.runs.set(answer && answer.error === undefined ? runsFrom(answer.result) : []);
  }

  closeHistory(): void {
    this.historyFor.set(null);
  }

  stepCount(workflow: Workflow): string {
    const n = workflow.steps.length;
    return `${n} step${n === 1 ? '' : 's'}`;
  }

  triggerChip(workflow: Workflow): string {
    if (workflow.trigger.type === 'cron') return describeCron(workflow.trigger.cron ?? '');
    return workflow.trigger.type === 'webhook' ? 'Webhook' : 'Manual';
  }

  /** Sends a create request; a refusal shows its text and keeps the preview or the builder open. */
  private async create(request: CreateRequest): Promise<boolean> {
    const answer = await this.request('workflow_create', { ...request });
    if (!answer) return false;
    if (answer.error !== undefined) {
      this.error.set(answer.error || 'Failed to create workflow');
      return false;
    }
    return true;
  }

  /** Sends one request and waits for its answer, at most `WORKFLOW_WAIT_MS`. */
  private request<K extends RequestName>(cmd: K, args: RequestArgs<K>): Promise<Answer> {
    const id = this.bridge.sendRpc(cmd, args);
    const answer = this.bridge.onPayload('rpc_response').pipe(filter((response) => response.id === id));
    return firstValueFrom(race(answer, timer(WORKFLOW_WAIT_MS).pipe(map(() => null))));
  }
}
