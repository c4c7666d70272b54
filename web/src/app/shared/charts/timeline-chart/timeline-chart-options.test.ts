import { ForecastDay } from './forecast-day';
import {
  LIGHT_GRID_COLOR,
  localDayStart,
  preciseDollars,
  pressureMarkers,
  timelineChartOptions,
  timelineSeries,
  wholeDollars,
} from './timeline-chart-options';

/** `count` forecast days from March 1st 2026, the balance falling by 100 a day. */
function forecast(count: number, pressure: (index: number) => boolean = () => false): ForecastDay[] {
  return Array.from({ length: count }, (_, i) => ({
    date: `2026-03-${String(i + 1).padStart(2, '0')}`,
    predicted_balance: 5000 - 100 * i,
    upper_bound: 5200 - 90 * i,
    lower_bound: 4800 - 110 * i,
    predicted_income: 0,
    predicted_spending: 100,
    recurring_events: [],
    signals: [],
    is_pressure_point: pressure(i),
  }));
}

describe('timeline chart options', () => {
  it('places a day at the start of that calendar day in local time', () => {
    for (const date of ['2026-03-05', '2026-01-01', '2026-12-31', '2024-02-29', '2026-03-08', '2026-11-01']) {
      const at = new Date(localDayStart(date));
      const [year, month, day] = date.split('-').map(Number);
      expect([at.getFullYear(), at.getMonth() + 1, at.getDate(), at.getHours(), at.getMinutes()])
        .withContext(date)
        .toEqual([year, month, day, 0, 0]);
    }
  });

  it('reads no date from a text that is not a calendar day', () => {
    for (const text of ['', '2026-3-5', '2026-02-30', '2026-13-01', '2026-03-05T00:00:00Z', 'March 5']) {
      expect(localDayStart(text)).withContext(text).toBeNaN();
    }
  });

  it('writes dollars with thousands separators, whole on the axis and precise in the tooltip', () => {
    const cases: [number, string, string][] = [
      [1234567.891, '$1,234,568', '$1,234,567.891'],
      [1234.5, '$1,235', '$1,234.50'],
      [0, '$0', '$0.00'],
      [-2500.256, '-$2,500', '-$2,500.256'],
      [-0.0004, '$0', '$0.00'],
      [12.3456, '$12', '$12.346'],
    ];
    for (const [value, whole, precise] of cases) {
      expect(wholeDollars(value)).withContext(`${value} whole`).toBe(whole);
      expect(preciseDollars(value)).withContext(`${value} precise`).toBe(precise);
    }
  });

  it('draws the prediction and both bounds, in this order, one point a day', () => {
    const days = forecast(3);
    const series = timelineSeries(days);
    expect(series.map((s) => s.name)).toEqual(['Predicted', 'Optimistic', 'Pessimistic']);
    const day = (i: number) => localDayStart(days[i].date);
    expect(series[0].data).toEqual([
      { x: day(0), y: 5000 },
      { x: day(1), y: 4900 },
      { x: day(2), y: 4800 },
    ]);
    expect(series[1].data).toEqual([
      { x: day(0), y: 5200 },
      { x: day(1), y: 5110 },
      { x: day(2), y: 5020 },
    ]);
    expect((series[2].data as { y: number }[]).map((p) => p.y)).toEqual([4800, 4690, 4580]);
  });

  it('marks only the first five pressure-point days', () => {
    const days = forecast(20, (i) => i >= 4 && i < 12);
    const markers = pressureMarkers(days);
    expect(markers.map((m) => m.x)).toEqual([4, 5, 6, 7, 8].map((i) => localDayStart(days[i].date)));
    expect(markers[0]).toEqual({
      x: localDayStart('2026-03-05'),
      borderColor: '#ef4444',
      label: { text: '!', orientation: 'horizontal', borderColor: '#ef4444', style: { color: '#fff', background: '#ef4444', fontSize: '10px' } },
    });
    expect(pressureMarkers(forecast(10))).toEqual([]);
  });

  it('draws a smooth area chart with dashed bounds and a dashed horizontal grid', () => {
    const options = timelineChartOptions(forecast(4, (i) => i === 2), 280);
    expect(options.chart).toEqual({ type: 'area', height: 280, toolbar: { show: false }, zoom: { enabled: false } });
    expect(options.colors).toEqual(['#6366f1', '#a5b4fc', '#fca5a5']);
    expect(options.stroke).toEqual({ curve: 'smooth', width: [2, 1, 1], dashArray: [0, 4, 4] });
    expect(options.fill).toEqual({ type: 'solid', opacity: [0.08, 0.05, 0.05] });
    expect(options.markers).toEqual({ size: 0 });
    expect(options.dataLabels).toEqual({ enabled: false });
    expect(options.xaxis).toEqual({ type: 'datetime', labels: { datetimeUTC: false } });
    expect(options.grid).toEqual({ borderColor: LIGHT_GRID_COLOR, strokeDashArray: 3, xaxis: { lines: { show: false } } });
    expect(options.tooltip.x).toEqual({ format: 'MMM dd, yyyy' });
    const yaxis = options.yaxis as { labels: { formatter: (v: number) => string } };
    expect(yaxis.labels.formatter(45678.9)).toBe('$45,679');
    const y = options.tooltip.y as { formatter: (v: number) => string };
    expect(y.formatter(45678.9)).toBe('$45,678.90');
    expect(options.annotations.xaxis!.length).toBe(1);
  });

  it('is 360 pixels high unless told, with the grid colour it is given', () => {
    expect(timelineChartOptions(forecast(2)).chart.height).toBe(360);
    expect(timelineChartOptions(forecast(2), 200, '#2a303c').grid.borderColor).toBe('#2a303c');
  });
});
