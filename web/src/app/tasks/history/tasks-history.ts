import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { ChatStateService } from '../../chat/chat-state.service';
import { BridgeService } from '../../core/native/bridge.service';
import { answerFields } from '../../core/native/rpc-answer';
import { eventTimeText } from '../../shared/event-time/event-time';
import { ErrorBar } from '../../shared/error-bar/error-bar';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { StateCard } from '../../shared/state-card/state-card';
import { failureText } from '../../transactions/failure-text';
import {
  RunRow,
  StatusFilter,
  actionKind,
  afterTaskFinished,
  afterTaskResumed,
  confidenceText,
  costText,
  cut,
  deleteQuestion,
  emptyTitle,
  prettyJson,
  rowAction,
  rowsUnderFilter,
  runCountText,
  runRowsFrom,
  stateText,
  stateTone,
  suspendedIdsFrom,
  tokensText,
  withDetail,
} from './run-rows';

const FILTERS: { value: StatusFilter; label: string }[] = [
  { value: 'all', label: 'All' },
  { value: 'RUNNING', label: 'Running' },
  { value: 'COMPLETED', label: 'Completed' },
  { value: 'FAILED', label: 'Failed' },
];

/** A delete waiting for its confirmation: one row, or every row when `row` is null. */
interface DeleteTarget {
  row: RunRow | null;
}

/**
 * "Runs": the agent tasks that ran, with their audit trail. Rows come from
 * the task history and follow the bridge's task events; a row's action
 * continues, resumes or replays its task in the chat. A stop, delete or
 * clear changes the list only once the native side has done it; a refusal
 * leaves the list as it was and shows the refusal's text.
 */
@Component({
  selector: 'app-tasks-history',
  imports: [ErrorBar, HugeiconsIconComponent, IconPipe, RouterLink, StateCard],
  templateUrl: './tasks-history.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../../shared/icon-button.css', '../tasks-screens.css', './tasks-history.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TasksHistory implements OnInit, OnDestroy {
  private readonly bridge = inject(BridgeService);
  private readonly chat = inject(ChatStateService);
  private readonly router = inject(Router);
  private readonly subscriptions = new Subscription();

  protected readonly filters = FILTERS;
  readonly tasks = signal<RunRow[]>([]);
  readonly statusFilter = signal<StatusFilter>('all');
  readonly isConnected = this.bridge.connected;
  readonly loading = signal(false);
  readonly deleteTarget = signal<DeleteTarget | null>(null);
  readonly errorMessage = signal('');

  readonly shown = computed(() => rowsUnderFilter(this.tasks(), this.statusFilter()));
  readonly runningCount = computed(() => this.tasks().filter((row) => row.state === 'RUNNING').length);
  readonly countText = computed(() => runCountText(this.shown().length, this.statusFilter()));
  readonly emptyTitle = computed(() => emptyTitle(this.statusFilter()));
  readonly deleteText = computed(() => {
    const target = this.deleteTarget();
    return target ? deleteQuestion(target.row, this.tasks().length) : '';
  });

  protected readonly tone = stateTone;
  protected readonly stateText = stateText;
  protected readonly rowAction = rowAction;
  protected readonly tokens = tokensText;
  protected readonly cost = costText;
  protected readonly confidence = confidenceText;
  protected readonly cut = cut;
  protected readonly json = prettyJson;
  protected readonly time = (value: string) => eventTimeText(value, '', true);

  ngOnInit(): void {
    this.subscriptions.add(
      this.bridge.onPayload('task_finished').subscribe((event) => this.tasks.update((rows) => afterTaskFinished(rows, event, now()))),
    );
    this.subscriptions.add(
      this.bridge.onPayload('task_resumed').subscribe((event) => this.tasks.update((rows) => afterTaskResumed(rows, event))),
    );
    void this.load();
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
  }

  /** Reads the history and the suspended tasks together; a failed history leaves the list as it was. */
  async load(): Promise<void> {
    this.loading.set(true);
    try {
      const [history, suspended] = await Promise.all([
        this.bridge.sendRpcAsync('get_task_history', {}, 10_000),
        this.bridge.sendRpcAsync('get_suspended_tasks', {}, 10_000).catch(() => []),
      ]);
      this.tasks.set(runRowsFrom(history, suspendedIdsFrom(suspended), now()) ?? []);
    } catch (err) {
      console.warn('[Tasks] history failed:', failureText(err));
    } finally {
      this.loading.set(false);
    }
  }

  setFilter(filter: StatusFilter): void {
    this.statusFilter.set(filter);
  }

  /** Expands or collapses a row; the first expansion loads the run's detail. */
  async toggle(row: RunRow): Promise<void> {
    const expanded = !row.expanded;
    this.patch(row.id, { expanded });
    if (!expanded || row.detailLoaded || row.detailLoading) return;
    this.patch(row.id, { detailLoading: true, detailError: '' });
    try {
      const detail = await this.bridge.sendRpcAsync('get_task_detail', { task_id: row.id }, 10_000);
      this.tasks.update((rows) => rows.map((r) => (r.id === row.id ? withDetail(r, detail) : r)));
    } catch (err) {
      this.patch(row.id, { detailLoading: false, detailError: failureText(err) });
    }
  }

  /** Continues, resumes or replays the row's task in the chat. */
  async act(row: RunRow, event: Event): Promise<void> {
    event.stopPropagation();
    if (row.actionPending) return;
    this.patch(row.id, { actionPending: true });
    try {
      const kind = row.state === 'RUNNING' || row.state === 'WAITING_FOR_INPUT' ? 'open' : actionKind(row.state);
      if (kind === 'resume') {
        const answer = await this.bridge.sendRpcAsync('resume_suspended_task', { task_id: row.id }, 15_000);
        if (answerFields(answer)['status'] === 'resumed') {
          this.patch(row.id, { state: 'RUNNING' });
          this.openChat(row);
        } else {
          void this.load();
        }
      } else if (kind === 'replay') {
        this.chat.clear();
        const answer = await this.bridge.sendRpcAsync('replay_task', { task_id: row.id }, 20_000);
        if (answerFields(answer)['task_id'] !== undefined) void this.load();
        this.openChat(row);
      } else {
        this.openChat(row);
      }
    } catch (err) {
      // A refused call ends the action where it is.
      console.warn('[Tasks] row action failed:', failureText(err));
    } finally {
      this.patch(row.id, { actionPending: false });
    }
  }

  /** Stops running tasks; each row shows "CANCELLED" once its stop was accepted. */
  async stop(rows: RunRow[], event?: Event): Promise<void> {
    event?.stopPropagation();
    this.errorMessage.set('');
    await Promise.all(
      rows.map(async (row) => {
        try {
          await this.bridge.sendRpcAsync('stop_task', { task_id: row.id });
          this.patch(row.id, { state: 'CANCELLED' });
        } catch (err) {
          this.errorMessage.set(failureText(err));
        }
      }),
    );
  }

  stopAll(): void {
    void this.stop(this.tasks().filter((row) => row.state === 'RUNNING'));
  }

  askDelete(row: RunRow | null, event?: Event): void {
    event?.stopPropagation();
    this.deleteTarget.set({ row });
  }

  closeDelete(): void {
    this.deleteTarget.set(null);
  }

  /** Deletes the confirmed row (or clears all); the list changes only when the native side did it. */
  async confirmDelete(): Promise<void> {
    const target = this.deleteTarget();
    if (!target) return;
    this.deleteTarget.set(null);
    this.errorMessage.set('');
    try {
      if (target.row) {
        const id = target.row.id;
        await this.bridge.sendRpcAsync('delete_task_history', { task_id: id });
        this.tasks.update((rows) => rows.filter((row) => row.id !== id));
      } else {
        await this.bridge.sendRpcAsync('clear_task_history', {});
        this.tasks.set([]);
      }
    } catch (err) {
      this.errorMessage.set(failureText(err));
    }
  }

  protected tooltip(row: RunRow): string {
    return `${rowAction(row.state).label}: ${row.instruction}`;
  }

  private openChat(row: RunRow): void {
    void this.router.navigate(['/wexo-chat'], { queryParams: { skill: row.type.toLowerCase(), skillName: row.type } });
  }

  private patch(id: string, fields: Partial<RunRow>): void {
    this.tasks.update((rows) => rows.map((row) => (row.id === id ? { ...row, ...fields } : row)));
  }
}

function now(): string {
  return new Date().toISOString();
}
