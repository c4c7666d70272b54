import { Component, signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import type ApexCharts from 'apexcharts';
import type { ApexOptions } from 'apexcharts';

import { ThemeService } from '../../core/theme/theme.service';
import { ApxChart, ChartReady } from './apx-chart';

const NAME = '<img src=x onerror=alert(1)>';

@Component({
  imports: [ApxChart],
  template: `
    @if (shown()) {
      <div [style.display]="hidden() ? 'none' : 'block'" [style.width.px]="width()">
        <apx-chart
          [chart]="chart()"
          [series]="series()"
          [xaxis]="xaxis()"
          [legend]="legend()"
          [autoUpdateSeries]="autoUpdateSeries()"
          (chartReady)="ready.push($event)"
        />
      </div>
    }
  `,
})
class Host {
  readonly shown = signal(true);
  readonly hidden = signal(false);
  readonly width = signal(480);
  readonly chart = signal<ApexOptions['chart']>({ type: 'bar', height: 240, animations: { enabled: false } });
  readonly series = signal<ApexOptions['series']>([{ name: 'Spending', data: [10, 20, 30] }]);
  readonly xaxis = signal<ApexOptions['xaxis']>({ categories: ['Jan', 'Feb', 'Mar'] });
  readonly legend = signal<ApexOptions['legend']>({ show: true, showForSingleSeries: true });
  readonly autoUpdateSeries = signal(true);
  readonly ready: ChartReady[] = [];
}

/** Two charts that come with one render. */
@Component({
  imports: [ApxChart],
  template: `
    <div style="width: 480px">
      @for (name of names; track name) {
        <apx-chart [chart]="chart" [series]="series" (chartReady)="drawn.push(name)" />
      }
    </div>
  `,
})
class TwoCharts {
  readonly names = ['first', 'second'];
  readonly chart: ApexOptions['chart'] = { type: 'bar', height: 200, animations: { enabled: false } };
  readonly series: ApexOptions['series'] = [{ name: 'Spending', data: [1, 2, 3] }];
  readonly drawn: string[] = [];
}

describe('apx-chart', () => {
  let fixture: ComponentFixture<Host>;
  let host: Host;

  const element = () => fixture.nativeElement.querySelector('apx-chart') as HTMLElement;
  const bars = () => element().querySelectorAll('path.apexcharts-bar-area').length;
  const chartObj = () => host.ready.at(-1)!.chartObj as ApexCharts & { w: { config: ApexOptions } };

  /** Waits until `done` holds, giving the chart library time to load and draw. */
  async function until(done: () => boolean, what: string): Promise<void> {
    for (let i = 0; i < 200 && !done(); i++) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      fixture.detectChanges();
    }
    expect(done()).withContext(what).toBeTrue();
  }

  /** Lets the library settle for a while, to see that nothing more happens. */
  const settle = () => new Promise((resolve) => setTimeout(resolve, 300));

  function create(setup: (h: Host) => void = () => {}): void {
    fixture = TestBed.createComponent(Host);
    host = fixture.componentInstance;
    setup(host);
  }

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove('dark');
  });

  afterEach(() => {
    fixture?.destroy();
    document.documentElement.classList.remove('dark');
    localStorage.clear();
  });

  it('draws the charts of one render one after another, each after a frame of its own', async () => {
    let frames = 0;
    let counting = true;
    const count = () => {
      frames++;
      if (counting) requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    const two = TestBed.createComponent(TwoCharts);
    const drawnAt = new Map<string, number>();
    const drawn = two.componentInstance.drawn;
    const push = drawn.push.bind(drawn);
    drawn.push = (name: string) => {
      drawnAt.set(name, frames);
      return push(name);
    };
    two.detectChanges();
    for (let i = 0; i < 200 && drawn.length < 2; i++) await new Promise((resolve) => setTimeout(resolve, 10));
    counting = false;
    expect([...drawn]).toEqual(['first', 'second']);
    expect(drawnAt.get('second')!).toBeGreaterThan(drawnAt.get('first')!);
    two.destroy();
  });

  it('draws the chart once and says so', async () => {
    create();
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'chartReady');
    expect(bars()).toBe(3);
    expect(element().querySelector('svg.apexcharts-svg')).not.toBeNull();
    await settle();
    expect(host.ready.length).toBe(1);
  });

  it('replaces the series of the drawn chart in place when only they change', async () => {
    create();
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'chartReady');
    const canvas = element().querySelector('.apexcharts-canvas');
    host.series.set([{ name: 'Spending', data: [10, 20, 30, 40] }]);
    fixture.detectChanges();
    await until(() => bars() === 4, 'four bars');
    expect(element().querySelector('.apexcharts-canvas')).toBe(canvas);
    expect(host.ready.length).toBe(1);
  });

  it('rebuilds the chart when another group changes, or the series when in-place updates are off', async () => {
    const cases: { name: string; change: (h: Host) => void; setup?: (h: Host) => void }[] = [
      { name: 'x axis', change: (h) => h.xaxis.set({ categories: ['Apr', 'May', 'Jun'] }) },
      { name: 'x axis and series', change: (h) => { h.xaxis.set({ categories: ['Apr'] }); h.series.set([{ name: 'S', data: [1] }]); } },
      { name: 'series, updates off', setup: (h) => h.autoUpdateSeries.set(false), change: (h) => h.series.set([{ name: 'S', data: [5] }]) },
    ];
    for (const c of cases) {
      create(c.setup);
      fixture.detectChanges();
      await until(() => host.ready.length === 1, `${c.name}: first chart`);
      const first = chartObj();
      c.change(host);
      fixture.detectChanges();
      await until(() => host.ready.length === 2, `${c.name}: rebuilt`);
      expect(chartObj()).withContext(c.name).not.toBe(first);
      await settle();
      expect(host.ready.length).withContext(`${c.name}: one rebuild`).toBe(2);
      expect(element().querySelectorAll('.apexcharts-canvas').length).withContext(c.name).toBe(1);
      fixture.destroy();
    }
  });

  it('redraws in the other theme when the theme changes', async () => {
    create();
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'chartReady');
    const muted = () => getComputedStyle(document.documentElement).getPropertyValue('--wx-text-muted').trim();
    expect(chartObj().w.config.chart!.foreColor).toBe(muted());
    expect(chartObj().w.config.tooltip!.theme).toBe('light');
    const lightForeColor = muted();

    TestBed.inject(ThemeService).applyTheme('dark');
    await until(() => host.ready.length === 2, 'redrawn');
    expect(chartObj().w.config.tooltip!.theme).toBe('dark');
    expect(chartObj().w.config.chart!.foreColor).toBe(muted());
    expect(muted()).not.toBe(lightForeColor);
    const label = element().querySelector('.apexcharts-xaxis-label')!;
    expect(label.getAttribute('fill')).toBe(muted());
  });

  it('builds a chart whose element joins the document late once it is in', async () => {
    create();
    const detached = fixture.nativeElement as HTMLElement;
    const parent = detached.parentNode!;
    detached.remove();
    fixture.detectChanges();
    await settle();
    fixture.detectChanges();
    expect(host.ready.length).toBe(0);
    expect(element().querySelector('svg')).toBeNull();

    parent.appendChild(detached);
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'built once attached');
    expect(bars()).toBe(3);
  });

  it('draws a chart whose section is shown later', async () => {
    create((h) => h.shown.set(false));
    fixture.detectChanges();
    host.shown.set(true);
    host.hidden.set(true);
    fixture.detectChanges();
    await settle();
    host.hidden.set(false);
    fixture.detectChanges();
    await until(() => bars() === 3 && element().querySelector('svg')!.getBoundingClientRect().width > 400, 'drawn at full width');
  });

  it('draws again at the width its host settles at', async () => {
    create();
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'drawn');
    host.width.set(300);
    fixture.detectChanges();
    await until(() => host.ready.length === 2 && element().querySelector('svg')!.getBoundingClientRect().width <= 300, 'drawn again narrower');
    // A hidden host keeps its chart: nothing is drawn at no width.
    host.hidden.set(true);
    fixture.detectChanges();
    await settle();
    expect(host.ready.length).toBe(2);
  });

  it('builds nothing when destroyed while the library loads', async () => {
    const library = (await import('apexcharts')).default;
    const render = spyOn(library.prototype, 'render').and.callThrough();
    create();
    fixture.detectChanges();
    fixture.destroy();
    await settle();
    expect(render).not.toHaveBeenCalled();
    expect(host.ready.length).toBe(0);
  });

  it('destroys its chart with itself', async () => {
    create();
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'chartReady');
    const el = element();
    fixture.destroy();
    expect(el.querySelector('svg')).toBeNull();
  });

  it('shows a name with markup in it as text in the legend and the tooltip', async () => {
    create((h) => {
      h.series.set([{ name: NAME, data: [10, 20, 30] }]);
      h.xaxis.set({ categories: [NAME, 'Feb', 'Mar'] });
    });
    fixture.detectChanges();
    await until(() => host.ready.length === 1, 'chartReady');
    expect(element().querySelector('.apexcharts-legend-text')!.textContent).toBe(NAME);

    const bar = element().querySelector('path.apexcharts-bar-area')!;
    const box = bar.getBoundingClientRect();
    const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, bubbles: true };
    bar.dispatchEvent(new MouseEvent('mouseenter', at));
    bar.dispatchEvent(new MouseEvent('mousemove', at));
    await until(() => element().querySelector('.apexcharts-tooltip-title')?.textContent === NAME, 'tooltip heading');
    expect(element().querySelector('.apexcharts-tooltip-text-y-label')!.textContent).toBe(`${NAME}: `);
    expect(element().querySelector('img')).toBeNull();
  });
});
