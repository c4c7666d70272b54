import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  Injector,
  NgZone,
  OnChanges,
  OnDestroy,
  SimpleChanges,
  afterEveryRender,
  afterNextRender,
  inject,
  input,
  output,
} from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import type ApexCharts from 'apexcharts';
import type { ApexOptions } from 'apexcharts';
import { skip } from 'rxjs';

import { afterNextFrame } from '../../core/scheduling/slices';
import { ThemeService } from '../../core/theme/theme.service';
import { loadApexCharts } from './apexcharts-loader';
import { ChartOptionGroup, chartOptionsFrom, mergeOptions } from './chart-options';
import { withEscapedHtmlText } from './chart-text';
import { chartThemeOptions, readChartTokens } from './chart-theme';

/** What `chartReady` gives once a chart is drawn. */
export interface ChartReady {
  chartObj: ApexCharts;
}

/** The last chart build's turn: the next one waits for it and a frame more. */
let lastTurn: Promise<void> = Promise.resolve();

/**
 * Resolves when this build may draw: the charts of a screen draw one after
 * another, each after a frame of its own. Drawn after one render, they held
 * the main thread for 100 ms and more, the page drawing nothing meanwhile.
 */
function chartTurn(): Promise<void> {
  const turn = lastTurn.then(afterNextFrame);
  lastTurn = turn;
  return turn;
}

/**
 * A chart drawn by ApexCharts in this element. Screens bind the library's
 * option groups; each group that is set goes to the library as it is, laid
 * over the page's chart frame for the current theme, with the names that
 * the tooltip and legend show escaped.
 *
 * A change of `series` alone replaces the drawn series in place (unless
 * `autoUpdateSeries` is false); any other change, and a change of theme,
 * rebuilds the chart. All chart work runs outside Angular's change
 * detection: the library redraws on its own timers and pointer events.
 */
@Component({
  selector: 'apx-chart',
  template: '',
  styles: ':host { display: block; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ApxChart implements OnChanges, OnDestroy {
  readonly chart = input<ApexOptions['chart']>();
  readonly annotations = input<ApexOptions['annotations']>();
  readonly colors = input<ApexOptions['colors']>();
  readonly dataLabels = input<ApexOptions['dataLabels']>();
  readonly series = input<ApexOptions['series']>();
  readonly stroke = input<ApexOptions['stroke']>();
  readonly labels = input<ApexOptions['labels']>();
  readonly legend = input<ApexOptions['legend']>();
  readonly markers = input<ApexOptions['markers']>();
  readonly noData = input<ApexOptions['noData']>();
  readonly parsing = input<ApexOptions['parsing']>();
  readonly fill = input<ApexOptions['fill']>();
  readonly tooltip = input<ApexOptions['tooltip']>();
  readonly plotOptions = input<ApexOptions['plotOptions']>();
  readonly responsive = input<ApexOptions['responsive']>();
  readonly xaxis = input<ApexOptions['xaxis']>();
  readonly yaxis = input<ApexOptions['yaxis']>();
  readonly forecastDataPoints = input<ApexOptions['forecastDataPoints']>();
  readonly grid = input<ApexOptions['grid']>();
  readonly states = input<ApexOptions['states']>();
  readonly title = input<ApexOptions['title']>();
  readonly subtitle = input<ApexOptions['subtitle']>();
  readonly theme = input<ApexOptions['theme']>();
  readonly autoUpdateSeries = input(true);

  readonly chartReady = output<ChartReady>();

  private readonly host: HTMLElement = inject(ElementRef).nativeElement;
  private readonly zone = inject(NgZone);
  private readonly injector = inject(Injector);
  private readonly themes = inject(ThemeService);

  private chartObj: ApexCharts | undefined;
  /** The element inside the host that the current chart draws into. */
  private canvas: HTMLElement | undefined;
  /** True from the first input change on: there is something to draw. */
  private hasInputs = false;
  private buildScheduled = false;
  /** A build found the element outside the document; the next render that finds it inside builds. */
  private waitingForHost = false;
  /** Counts builds, so that a build that finishes after a newer one started draws nothing. */
  private builds = 0;
  private destroyed = false;
  /** The host's width when the current chart was drawn. */
  private drawnWidth = 0;
  /**
   * Rebuilds when the host's width changes from the one drawn at: a chart
   * drawn while its card was still moving (a window that grows slides the
   * sidebar in) stayed that wide when the card settled.
   */
  private readonly resizes =
    typeof ResizeObserver === 'function'
      ? new ResizeObserver(() => {
          const width = this.host.clientWidth;
          // A hidden host (width 0) keeps its chart until it shows again.
          if (this.chartObj && width > 0 && Math.abs(width - this.drawnWidth) > 1) this.scheduleBuild();
        })
      : undefined;

  constructor() {
    this.resizes?.observe(this.host);
    afterEveryRender(() => {
      if (!this.waitingForHost || !this.host.isConnected) return;
      this.waitingForHost = false;
      void this.build();
    });
    // The theme service gives its current theme at once; only later changes redraw. A screen
    // whose inputs follow the theme as well changes them in the same render: one rebuild.
    this.themes.theme$.pipe(skip(1), takeUntilDestroyed()).subscribe(() => {
      if (this.hasInputs && !this.waitingForHost) this.scheduleBuild();
    });
  }

  ngOnChanges(changes: SimpleChanges): void {
    this.hasInputs = true;
    if (this.waitingForHost) return;
    const changed = Object.keys(changes);
    const chart = this.chartObj;
    if (chart && this.autoUpdateSeries() && changed.length === 1 && changed[0] === 'series') {
      const series = this.series() ?? [];
      this.zone.runOutsideAngular(() => chart.updateSeries(series, true).catch(logChartError));
      return;
    }
    this.scheduleBuild();
  }

  ngOnDestroy(): void {
    this.destroyed = true;
    this.resizes?.disconnect();
    this.chartObj?.destroy();
    this.chartObj = undefined;
    this.canvas?.remove();
  }

  /** Rebuilds after the next render, once however many inputs changed before it. */
  private scheduleBuild(): void {
    if (this.buildScheduled) return;
    this.buildScheduled = true;
    afterNextRender(
      () => {
        this.buildScheduled = false;
        void this.build();
      },
      { injector: this.injector },
    );
  }

  private build(): Promise<void> {
    const build = ++this.builds;
    if (!this.host.isConnected) {
      this.waitingForHost = true;
      return Promise.resolve();
    }
    return this.zone.runOutsideAngular(async () => {
      try {
        const ApexChartsClass = await loadApexCharts();
        await chartTurn();
        if (this.destroyed || build !== this.builds) return;
        this.chartObj?.destroy();
        // Each chart draws into an element of its own: the library's resize
        // timer outlives destroy(), and a destroyed chart's late redraw then
        // lands in its own detached element, never over its successor.
        this.canvas?.remove();
        const canvas = document.createElement('div');
        this.host.appendChild(canvas);
        this.canvas = canvas;
        this.drawnWidth = this.host.clientWidth;
        const chart = new ApexChartsClass(canvas, this.options());
        this.chartObj = chart;
        await chart.render();
        if (this.destroyed || chart !== this.chartObj) return;
        this.zone.run(() => this.chartReady.emit({ chartObj: chart }));
      } catch (err) {
        logChartError(err);
      }
    });
  }

  /** The options of the groups that are set now, over the current theme's frame. */
  private options(): ApexOptions {
    const groups: Record<ChartOptionGroup, unknown> = {
      chart: this.chart(),
      annotations: this.annotations(),
      colors: this.colors(),
      dataLabels: this.dataLabels(),
      series: this.series(),
      stroke: this.stroke(),
      labels: this.labels(),
      legend: this.legend(),
      markers: this.markers(),
      noData: this.noData(),
      parsing: this.parsing(),
      fill: this.fill(),
      tooltip: this.tooltip(),
      plotOptions: this.plotOptions(),
      responsive: this.responsive(),
      xaxis: this.xaxis(),
      yaxis: this.yaxis(),
      forecastDataPoints: this.forecastDataPoints(),
      grid: this.grid(),
      states: this.states(),
      title: this.title(),
      subtitle: this.subtitle(),
      theme: this.theme(),
    };
    const frame = chartThemeOptions(this.themes.current, readChartTokens());
    return withEscapedHtmlText(mergeOptions(frame, chartOptionsFrom(groups)));
  }
}

function logChartError(err: unknown): void {
  console.error('[Chart] could not draw the chart:', err);
}
