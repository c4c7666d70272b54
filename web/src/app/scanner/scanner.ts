import { NgTemplateOutlet } from '@angular/common';
import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { llmConfigured } from '../budget/insights/insight-types';
import { merchantProfilesOf } from '../budget/subscriptions/subscription-rows';
import { EXPLAIN_FAILED } from '../budget/transactions/budget-transactions';
import { SignInState } from '../core/auth/sign-in-state';
import { SmartAnalysis } from '../core/finance/finance-results';
import { DesktopService } from '../core/native/desktop.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import { moreLine } from '../shared/more-line/more-line';
import {
  DETAIL_TABS,
  DetailTab,
  FEATURE_CARDS,
  PROGRESS_CIRCLE,
  Row,
  SCAN_STEPS,
  countOf,
  explainArgs,
  firstTab,
  money,
  privacyLine,
  progressOffset,
  scanDate,
  scanFailureText,
  scanFindings,
  stepIndex,
  tabHasRows,
  part,
  rows,
  text,
  texts,
  yearlyText,
} from './scan-report';

/** How often the progress moves while the analysis runs. */
export const SCAN_TICK_MS = 350;
/** How long "Complete!" shows before the report. */
export const SCAN_DONE_MS = 500;
/** The progress stops here until the analysis has answered. */
const PROGRESS_HOLD = 90;

type ScanState = 'idle' | 'scanning' | 'results';

/** What an "Explain" of one finding has shown: the explanation, or that it is being asked for. */
interface Explanation {
  busy: boolean;
  text: string;
}

/**
 * Runs the full transaction analysis on request and shows its findings as a
 * scan report: cancellable subscriptions, price hikes, small habitual
 * charges, bank fees, duplicate services and suspicious charges. The report
 * lives with the screen; the shared cache is not touched.
 */
@Component({
  selector: 'app-scanner',
  imports: [HugeiconsIconComponent, IconPipe, NgTemplateOutlet],
  templateUrl: './scanner.html',
  styleUrls: ['../transactions/transaction-screens.css', '../shared/finance-screen.css', '../budget/smart-screens.css', './scanner.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Scanner implements OnInit, OnDestroy {
  private readonly desktop = inject(DesktopService);
  private readonly icons = inject(MerchantIconService);
  private readonly signIn = inject(SignInState);

  protected readonly steps = SCAN_STEPS;
  protected readonly features = FEATURE_CARDS;
  protected readonly tabs = DETAIL_TABS;
  protected readonly circle = PROGRESS_CIRCLE;
  protected readonly offset = progressOffset;
  protected readonly date = scanDate;
  protected readonly yearly = yearlyText;
  protected readonly text = text;
  protected readonly money = money;
  protected readonly rows = rows;
  protected readonly texts = texts;
  protected readonly part = part;
  protected readonly countOf = countOf;
  protected readonly moreLine = moreLine;

  readonly state = signal<ScanState>('idle');
  readonly error = signal<string | null>(null);
  readonly report = signal<SmartAnalysis | null>(null);
  readonly activeDetailTab = signal<DetailTab>('subscriptions');
  readonly scanProgress = signal(0);
  readonly scanStep = signal('');
  readonly currentStepIdx = signal(0);
  /** Every step shows done once the analysis has answered. */
  readonly allDone = signal(false);
  readonly expandedClusters = signal<ReadonlySet<string>>(new Set());
  readonly explanations = signal<ReadonlyMap<Row, Explanation>>(new Map());
  private readonly llm = signal(false);

  readonly privacy = computed(() => privacyLine(this.llm(), this.signIn.authenticated()));
  readonly findings = computed(() => {
    const report = this.report();
    return report ? scanFindings(report) : null;
  });
  readonly shownTabs = computed(() => {
    const findings = this.findings();
    return findings ? this.tabs.filter(({ tab }) => tabHasRows(findings, tab)) : [];
  });
  readonly profiles = computed(() => merchantProfilesOf(this.report()));

  private timer: ReturnType<typeof setInterval> | undefined;
  private doneTimer: ReturnType<typeof setTimeout> | undefined;
  private run = 0;

  ngOnInit(): void {
    void this.checkProvider();
  }

  ngOnDestroy(): void {
    this.stopTimer();
    clearTimeout(this.doneTimer);
    this.run += 1;
  }

  private async checkProvider(): Promise<void> {
    try {
      this.llm.set(llmConfigured(await this.desktop.invoke('load_llm_config', {})));
    } catch {
      this.llm.set(false);
    }
  }

  async scan(): Promise<void> {
    const run = ++this.run;
    clearTimeout(this.doneTimer);
    this.state.set('scanning');
    this.error.set(null);
    this.allDone.set(false);
    this.scanProgress.set(0);
    this.currentStepIdx.set(0);
    this.scanStep.set(SCAN_STEPS[0]);
    this.stopTimer();
    this.timer = setInterval(() => this.tick(), SCAN_TICK_MS);
    try {
      const [report] = await Promise.all([this.desktop.invoke('teller_smart_analyze', {}), this.icons.init()]);
      if (run !== this.run) return;
      this.stopTimer();
      this.scanProgress.set(100);
      this.allDone.set(true);
      this.scanStep.set('Complete!');
      this.doneTimer = setTimeout(() => {
        if (run !== this.run) return;
        this.report.set(report);
        this.expandedClusters.set(new Set());
        this.explanations.set(new Map());
        this.activeDetailTab.set(firstTab(scanFindings(report)));
        this.state.set('results');
      }, SCAN_DONE_MS);
    } catch (err) {
      if (run !== this.run) return;
      this.stopTimer();
      this.error.set(scanFailureText(err));
      this.state.set('idle');
    }
  }

  private tick(): void {
    const progress = this.scanProgress();
    if (progress >= PROGRESS_HOLD) {
      this.stopTimer();
      return;
    }
    const next = progress + 10;
    this.scanProgress.set(next);
    this.currentStepIdx.set(stepIndex(next));
    this.scanStep.set(SCAN_STEPS[stepIndex(next)]);
  }

  private stopTimer(): void {
    clearInterval(this.timer);
    this.timer = undefined;
  }

  /** "done", "current" or "later" for the step list. */
  stepState(index: number): 'done' | 'current' | 'later' {
    if (this.allDone() || index < this.currentStepIdx()) return 'done';
    return index === this.currentStepIdx() ? 'current' : 'later';
  }

  /** The embedded icon of a merchant text, else the default icon. */
  iconOf(merchant: string): string {
    return this.icons.resolveIcon(merchant, this.profiles()).iconUrl || this.icons.defaultIcon;
  }

  toggleCluster(id: string): void {
    this.expandedClusters.update((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }

  /** Shows a finding's explanation under it, or hides a shown one. */
  async explain(row: Row): Promise<void> {
    const shown = this.explanations().get(row);
    if (shown?.busy) return;
    if (shown) {
      this.setExplanation(row, null);
      return;
    }
    this.setExplanation(row, { busy: true, text: '' });
    let explanation = EXPLAIN_FAILED;
    try {
      explanation = (await this.desktop.invoke('teller_explain_transaction', explainArgs(row))).explanation;
    } catch {
      // the row says it could not be explained
    }
    if (this.explanations().has(row)) this.setExplanation(row, { busy: false, text: explanation });
  }

  private setExplanation(row: Row, explanation: Explanation | null): void {
    this.explanations.update((all) => {
      const next = new Map(all);
      if (explanation) next.set(row, explanation);
      else next.delete(row);
      return next;
    });
  }
}
