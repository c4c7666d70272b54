import { ChangeDetectionStrategy, Component, InjectionToken, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { DecisionResult } from '../../core/finance/finance-results';
import { TimelineChart } from '../../shared/charts/timeline-chart/timeline-chart';
import { DateChange, DatePicker } from '../../shared/date-picker/date-picker';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { PlannerService } from '../planner.service';
import {
  RECURRING_CHOICES,
  VERDICT_LOOKS,
  amountReady,
  decisionArguments,
  decisionMoney,
  failureText,
  latestPurchaseDate,
  localDateKey,
  numberOf,
  shortDate,
  verdictKind,
} from './decision-model';

/** The purchase decision's clock; tests fix it. */
export const DECISION_CLOCK = new InjectionToken<() => Date>('DECISION_CLOCK', { factory: () => () => new Date() });

/**
 * "Can I afford it?": an amount, an optional description, a day and an
 * optional repetition go to the cash-flow simulator, whose verdict, balances,
 * days of runway, better date and 90-day forecast with the purchase replace
 * the form until "Back".
 */
@Component({
  selector: 'app-decision',
  imports: [DatePicker, HugeiconsIconComponent, IconPipe, Label, TimelineChart],
  templateUrl: './decision.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './decision.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Decision {
  private readonly planner = inject(PlannerService);
  private readonly now = inject(DECISION_CLOCK);

  protected readonly recurringChoices = RECURRING_CHOICES;
  protected readonly money = decisionMoney;
  protected readonly shortDate = shortDate;
  protected readonly numberOf = numberOf;

  readonly amount = signal<number | null>(0);
  readonly description = signal('');
  readonly date = signal(localDateKey(this.now()));
  readonly recurring = signal('');
  readonly loading = signal(false);
  readonly error = signal('');
  readonly result = signal<DecisionResult | null>(null);
  readonly minDate = localDateKey(this.now());
  readonly maxDate = latestPurchaseDate(this.now());

  readonly canCheck = computed(() => amountReady(this.amount()) && !this.loading());
  readonly look = computed(() => {
    const result = this.result();
    return result ? VERDICT_LOOKS[verdictKind(result.verdict)] : null;
  });

  onDateChange(change: DateChange): void {
    if (change.dateStr !== '') this.date.set(change.dateStr);
  }

  async check(): Promise<void> {
    if (!amountReady(this.amount())) return;
    this.loading.set(true);
    this.error.set('');
    try {
      const request = decisionArguments({
        amount: this.amount(),
        description: this.description(),
        date: this.date(),
        recurring: this.recurring(),
      });
      if ('error' in request) {
        this.error.set(request.error);
        return;
      }
      this.result.set(await this.planner.decide(request.args));
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      // Every way out, the invalid date's too, ends the "Analyzing..." state.
      this.loading.set(false);
    }
  }

  back(): void {
    this.result.set(null);
  }
}
