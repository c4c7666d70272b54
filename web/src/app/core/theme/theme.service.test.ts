import { TestBed } from '@angular/core/testing';

import { DEFAULT_THEME_MODE, Theme, ThemeService } from './theme.service';

/** A stand-in for the colour-scheme media query whose preference a test can change. */
class FakeSchemeQuery {
  private readonly listeners = new Set<(e: MediaQueryListEvent) => void>();
  constructor(public matches: boolean) {}
  addEventListener(_type: string, listener: (e: MediaQueryListEvent) => void): void {
    this.listeners.add(listener);
  }
  removeEventListener(_type: string, listener: (e: MediaQueryListEvent) => void): void {
    this.listeners.delete(listener);
  }
  get listening(): number {
    return this.listeners.size;
  }
  prefer(dark: boolean): void {
    this.matches = dark;
    for (const listener of this.listeners) listener({ matches: dark } as MediaQueryListEvent);
  }
}

describe('ThemeService', () => {
  let scheme: FakeSchemeQuery;
  let queries: string[];

  const rootIsDark = () => document.documentElement.classList.contains('dark');
  const create = () => TestBed.inject(ThemeService);
  const published = (service: ThemeService): Theme[] => {
    const seen: Theme[] = [];
    service.theme$.subscribe((t) => seen.push(t));
    return seen;
  };

  beforeEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove('dark');
    scheme = new FakeSchemeQuery(false);
    queries = [];
    spyOn(window, 'matchMedia').and.callFake((query: string) => {
      queries.push(query);
      return scheme as unknown as MediaQueryList;
    });
    TestBed.configureTestingModule({});
  });

  afterEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove('dark');
  });

  describe('at creation', () => {
    const cases: { name: string; stored: Record<string, string>; systemDark: boolean; theme: Theme }[] = [
      { name: 'nothing stored is light', stored: {}, systemDark: true, theme: 'light' },
      { name: 'stored "dark"', stored: { wexo_theme_mode: 'dark' }, systemDark: false, theme: 'dark' },
      { name: 'stored "light"', stored: { wexo_theme_mode: 'light' }, systemDark: true, theme: 'light' },
      { name: 'stored "system", system dark', stored: { wexo_theme_mode: 'system' }, systemDark: true, theme: 'dark' },
      { name: 'stored "system", system light', stored: { wexo_theme_mode: 'system' }, systemDark: false, theme: 'light' },
      { name: 'only the older "theme" = "dark"', stored: { theme: 'dark' }, systemDark: false, theme: 'dark' },
      { name: 'only the older "theme" = "system"', stored: { theme: 'system' }, systemDark: true, theme: 'dark' },
      { name: 'the mode wins over the older key', stored: { wexo_theme_mode: 'light', theme: 'dark' }, systemDark: false, theme: 'light' },
      { name: 'an unknown stored text is light', stored: { wexo_theme_mode: 'blue' }, systemDark: true, theme: 'light' },
    ];
    for (const c of cases) {
      it(c.name, () => {
        for (const [key, value] of Object.entries(c.stored)) localStorage.setItem(key, value);
        scheme.matches = c.systemDark;
        document.documentElement.classList.toggle('dark', !c.systemDark); // whatever the pre-boot left
        const service = create();
        expect(service.current).withContext(c.name).toBe(c.theme);
        expect(published(service)).withContext(c.name).toEqual([c.theme]);
        expect(rootIsDark()).withContext(c.name).toBe(c.theme === 'dark');
        expect(localStorage.getItem('wexo_theme_mode')).withContext('creation stores nothing').toBe(c.stored['wexo_theme_mode'] ?? null);
      });
    }
  });

  it('defaults to light, the default the pre-boot script uses too', () => {
    expect(DEFAULT_THEME_MODE).toBe('light');
  });

  it('removes a dark class that the pre-boot left when nothing is stored', () => {
    document.documentElement.classList.add('dark');
    create();
    expect(rootIsDark()).toBeFalse();
  });

  describe('setTheme', () => {
    const cases: { mode: 'light' | 'dark' | 'system'; systemDark: boolean; theme: Theme }[] = [
      { mode: 'dark', systemDark: false, theme: 'dark' },
      { mode: 'light', systemDark: true, theme: 'light' },
      { mode: 'system', systemDark: true, theme: 'dark' },
      { mode: 'system', systemDark: false, theme: 'light' },
    ];
    for (const c of cases) {
      it(`stores "${c.mode}" as it is and applies ${c.theme} (system ${c.systemDark ? 'dark' : 'light'})`, () => {
        const service = create();
        scheme.matches = c.systemDark;
        service.setTheme(c.mode);
        expect(localStorage.getItem('wexo_theme_mode')).toBe(c.mode);
        expect(service.current).toBe(c.theme);
        expect(rootIsDark()).toBe(c.theme === 'dark');
      });
    }
  });

  it('follows the system preference while the mode is "system", on every change', () => {
    const service = create();
    const seen = published(service);
    service.setTheme('system');
    expect(queries).toEqual(['(prefers-color-scheme: dark)']);
    scheme.prefer(true);
    expect(rootIsDark()).toBeTrue();
    scheme.prefer(false);
    expect(rootIsDark()).toBeFalse();
    expect(seen).toEqual(['light', 'light', 'dark', 'light']);
  });

  it('restarts the watcher on a second "system" without a second listener', () => {
    const service = create();
    service.setTheme('system');
    service.setTheme('system');
    expect(scheme.listening).toBe(1);
  });

  it('stops following the system when a theme is chosen', () => {
    localStorage.setItem('wexo_theme_mode', 'system');
    const service = create();
    expect(scheme.listening).toBe(1);
    service.setTheme('light');
    expect(scheme.listening).toBe(0);
    scheme.prefer(true);
    expect(rootIsDark()).toBeFalse();
    expect(service.current).toBe('light');
  });

  it('stops the watcher when destroyed', () => {
    localStorage.setItem('wexo_theme_mode', 'system');
    create();
    expect(scheme.listening).toBe(1);
    TestBed.resetTestingModule();
    expect(scheme.listening).toBe(0);
  });

  it('toggles between light and dark and stores the result', () => {
    const service = create();
    service.toggleTheme();
    expect([service.current, localStorage.getItem('wexo_theme_mode')]).toEqual(['dark', 'dark']);
    service.toggleTheme();
    expect([service.current, localStorage.getItem('wexo_theme_mode')]).toEqual(['light', 'light']);
  });

  it('applyTheme publishes without storing', () => {
    const service = create();
    service.applyTheme('dark');
    expect(rootIsDark()).toBeTrue();
    expect(service.current).toBe('dark');
    expect(localStorage.getItem('wexo_theme_mode')).toBeNull();
  });

  it('follows a dark class set from outside, once, without storing a mode', async () => {
    const service = create();
    const seen = published(service);
    document.documentElement.classList.add('dark');
    document.documentElement.classList.add('other');
    await new Promise((resolve) => setTimeout(resolve));
    expect(seen).toEqual(['light', 'dark']);
    document.documentElement.classList.remove('dark');
    await new Promise((resolve) => setTimeout(resolve));
    expect(seen).toEqual(['light', 'dark', 'light']);
    expect(localStorage.getItem('wexo_theme_mode')).toBeNull();
    // Its own switches are published once, not again when the class changes.
    service.applyTheme('dark');
    await new Promise((resolve) => setTimeout(resolve));
    expect(seen).toEqual(['light', 'dark', 'light', 'dark']);
  });
});
