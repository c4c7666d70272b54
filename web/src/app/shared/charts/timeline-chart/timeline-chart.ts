import { ChangeDetectionStrategy, Component, inject, input, linkedSignal } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';

import { ThemeService } from '../../../core/theme/theme.service';
import { ApxChart } from '../apx-chart';
import { readChartTokens } from '../chart-theme';
import { ForecastDay } from './forecast-day';
import {
  DEFAULT_TIMELINE_HEIGHT,
  LIGHT_GRID_COLOR,
  TimelineChartOptions,
  timelineChartOptions,
} from './timeline-chart-options';

/**
 * The day-by-day balance forecast as an area chart: the predicted balance
 * between its optimistic and pessimistic bounds, with the first
 * pressure-point days marked. An empty timeline keeps the chart as it was.
 */
@Component({
  selector: 'app-timeline-chart',
  imports: [ApxChart],
  template: `
    @if (options(); as o) {
      <apx-chart
        [chart]="o.chart"
        [series]="o.series"
        [colors]="o.colors"
        [stroke]="o.stroke"
        [fill]="o.fill"
        [markers]="o.markers"
        [dataLabels]="o.dataLabels"
        [xaxis]="o.xaxis"
        [yaxis]="o.yaxis"
        [grid]="o.grid"
        [tooltip]="o.tooltip"
        [annotations]="o.annotations"
      />
    }
  `,
  styles: ':host { display: block; }',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TimelineChart {
  readonly timeline = input<readonly ForecastDay[]>([]);
  readonly height = input<number>(DEFAULT_TIMELINE_HEIGHT);

  private readonly theme = toSignal(inject(ThemeService).theme$, { requireSync: true });

  /** The options of the last non-empty timeline; none until the first one arrives. */
  readonly options = linkedSignal<{ timeline: readonly ForecastDay[]; height: number; dark: boolean }, TimelineChartOptions | undefined>({
    source: () => ({ timeline: this.timeline(), height: this.height(), dark: this.theme() === 'dark' }),
    computation: ({ timeline, height, dark }, previous) => {
      if (timeline.length === 0) return previous?.value;
      const grid = dark ? readChartTokens().border || LIGHT_GRID_COLOR : LIGHT_GRID_COLOR;
      return timelineChartOptions(timeline, height, grid);
    },
  });
}
