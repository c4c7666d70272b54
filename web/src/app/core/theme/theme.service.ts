import { Injectable, OnDestroy } from '@angular/core';
import { BehaviorSubject, Observable } from 'rxjs';

/** The theme the page shows. */
export type Theme = 'light' | 'dark';

/** What the user chose: a theme, or following the operating system. */
export type ThemeMode = Theme | 'system';

/** Page-storage key of the chosen mode. */
export const THEME_MODE_KEY = 'wexo_theme_mode';

/** An older key that held the theme; read when no mode is stored. */
export const LEGACY_THEME_KEY = 'theme';

/**
 * The mode when nothing is stored. index.html's pre-boot script uses the same
 * default, so that a page with nothing stored starts light and stays light
 * when the application takes over.
 */
export const DEFAULT_THEME_MODE: ThemeMode = 'light';

/** The class on the root element that switches the page to the dark theme. */
export const DARK_CLASS = 'dark';

const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/**
 * The page's theme. Created at start by the root component, so that the saved
 * theme applies before any screen shows; screens set the theme through it and
 * charts follow `theme$`.
 */
@Injectable({ providedIn: 'root' })
export class ThemeService implements OnDestroy {
  private readonly theme = new BehaviorSubject<Theme>('light');
  /** The applied theme; gives its current value to each new subscriber. */
  readonly theme$: Observable<Theme> = this.theme.asObservable();

  /** The operating system's colour-scheme preference while the mode is "system". */
  private watcher: { query: MediaQueryList; onChange: (e: MediaQueryListEvent) => void } | undefined;

  /**
   * The root element's dark class is what the page shows. Whoever else sets
   * it (a host window, a screenshot harness) is followed, so that charts and
   * every other `theme$` reader draw for the theme on screen; the stored
   * mode stays as it is.
   */
  private readonly rootClass = new MutationObserver(() => {
    const shown: Theme = document.documentElement.classList.contains(DARK_CLASS) ? 'dark' : 'light';
    if (shown !== this.theme.value) this.theme.next(shown);
  });

  constructor() {
    const mode = readStored(THEME_MODE_KEY) ?? readStored(LEGACY_THEME_KEY) ?? DEFAULT_THEME_MODE;
    if (mode === 'system') this.watchSystem();
    else this.applyTheme(mode);
    this.rootClass.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
  }

  /** The theme that is applied now. */
  get current(): Theme {
    return this.theme.value;
  }

  /** Stores `mode`; "system" (re)starts following the operating system, a theme stops it and applies. */
  setTheme(mode: ThemeMode): void {
    writeStored(THEME_MODE_KEY, mode);
    if (mode === 'system') {
      this.watchSystem();
    } else {
      this.stopWatching();
      this.applyTheme(mode);
    }
  }

  /**
   * Publishes `theme` and sets the root element's dark class to match. A
   * value other than "dark" (an old or foreign stored text) is the light theme.
   */
  applyTheme(theme: string): void {
    const applied: Theme = theme === 'dark' ? 'dark' : 'light';
    document.documentElement.classList.toggle(DARK_CLASS, applied === 'dark');
    this.theme.next(applied);
  }

  /** Switches between light and dark (and so stops following the system). */
  toggleTheme(): void {
    this.setTheme(this.current === 'light' ? 'dark' : 'light');
  }

  ngOnDestroy(): void {
    this.stopWatching();
    this.rootClass.disconnect();
  }

  private watchSystem(): void {
    this.stopWatching();
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const onChange = (e: MediaQueryListEvent) => this.applyTheme(e.matches ? 'dark' : 'light');
    query.addEventListener('change', onChange);
    this.watcher = { query, onChange };
    this.applyTheme(query.matches ? 'dark' : 'light');
  }

  private stopWatching(): void {
    this.watcher?.query.removeEventListener('change', this.watcher.onChange);
    this.watcher = undefined;
  }
}

/** A stored text, or null when none is stored or storage cannot be read. */
function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    // Storage switched off: the page runs with the default and stores nothing.
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    console.warn('[Theme] could not store the theme mode:', err);
  }
}
