import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, DestroyRef, OnInit, computed, effect, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { SmartAnalysis } from '../../core/finance/finance-results';
import { wholeDollars } from '../../shared/charts/timeline-chart/timeline-chart-options';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Loader } from '../../shared/loader/loader';
import { capitalizeWords } from '../../shared/merchant-icon/clean-merchant-name';
import { MerchantIconService } from '../../shared/merchant-icon/merchant-icon.service';
import { SubscriptionRow, calendarDate, searchRows, subscriptionLists } from './subscription-rows';

export const SUBSCRIPTIONS_LOADER_MESSAGES = [
  'Hunting down recurring charges…',
  'Counting the monthly suspects…',
  'Tallying yearly renewals…',
  'Almost there…',
] as const;

/**
 * The recurring charges of the shared analysis, split into cancellable
 * subscriptions and the other recurring charges, with what they cost a month
 * and a year. Reads the analysis from the shared cache and keeps no copy of
 * its own beyond the rows it shows.
 */
@Component({
  selector: 'app-budget-schedules',
  imports: [HugeiconsIconComponent, IconPipe, Loader, NgTemplateOutlet],
  templateUrl: './subscriptions.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', '../smart-screens.css', './subscriptions.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetSubscriptions implements OnInit {
  private readonly cache = inject(BudgetCacheService);
  private readonly icons = inject(MerchantIconService);
  private readonly destroyRef = inject(DestroyRef);

  protected readonly loaderMessages = SUBSCRIPTIONS_LOADER_MESSAGES;
  protected readonly money = wholeDollars;
  protected readonly frequencyText = capitalizeWords;
  protected readonly nextCharge = (date: string) => calendarDate(date, '--');

  readonly loading = signal(true);
  readonly error = signal('');
  readonly search = signal('');
  /** An analysis that arrived before the icon manifest, processed once it is ready. */
  private readonly pending = signal<SmartAnalysis | null>(null);
  private readonly lists = signal(subscriptionLists(null, () => this.icons.resolveIcon('')));
  /** Rows whose image failed: the initials show instead. */
  readonly brokenImages = signal<ReadonlySet<string>>(new Set());
  /** Logos fetched for rows whose embedded icon failed, by domain. */
  readonly fetchedLogos = signal<ReadonlyMap<string, string>>(new Map());

  readonly subscriptions = computed(() => searchRows(this.lists().subscriptions, this.search()));
  readonly others = computed(() => searchRows(this.lists().others, this.search()));
  readonly statCards = computed(() => {
    const lists = this.lists();
    return [
      { label: 'Recurring Charges', value: String(lists.subscriptions.length + lists.others.length), sub: 'Detected from transactions', icon: 'repeat' },
      { label: 'Monthly Cost', value: wholeDollars(lists.monthlyCost), sub: 'Estimated monthly total', icon: 'dollar-sign' },
      { label: 'Annual Cost', value: wholeDollars(lists.annualCost), sub: 'Projected yearly total', icon: 'calendar' },
    ];
  });

  constructor() {
    effect(() => {
      const analysis = this.pending();
      if (analysis && this.icons.manifestReady()) {
        this.lists.set(subscriptionLists(analysis, (text, profiles) => this.icons.resolveIcon(text, profiles)));
      }
    });
  }

  ngOnInit(): void {
    void this.icons.init();
    let cacheLoading = false;
    const subscriptions = [
      this.cache.analysis$.subscribe((analysis) => {
        if (!analysis) return;
        this.error.set('');
        this.pending.set(analysis);
        this.loading.set(false);
      }),
      this.cache.analysisError$.subscribe((error) => {
        if (!error) return;
        this.error.set(error);
        this.loading.set(false);
      }),
      this.cache.analysisLoading$.subscribe((loading) => {
        if (cacheLoading && !loading) this.loading.set(false);
        cacheLoading = loading;
      }),
    ];
    this.destroyRef.onDestroy(() => subscriptions.forEach((s) => s.unsubscribe()));
    if (this.pending() === null && !cacheLoading) void this.cache.fetchAnalysis();
  }

  retry(): void {
    this.error.set('');
    this.loading.set(true);
    void this.cache.fetchAnalysis();
  }

  /** The picture of a row: a fetched logo, else the embedded icon; empty when the initials show. */
  imageOf(row: SubscriptionRow): string {
    if (this.brokenImages().has(row.merchant)) return '';
    return this.fetchedLogos().get(row.domain) || row.iconUrl;
  }

  /** A failed image tries one logo fetch for the domain, then shows the initials. */
  async imageFailed(row: SubscriptionRow): Promise<void> {
    const tried = this.fetchedLogos().has(row.domain);
    if (!tried && row.domain !== '') {
      const logo = await this.icons.fetchLogo(row.domain);
      this.fetchedLogos.update((logos) => new Map(logos).set(row.domain, logo));
      if (logo !== '') return;
    }
    this.brokenImages.update((broken) => new Set(broken).add(row.merchant));
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
