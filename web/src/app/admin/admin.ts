import { ChangeDetectionStrategy, Component, OnDestroy, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { RpcResponse } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { invoke } from '../core/native/transport';
import { IconPipe } from '../shared/icon/icon.pipe';
import {
  AdminAnalytics,
  Submission,
  SubmissionFilter,
  analyticsFrom,
  averageDau,
  barWidth,
  chartDay,
  columnHeight,
  countText,
  errorText,
  priceText,
  sessionText,
  severityTone,
  submissionsFrom,
} from './admin-data';

/** How long the success and error notes stay. */
export const ADMIN_NOTE_MS = 5_000;

type RequestKind = 'list_submissions' | 'review_submission';

const FILTERS: readonly { value: SubmissionFilter; label: string }[] = [
  { value: 'pending_review', label: 'Pending' },
  { value: 'approved', label: 'Approved' },
  { value: 'rejected', label: 'Rejected' },
];

/** The marketplace operator's console: the review queue of skill submissions and the usage analytics. */
@Component({
  selector: 'app-wexo-admin',
  imports: [HugeiconsIconComponent, IconPipe],
  templateUrl: './admin.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    '../shared/board-screens.css',
    '../shared/tones/tones.css',
    './admin.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Admin implements OnDestroy {
  private readonly bridge = inject(BridgeService);

  protected readonly filters = FILTERS;
  protected readonly priceText = priceText;
  protected readonly sessionText = sessionText;
  protected readonly countText = countText;
  protected readonly severityTone = severityTone;
  protected readonly chartDay = chartDay;

  /** Kept in memory only. */
  readonly adminKey = signal('');
  readonly adminKeySet = signal(false);
  readonly activeTab = signal<'submissions' | 'analytics'>('submissions');
  readonly filterStatus = signal<SubmissionFilter>('pending_review');
  readonly currentPage = signal(1);
  readonly submissions = signal<Submission[]>([]);
  readonly selectedSubmission = signal<Submission | null>(null);
  readonly reviewNotes = signal('');
  readonly listLoading = signal(false);
  readonly reviewLoading = signal(false);
  readonly analytics = signal<AdminAnalytics | null>(null);
  readonly analyticsLoading = signal(false);
  readonly analyticsError = signal('');
  readonly successMsg = signal('');
  readonly errorMsg = signal('');

  private readonly requests = new Map<string, RequestKind>();
  private successTimer: ReturnType<typeof setTimeout> | undefined;
  private errorTimer: ReturnType<typeof setTimeout> | undefined;

  readonly countLabel = computed(() => {
    const n = this.submissions().length;
    return `${n} submission${n === 1 ? '' : 's'}`;
  });
  readonly filterWord = computed(() => this.filterStatus());
  readonly dauAverage = computed(() => averageDau(this.analytics()?.dau_chart ?? []));

  constructor() {
    // Every answer of the bridge is looked at while the screen is open.
    this.bridge
      .onPayload('rpc_response')
      .pipe(takeUntilDestroyed())
      .subscribe((response) => this.onResponse(response));
  }

  ngOnDestroy(): void {
    clearTimeout(this.successTimer);
    clearTimeout(this.errorTimer);
  }

  enterKey(): void {
    if (!this.adminKey().trim()) return;
    this.adminKeySet.set(true);
    this.loadQueue();
    void this.loadAnalytics();
  }

  setFilter(filter: SubmissionFilter): void {
    this.filterStatus.set(filter);
    this.currentPage.set(1);
    this.loadQueue();
  }

  showTab(tab: 'submissions' | 'analytics'): void {
    this.activeTab.set(tab);
    if (tab === 'analytics' && !this.analytics() && !this.analyticsLoading()) void this.loadAnalytics();
  }

  loadQueue(): void {
    this.listLoading.set(true);
    const id = this.bridge.sendRpc('admin_list_submissions', {
      admin_key: this.adminKey(),
      status: this.filterStatus(),
      page: this.currentPage(),
    });
    this.requests.set(id, 'list_submissions');
  }

  open(submission: Submission): void {
    this.selectedSubmission.set(submission);
    this.reviewNotes.set('');
  }

  close(): void {
    this.selectedSubmission.set(null);
    this.reviewNotes.set('');
  }

  review(action: 'approve' | 'reject'): void {
    const submission = this.selectedSubmission();
    if (!submission) return;
    this.reviewLoading.set(true);
    const id = this.bridge.sendRpc('admin_review_submission', {
      admin_key: this.adminKey(),
      submission_id: submission.submission_id,
      action,
      notes: this.reviewNotes(),
    });
    this.requests.set(id, 'review_submission');
  }

  async loadAnalytics(): Promise<void> {
    this.analyticsLoading.set(true);
    this.analyticsError.set('');
    try {
      this.analytics.set(analyticsFrom(await invoke('telemetry_fetch_analytics', { admin_key: this.adminKey() })));
    } catch (err) {
      const text = errorText(err);
      this.analyticsError.set(text && text !== 'Unknown error' ? text : 'Failed to load analytics');
    } finally {
      this.analyticsLoading.set(false);
    }
  }

  skillJson(submission: Submission): string {
    return JSON.stringify(submission.skill_json, null, 2);
  }

  height(dau: number): string {
    return `${columnHeight(dau, this.analytics()?.dau_chart ?? []) * 100}%`;
  }

  width(users: number): string {
    return `${Math.min(1, barWidth(users, this.analytics()?.mau ?? 0)) * 100}%`;
  }

  /**
   * An error (of whichever request) shows in the error bar and ends both
   * loading states, leaving the list and the open detail as they were: a
   * refused review is never shown as done. A remembered queue answer
   * replaces the list; a remembered review answer closes the detail.
   */
  private onResponse(response: RpcResponse): void {
    const kind = this.requests.get(response.id);
    this.requests.delete(response.id);
    if (response.error !== undefined) {
      this.note('error', errorText(response.error));
      this.listLoading.set(false);
      this.reviewLoading.set(false);
      return;
    }
    const result = response.result as Record<string, unknown> | null | undefined;
    if (kind === 'list_submissions') {
      const list = submissionsFrom(result);
      if (list) {
        this.submissions.set(list);
        this.listLoading.set(false);
      }
    } else if (kind === 'review_submission' && result?.['ok']) {
      this.reviewLoading.set(false);
      this.note('success', result['listing_id'] ? 'Approved! Skill is now live.' : 'Submission rejected.');
      this.close();
      this.loadQueue();
    }
  }

  private note(kind: 'success' | 'error', text: string): void {
    const message = kind === 'success' ? this.successMsg : this.errorMsg;
    message.set(text);
    if (kind === 'success') {
      clearTimeout(this.successTimer);
      this.successTimer = setTimeout(() => message.set(''), ADMIN_NOTE_MS);
    } else {
      clearTimeout(this.errorTimer);
      this.errorTimer = setTimeout(() => message.set(''), ADMIN_NOTE_MS);
    }
  }
}
