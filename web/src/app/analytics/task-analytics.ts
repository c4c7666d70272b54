import { ChangeDetectionStrategy, Component, OnInit, computed, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BridgeService } from '../core/native/bridge.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import {
  DayRow,
  EMPTY_SUMMARY,
  Period,
  SkillRow,
  TaskSummary,
  costText,
  dayText,
  daysFrom,
  durationText,
  plural,
  skillsFrom,
  summaryFrom,
  tokensText,
} from './task-analytics-data';

const PERIODS: readonly { value: Period; label: string }[] = [
  { value: '7d', label: '7 Days' },
  { value: '30d', label: '30 Days' },
  { value: 'all', label: 'All Time' },
];

/** The waiting time the screen hands to the bridge for each statistics request. */
const ANALYTICS_WAIT_MS = 8_000;

/** The user's own task statistics for a period: totals, per skill and per day. */
@Component({
  selector: 'app-wexo-analytics',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink],
  templateUrl: './task-analytics.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/board-screens.css',
    './task-analytics.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TaskAnalytics implements OnInit {
  private readonly bridge = inject(BridgeService);

  protected readonly periods = PERIODS;
  protected readonly costText = costText;
  protected readonly durationText = durationText;
  protected readonly tokensText = tokensText;
  protected readonly dayText = dayText;
  protected readonly plural = plural;

  readonly selectedPeriod = signal<Period>('all');
  readonly summary = signal<TaskSummary>({ ...EMPTY_SUMMARY });
  readonly bySkill = signal<SkillRow[]>([]);
  readonly byDate = signal<DayRow[]>([]);
  readonly loading = signal(false);
  readonly isConnected = this.bridge.connected;

  readonly highestDay = computed(() => Math.max(1, ...this.byDate().map((d) => d.task_count)));

  ngOnInit(): void {
    void this.load();
  }

  choose(period: Period): void {
    this.selectedPeriod.set(period);
    void this.load();
  }

  async load(): Promise<void> {
    const period = this.selectedPeriod();
    this.loading.set(true);
    const [summary, skills, days] = await Promise.all([
      this.ask(this.bridge.sendRpcAsync('analytics_summary', { period }, ANALYTICS_WAIT_MS)),
      this.ask(this.bridge.sendRpcAsync('analytics_by_skill', { period }, ANALYTICS_WAIT_MS)),
      this.ask(this.bridge.sendRpcAsync('analytics_by_date', { period }, ANALYTICS_WAIT_MS)),
    ]);
    this.summary.set(summaryFrom(summary));
    this.bySkill.set(skillsFrom(skills));
    this.byDate.set(daysFrom(days));
    this.loading.set(false);
  }

  barWidth(day: DayRow): string {
    return `${(day.task_count / this.highestDay()) * 100}%`;
  }

  /** A failed call is logged and counts as no answer. */
  private async ask(call: Promise<unknown>): Promise<unknown> {
    try {
      return await call;
    } catch (err) {
      console.warn('[Analytics] call failed:', err);
      return undefined;
    }
  }
}
