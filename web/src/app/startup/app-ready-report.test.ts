import { appReadyReport, displayBucket } from './app-ready-report';

describe('app-ready report', () => {
  const buckets: [number, string][] = [
    [390, 'small'],
    [1279, 'small'],
    [1280, 'medium'],
    [2559, 'medium'],
    [2560, 'large'],
    [3840, 'large'],
  ];
  for (const [width, bucket] of buckets) {
    it(`a screen ${width} wide is ${bucket}`, () => expect(displayBucket(width)).toBe(bucket));
  }

  it('names the theme by the root element and reports no connections and no provider', () => {
    expect(appReadyReport(812, true, 1440)).toEqual({
      startupMs: 812,
      systemTheme: 'dark',
      displayBucket: 'medium',
      activeConnections: 0,
      llmProvider: 'none',
    });
    expect(appReadyReport(5, false, 800).systemTheme).toBe('light');
  });
});
