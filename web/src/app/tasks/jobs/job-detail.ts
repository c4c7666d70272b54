import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { ActivatedRoute, Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { BridgeService } from '../../core/native/bridge.service';
import { answerFields, rpcAnswer } from '../../core/native/rpc-answer';
import { describeCron } from '../../shared/cron/describe-cron';
import { eventTimeText } from '../../shared/event-time/event-time';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { MarkdownPipe } from '../../shared/markdown/markdown.pipe';
import { MessageBox } from '../../transactions/message-box';
import { Job, JobRun, isStateNotManaged, jobFrom, runBody, runTime, runsFrom } from './job-shapes';
import { onTaskQueueUpdated } from './queue-events';
import { RETRY_MS } from './tasks-jobs';

/** How long the detail screen waits for an answer. */
export const DETAIL_WAIT_MS = 10_000;

/**
 * One scheduled job with its run history: pause or enable it, rename it,
 * delete it. Every change shows once the native side has made it; a refusal
 * leaves the job as it was and shows its text in the error box.
 */
@Component({
  selector: 'app-job-detail',
  imports: [HugeiconsIconComponent, IconPipe, MarkdownPipe, MessageBox, RouterLink],
  templateUrl: './job-detail.html',
  styleUrls: [
    '../../transactions/transaction-screens.css',
    '../../shared/finance-screen.css',
    '../../shared/icon-button.css',
    '../tasks-screens.css',
    './jobs.css',
    './job-detail.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class JobDetail implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);
  private readonly router = inject(Router);
  private readonly subscriptions = new Subscription();
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  /** Set when the screen is left, so that a late refusal schedules no retry. */
  private left = false;

  readonly jobId = inject(ActivatedRoute).snapshot.paramMap.get('id') ?? '';
  readonly job = signal<Job | null>(null);
  readonly runs = signal<JobRun[]>([]);
  readonly loading = signal(true);
  readonly errorMessage = signal('');
  readonly editingName = signal(false);
  readonly editNameValue = signal('');

  protected readonly schedule = describeCron;
  protected readonly time = (value: string) => eventTimeText(value);
  protected readonly runTime = runTime;
  protected readonly runBody = runBody;

  constructor() {
    onTaskQueueUpdated(() => void this.load());
  }

  ngOnInit(): void {
    this.subscriptions.add(
      this.bridge.connectionStatus$.subscribe((status) => {
        if (status === 'connected') void this.load();
      }),
    );
  }

  ngOnDestroy(): void {
    this.left = true;
    this.subscriptions.unsubscribe();
    clearTimeout(this.retryTimer);
    this.retryTimer = undefined;
  }

  async load(): Promise<void> {
    if (!this.jobId) return;
    this.loading.set(true);
    const outcome = await rpcAnswer(this.bridge, 'job_get', { id: this.jobId }, DETAIL_WAIT_MS);
    if (outcome.kind === 'refused') {
      if (isStateNotManaged(outcome.error)) {
        if (this.left) return;
        clearTimeout(this.retryTimer);
        this.retryTimer = setTimeout(() => void this.load(), RETRY_MS);
        return;
      }
      this.errorMessage.set(outcome.error || 'Failed to load job');
    } else if (outcome.kind === 'answer') {
      const answer = answerFields(outcome.result);
      this.job.set(answer['job'] ? jobFrom(answer['job']) : null);
      this.runs.set(runsFrom(answer['runs']));
    }
    this.loading.set(false);
  }

  async toggle(): Promise<void> {
    const job = this.job();
    if (!job) return;
    const enabled = !job.enabled;
    const outcome = await rpcAnswer(this.bridge, 'job_toggle', { id: job.id, enabled }, DETAIL_WAIT_MS);
    if (outcome.kind === 'refused') this.errorMessage.set(outcome.error);
    else if (outcome.kind === 'answer') this.job.update((j) => (j ? { ...j, enabled } : j));
  }

  /** Goes back to the list once the job is gone. */
  async remove(): Promise<void> {
    const job = this.job();
    if (!job) return;
    const outcome = await rpcAnswer(this.bridge, 'job_delete', { id: job.id, job_type: 'scheduled' }, DETAIL_WAIT_MS);
    if (outcome.kind === 'refused') this.errorMessage.set(outcome.error);
    else if (outcome.kind === 'answer') void this.router.navigateByUrl('/wexo-tasks/jobs');
  }

  startRename(): void {
    this.editNameValue.set(this.job()?.name ?? '');
    this.editingName.set(true);
  }

  cancelRename(): void {
    this.editingName.set(false);
  }

  async saveName(): Promise<void> {
    const job = this.job();
    const name = this.editNameValue().trim();
    if (!job || !name) return;
    const outcome = await rpcAnswer(this.bridge, 'job_rename', { id: job.id, name }, DETAIL_WAIT_MS);
    if (outcome.kind === 'refused') this.errorMessage.set(outcome.error);
    else if (outcome.kind === 'answer') this.job.update((j) => (j ? { ...j, name } : j));
    this.editingName.set(false);
  }

  protected onNameKey(event: KeyboardEvent): void {
    if (event.key === 'Enter') void this.saveName();
    else if (event.key === 'Escape') this.cancelRename();
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
