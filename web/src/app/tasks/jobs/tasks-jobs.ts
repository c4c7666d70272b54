import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { BridgeService } from '../../core/native/bridge.service';
import { rpcAnswer } from '../../core/native/rpc-answer';
import { describeCron } from '../../shared/cron/describe-cron';
import { eventTimeText } from '../../shared/event-time/event-time';
import { ErrorBar } from '../../shared/error-bar/error-bar';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { StateCard } from '../../shared/state-card/state-card';
import { JOB_SAMPLES, Job, JobSample, createJobArgs, isStateNotManaged, jobTitle, jobsFrom } from './job-shapes';
import { onTaskQueueUpdated } from './queue-events';

/** How long the list waits for an answer. */
export const LIST_WAIT_MS = 5_000;
export const RETRY_MS = 1_000;
const MAX_RETRIES = 5;

/**
 * "Scheduled": the recurring jobs, each made from one typed sentence. A
 * pause, resume or delete shows on the list only once the native side has
 * done it; a refusal leaves the list as it was and shows its text.
 */
@Component({
  selector: 'app-tasks-jobs',
  imports: [ErrorBar, HugeiconsIconComponent, IconPipe, RouterLink, StateCard],
  templateUrl: './tasks-jobs.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../../shared/icon-button.css', '../tasks-screens.css', './jobs.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TasksJobs implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);
  private readonly subscriptions = new Subscription();
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  /** Set when the screen is left, so that a late refusal schedules no retry. */
  private left = false;
  private retries = 0;

  protected readonly samples = JOB_SAMPLES;
  readonly scheduledJobs = signal<Job[]>([]);
  readonly jobInput = signal('');
  readonly isConnected = this.bridge.connected;
  readonly loading = signal(false);
  readonly errorMessage = signal('');
  readonly confirmDeleteId = signal<string | null>(null);
  readonly confirmDeleteType = signal<'scheduled' | null>(null);

  protected readonly title = jobTitle;
  protected readonly schedule = describeCron;
  protected readonly time = (value: string) => eventTimeText(value);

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
  }

  async load(): Promise<void> {
    this.loading.set(true);
    this.errorMessage.set('');
    const outcome = await rpcAnswer(this.bridge, 'job_list', {}, LIST_WAIT_MS);
    if (outcome.kind === 'refused') {
      if (isStateNotManaged(outcome.error) && !this.left && this.retries < MAX_RETRIES) {
        this.retries++;
        clearTimeout(this.retryTimer);
        this.retryTimer = setTimeout(() => void this.load(), RETRY_MS);
      } else {
        this.errorMessage.set(outcome.error || 'Failed to load jobs');
      }
    } else if (outcome.kind === 'answer') {
      this.scheduledJobs.set(jobsFrom(outcome.result));
    }
    this.loading.set(false);
  }

  async create(): Promise<void> {
    const args = createJobArgs(this.jobInput());
    if (!args) return;
    const outcome = await rpcAnswer(this.bridge, 'job_create', args, LIST_WAIT_MS);
    if (outcome.kind === 'refused') {
      this.errorMessage.set(outcome.error || 'Failed to create job');
    } else if (outcome.kind === 'answer') {
      this.jobInput.set('');
      void this.load();
    }
  }

  useSample(sample: JobSample): void {
    this.jobInput.set(sample.instruction);
  }

  /** Pauses or resumes a job; the row changes when the native side has done it. */
  async toggle(job: Job): Promise<void> {
    const enabled = !job.enabled;
    const outcome = await rpcAnswer(this.bridge, 'job_toggle', { id: job.id, enabled }, LIST_WAIT_MS);
    if (outcome.kind === 'refused') {
      this.errorMessage.set(outcome.error);
    } else if (outcome.kind === 'answer') {
      this.scheduledJobs.update((jobs) => jobs.map((j) => (j.id === job.id ? { ...j, enabled } : j)));
    }
  }

  askDelete(job: Job): void {
    this.confirmDeleteId.set(job.id);
    this.confirmDeleteType.set(job.type);
  }

  cancelDelete(): void {
    this.confirmDeleteId.set(null);
    this.confirmDeleteType.set(null);
  }

  async confirmDelete(): Promise<void> {
    const id = this.confirmDeleteId();
    if (id === null) return;
    this.cancelDelete();
    const outcome = await rpcAnswer(this.bridge, 'job_delete', { id, job_type: 'scheduled' }, LIST_WAIT_MS);
    if (outcome.kind === 'refused') {
      this.errorMessage.set(outcome.error);
    } else if (outcome.kind === 'answer') {
      void this.load();
    }
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
