import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { FinancialPlan } from '../../core/finance/finance-results';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { RetirementInputs } from './plan-inputs';
import { compactMoney, detailText, planMoney, priorityColours, savingsRateLook, scoreBand, wholeNumber } from './plan-result-format';

/**
 * The plan that `financial_plan_generate` answered: the health score, four
 * headline figures, the monthly savings target, the action items, and the
 * debt, savings, investment, retirement and goal sections the plan carries.
 * It only reads the plan and the screen's own inputs.
 */
/** The plan as the view reads it: every section may be missing but the savings target. */
export type PlanView = { [K in keyof FinancialPlan]?: FinancialPlan[K] } & Pick<FinancialPlan, 'monthly_savings_target'>;

@Component({
  selector: 'app-plan-result',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink],
  templateUrl: './plan-result.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './plan-result.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PlanResult {
  readonly plan = input.required<FinancialPlan>();
  readonly savingsRate = input(0);
  readonly retirement = input.required<RetirementInputs>();

  protected readonly money = planMoney;
  protected readonly compact = compactMoney;
  protected readonly whole = wholeNumber;
  protected readonly band = scoreBand;
  protected readonly priority = priorityColours;
  protected readonly detail = detailText;

  readonly shown = computed(() => this.plan() as PlanView);
  readonly rateLook = computed(() => savingsRateLook(this.savingsRate()));
  readonly healthBand = computed(() => scoreBand(this.shown().risk_assessment?.score ?? 0));
  readonly readiness = computed(() => this.shown().retirement_projection?.readiness_score ?? 0);
  readonly showDebt = computed(() => {
    const debt = this.shown().debt_strategy;
    return !!debt && debt.approach !== 'N/A' && (debt.monthly_payment ?? 0) > 0;
  });
}
