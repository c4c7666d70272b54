import { AppReadyReport } from '../core/native/commands';

/** The screen-size group of the app-ready report: below 1280 pixels wide, below 2560, or wider. */
export function displayBucket(screenWidth: number): AppReadyReport['displayBucket'] {
  if (screenWidth < 1280) return 'small';
  if (screenWidth < 2560) return 'medium';
  return 'large';
}

/**
 * The report sent once start-up has finished. No tool connection is known at
 * that moment and no language-model provider is reported.
 */
export function appReadyReport(startupMs: number, rootIsDark: boolean, screenWidth: number): AppReadyReport {
  return {
    startupMs,
    systemTheme: rootIsDark ? 'dark' : 'light',
    displayBucket: displayBucket(screenWidth),
    activeConnections: 0,
    llmProvider: 'none',
  };
}
