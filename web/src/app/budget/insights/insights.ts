import { ChangeDetectionStrategy, Component, DestroyRef, OnInit, computed, inject, signal } from '@angular/core';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { Insight } from '../../core/finance/finance-results';
import { DesktopService } from '../../core/native/desktop.service';
import { wholeDollars } from '../../shared/charts/timeline-chart/timeline-chart-options';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { insightType, llmConfigured, savingsTotals, searchInsights, tintClasses } from './insight-types';

export const INSIGHTS_LOADER_MESSAGES = [
  'Looking for spending patterns…',
  'Spotting the unusual stuff…',
  'Asking the AI to weigh in…',
  'Drafting your insights — almost there…',
] as const;

/**
 * The money-saving insights that the language model drew from the stored
 * transactions, with their potential savings. Without a stored provider key
 * the screen only points to the provider settings.
 */
@Component({
  selector: 'app-budget-insights',
  imports: [HugeiconsIconComponent, IconPipe, Loader, RouterLink],
  templateUrl: './insights.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../smart-screens.css', './insights.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetInsights implements OnInit {
  private readonly cache = inject(BudgetCacheService);
  private readonly desktop = inject(DesktopService);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly loaderMessages = INSIGHTS_LOADER_MESSAGES;
  protected readonly typeOf = insightType;
  protected readonly tintOf = (insight: Insight) => tintClasses(insightType(insight.type).tint);
  protected readonly money = (value: unknown) => wholeDollars(typeof value === 'number' && Number.isFinite(value) ? value : 0);

  /** False until the provider settings have answered with a stored key. */
  readonly configured = signal(false);
  readonly insights = signal<Insight[]>([]);
  readonly loaded = signal(false);
  readonly loading = signal(false);
  readonly error = signal('');
  readonly search = signal('');
  /** The insights opened to their detail and next step. */
  readonly expanded = signal<ReadonlySet<Insight>>(new Set());

  readonly firstLoad = computed(() => this.loading() && !this.loaded());
  readonly shown = computed(() => searchInsights(this.insights(), this.search()));
  readonly totals = computed(() => savingsTotals(this.insights()));

  ngOnInit(): void {
    void this.checkProvider();
    const subscriptions = [
      this.cache.insights$.subscribe((result) => {
        if (!result) return;
        this.insights.set(Array.isArray(result.insights) ? result.insights : []);
        this.expanded.set(new Set());
        this.loaded.set(true);
      }),
      this.cache.insightsLoading$.subscribe((loading) => this.loading.set(loading)),
      this.cache.insightsError$.subscribe((error) => this.error.set(error)),
    ];
    this.destroyRef.onDestroy(() => subscriptions.forEach((s) => s.unsubscribe()));
    if (!this.loaded() && !this.loading()) void this.cache.fetchInsights();
  }

  private async checkProvider(): Promise<void> {
    try {
      this.configured.set(llmConfigured(await this.desktop.invoke('load_llm_config', {})));
    } catch {
      this.configured.set(false);
    }
  }

  refresh(): void {
    void this.cache.refresh();
  }

  toggle(insight: Insight): void {
    this.expanded.update((open) => {
      const next = new Set(open);
      if (!next.delete(insight)) next.add(insight);
      return next;
    });
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
