import { Component, signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';

import { ThemeService } from '../../../core/theme/theme.service';
import { ForecastDay } from './forecast-day';
import { LIGHT_GRID_COLOR } from './timeline-chart-options';
import { TimelineChart } from './timeline-chart';

function forecast(count: number, balance = 3000): ForecastDay[] {
  return Array.from({ length: count }, (_, i) => ({
    date: `2026-03-${String(i + 1).padStart(2, '0')}`,
    predicted_balance: balance - 50 * i,
    upper_bound: balance + 100 - 40 * i,
    lower_bound: balance - 100 - 60 * i,
    predicted_income: 0,
    predicted_spending: 50,
    recurring_events: [],
    signals: [],
    is_pressure_point: i === 4,
  }));
}

@Component({
  imports: [TimelineChart],
  template: `<div style="width: 640px"><app-timeline-chart [timeline]="timeline()" [height]="height()" /></div>`,
})
class Host {
  readonly timeline = signal<readonly ForecastDay[]>([]);
  readonly height = signal(360);
}

describe('app-timeline-chart', () => {
  let fixture: ComponentFixture<Host>;
  let host: Host;

  const series = () => [...fixture.nativeElement.querySelectorAll('.apexcharts-area-series .apexcharts-series')] as SVGGElement[];
  const chartFrame = () => fixture.nativeElement.querySelector('.apexcharts-canvas') as HTMLElement | null;

  async function until(done: () => boolean, what: string): Promise<void> {
    for (let i = 0; i < 200 && !done(); i++) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      fixture.detectChanges();
    }
    expect(done()).withContext(what).toBeTrue();
  }

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove('dark');
    fixture = TestBed.createComponent(Host);
    host = fixture.componentInstance;
  });

  afterEach(() => {
    fixture.destroy();
    document.documentElement.classList.remove('dark');
    localStorage.clear();
  });

  it('draws nothing for an empty timeline', async () => {
    fixture.detectChanges();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(fixture.nativeElement.querySelector('apx-chart')).toBeNull();
  });

  it('draws three areas, a pressure marker and the days of the forecast', async () => {
    host.timeline.set(forecast(30));
    fixture.detectChanges();
    await until(() => series().length === 3, 'three series');
    expect(series().map((s) => s.getAttribute('seriesName'))).toEqual(['Predicted', 'Optimistic', 'Pessimistic']);
    expect(series().every((s) => (s.querySelector('path.apexcharts-area')?.getAttribute('d') ?? '').length > 20)).toBeTrue();
    expect(fixture.nativeElement.querySelectorAll('.apexcharts-xaxis-annotations line').length).toBe(1);
    expect(chartFrame()!.style.height).toBe('360px');
    expect(fixture.nativeElement.querySelector('.apexcharts-legend')!.textContent).toContain('Optimistic');
  });

  it('redraws for a new height, and keeps its drawing when the timeline empties', async () => {
    host.timeline.set(forecast(10));
    fixture.detectChanges();
    await until(() => chartFrame()?.style.height === '360px', 'drawn 360 high');
    const first = chartFrame();

    host.height.set(220);
    fixture.detectChanges();
    await until(() => chartFrame()?.style.height === '220px', 'redrawn 220 high');
    expect(chartFrame()).not.toBe(first);
    const second = chartFrame();

    host.timeline.set([]);
    fixture.detectChanges();
    await new Promise((resolve) => setTimeout(resolve, 300));
    fixture.detectChanges();
    expect(chartFrame()).toBe(second);
    expect(series().length).toBe(3);
  });

  it('draws its grid in the dark border colour on the dark page', async () => {
    host.timeline.set(forecast(10));
    fixture.detectChanges();
    const gridLine = () => fixture.nativeElement.querySelector('.apexcharts-gridline') as SVGElement | null;
    await until(() => gridLine() !== null, 'grid');
    expect(gridLine()!.getAttribute('stroke')).toBe(LIGHT_GRID_COLOR);

    TestBed.inject(ThemeService).applyTheme('dark');
    const darkBorder = getComputedStyle(document.documentElement).getPropertyValue('--wx-border').trim();
    await until(() => gridLine()?.getAttribute('stroke') === darkBorder, 'dark grid');
  });
});
