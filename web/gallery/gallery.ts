import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import type { ApexOptions } from 'apexcharts';

import { ThemeService } from '../src/app/core/theme/theme.service';
import { CategoryStyleService } from '../src/app/shared/category-style/category-style.service';
import { ApxChart } from '../src/app/shared/charts/apx-chart';
import { preciseDollars, wholeDollars } from '../src/app/shared/charts/timeline-chart/timeline-chart-options';
import { TimelineChart } from '../src/app/shared/charts/timeline-chart/timeline-chart';
import { IconPipe } from '../src/app/shared/icon/icon.pipe';
import { CASH_FLOWS, CashFlow, MONTHS, NET_WORTH, PILL_CATEGORIES, SPENDING_BY_CATEGORY, sampleForecast } from './samples';

const TREEMAP_COLORS = ['#f10065', '#10b981', '#0ea5e9', '#f59e0b', '#7c3aed', '#06b6d4', '#ef4444', '#8b5cf6'];

function cashFlowSeries(flow: CashFlow): ApexOptions['series'] {
  return [
    { name: 'Income', data: flow.income },
    { name: 'Expenses', data: flow.expenses },
  ];
}

/**
 * The finance kit with fixed sample data, one card for each component, for the
 * browser tests and their screenshots. Not part of the application.
 */
@Component({
  selector: 'app-gallery',
  imports: [ApxChart, TimelineChart, HugeiconsIconComponent, IconPipe],
  templateUrl: './gallery.html',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Gallery {
  private readonly themes = inject(ThemeService);
  readonly styles = inject(CategoryStyleService);
  readonly theme = toSignal(this.themes.theme$, { requireSync: true });

  readonly pills = PILL_CATEGORIES;
  readonly forecast = sampleForecast();

  readonly netWorth = {
    chart: { type: 'area', height: 240, toolbar: { show: false }, zoom: { enabled: false } },
    series: [{ name: 'Net Worth', data: NET_WORTH }],
    colors: ['#8f2d56'],
    stroke: { curve: 'straight', width: 1.5 },
    fill: { type: 'gradient', gradient: { opacityFrom: 0.3, opacityTo: 0.01 } },
    dataLabels: { enabled: false },
    legend: { show: false },
    xaxis: { categories: MONTHS },
    yaxis: { labels: { formatter: wholeDollars } },
    tooltip: { y: { formatter: preciseDollars } },
  } satisfies ApexOptions;

  private readonly cashFlowIndex = signal(0);
  readonly cashFlow = {
    chart: { type: 'bar', height: 240, toolbar: { show: false } },
    colors: ['#006ba6', '#d81159'],
    plotOptions: { bar: { borderRadius: 3, columnWidth: '55%' } },
    stroke: { show: true, width: 2, colors: ['transparent'] },
    fill: { opacity: 1 },
    dataLabels: { enabled: false },
    legend: { position: 'top', horizontalAlign: 'right', fontSize: '11px', markers: { size: 6 } },
    xaxis: { categories: MONTHS },
    yaxis: { labels: { formatter: wholeDollars } },
    tooltip: { y: { formatter: preciseDollars } },
  } satisfies ApexOptions;
  readonly cashFlowSeries = signal(cashFlowSeries(CASH_FLOWS[0]));

  readonly spending = {
    chart: { type: 'treemap', height: 300, toolbar: { show: false } },
    series: [{ data: SPENDING_BY_CATEGORY.map((c) => ({ x: c.category, y: c.amount })) }],
    colors: TREEMAP_COLORS,
    plotOptions: { treemap: { distributed: true, enableShades: true, shadeIntensity: 0.3 } },
    dataLabels: {
      enabled: true,
      // Drawn as SVG text, which shows a name as it is.
      formatter: (text: string | number | number[], opts?: { dataPointIndex: number }) => [
        String(text),
        preciseDollars(SPENDING_BY_CATEGORY[opts?.dataPointIndex ?? 0].amount),
      ],
    },
    legend: { show: false },
    tooltip: { y: { formatter: preciseDollars } },
  } satisfies ApexOptions;

  /** Switches the cash-flow chart to the other sample, changing only its series. */
  nextCashFlow(): void {
    this.cashFlowIndex.update((i) => (i + 1) % CASH_FLOWS.length);
    this.cashFlowSeries.set(cashFlowSeries(CASH_FLOWS[this.cashFlowIndex()]));
  }

  toggleTheme(): void {
    this.themes.toggleTheme();
  }
}
