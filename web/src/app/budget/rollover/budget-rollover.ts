import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../../core/finance/budget-cache.service';
import { CommandResult } from '../../core/native/commands';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { failureText } from '../../transactions/failure-text';
import { MessageBox } from '../../transactions/message-box';
import { carryTone, modeLabel, rolloverMoney, signTone } from './rollover-lines';

type RolloverPreview = CommandResult<'budget_rollover_preview'>;

/**
 * Carries unspent budget of one stored month into another: a preview of
 * what each category rolls over under its mode, then the rollover itself.
 * The native monthly budgets hold the amounts; failures show the native
 * text in the error box.
 */
@Component({
  selector: 'app-budget-rollover',
  imports: [HugeiconsIconComponent, IconPipe, Label, MessageBox],
  templateUrl: './budget-rollover.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './budget-rollover.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetRollover {
  private readonly cache = inject(BudgetCacheService);

  protected readonly money = rolloverMoney;
  protected readonly modeLabel = modeLabel;
  protected readonly signTone = signTone;
  protected readonly carryTone = carryTone;

  /** "YYYY-MM"; at entry the month before the current one, and the current one. */
  readonly fromMonth = signal(this.cache.previousMonthKey());
  readonly toMonth = signal(this.cache.currentMonthKey());
  readonly previewData = signal<RolloverPreview | null>(null);
  readonly loading = signal(false);
  readonly applying = signal(false);
  readonly applied = signal(false);
  readonly error = signal('');

  readonly canPreview = computed(() => !this.loading() && this.fromMonth() !== '' && this.toMonth() !== '');
  readonly idle = computed(() => !this.previewData() && !this.applied() && !this.error());

  async preview(): Promise<void> {
    if (!this.canPreview()) return;
    this.loading.set(true);
    this.error.set('');
    this.applied.set(false);
    this.previewData.set(null);
    try {
      this.previewData.set(await this.cache.budgetRolloverPreview(this.fromMonth(), this.toMonth()));
    } catch (err) {
      this.error.set(failureText(err));
    } finally {
      this.loading.set(false);
    }
  }

  /**
   * Applies the rollover of the months that were previewed, so that what is
   * carried is what the panel showed even when a month field changed since.
   */
  async apply(): Promise<void> {
    const preview = this.previewData();
    if (!preview || this.applying()) return;
    this.applying.set(true);
    this.error.set('');
    try {
      await this.cache.budgetRolloverApply(preview.from_month, preview.to_month);
      this.applied.set(true);
    } catch (err) {
      // The preview stays, so that the user can try again.
      this.error.set(failureText(err));
    } finally {
      this.applying.set(false);
    }
  }

  cancel(): void {
    this.previewData.set(null);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
