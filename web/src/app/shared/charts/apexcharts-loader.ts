import type ApexCharts from 'apexcharts';

export type ApexChartsClass = typeof ApexCharts;

let loading: Promise<ApexChartsClass> | undefined;

/**
 * The chart library, loaded from its own script file on first use and kept
 * for the page's life. A failed load is forgotten, so that the next chart
 * tries again.
 */
export function loadApexCharts(): Promise<ApexChartsClass> {
  loading ??= import('apexcharts').then(
    (library) => library.default,
    (err: unknown) => {
      loading = undefined;
      throw err;
    },
  );
  return loading;
}
