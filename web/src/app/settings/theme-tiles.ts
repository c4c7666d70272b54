import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { LEGACY_THEME_KEY, THEME_MODE_KEY, ThemeMode, ThemeService } from '../core/theme/theme.service';
import { IconPipe } from '../shared/icon/icon.pipe';

const TILES: readonly { mode: ThemeMode; label: string; icon: string }[] = [
  { mode: 'light', label: 'Light', icon: 'sun' },
  { mode: 'dark', label: 'Dark', icon: 'moon' },
  { mode: 'system', label: 'System', icon: 'monitor' },
];

/** The mode to show as chosen: the stored mode, else "dark" when the older flag says so, else "light". */
export function storedThemeMode(): ThemeMode {
  try {
    const mode = localStorage.getItem(THEME_MODE_KEY);
    if (mode === 'light' || mode === 'dark' || mode === 'system') return mode;
    return localStorage.getItem(LEGACY_THEME_KEY) === 'dark' ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

/**
 * The three theme tiles of the settings and account screens. "System" takes
 * the operating system's scheme at that moment and keeps it (the stored mode
 * becomes that theme), so later changes of the preference are not followed.
 */
@Component({
  selector: 'app-theme-tiles',
  imports: [HugeiconsIconComponent, IconPipe],
  template: `
    <div class="theme-tiles" role="radiogroup" aria-label="Theme">
      @for (tile of tiles; track tile.mode) {
        <button
          type="button"
          role="radio"
          class="theme-tile"
          [class.selected]="tile.mode === mode()"
          [attr.aria-checked]="tile.mode === mode()"
          (click)="choose(tile.mode)"
        >
          <hugeicons-icon [icon]="tile.icon | icon" [size]="22" [strokeWidth]="1.75" aria-hidden="true" />
          {{ tile.label }}
        </button>
      }
    </div>
  `,
  styleUrl: './settings-sections.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ThemeTiles {
  private readonly theme = inject(ThemeService);

  protected readonly tiles = TILES;
  readonly mode = signal<ThemeMode>(storedThemeMode());

  choose(mode: ThemeMode): void {
    this.mode.set(mode);
    try {
      localStorage.setItem(THEME_MODE_KEY, mode);
    } catch {
      // Storage switched off: the theme still applies for this page.
    }
    const prefersDark = window.matchMedia('(prefers-color-scheme: dark)').matches;
    this.theme.setTheme(mode === 'system' ? (prefersDark ? 'dark' : 'light') : mode);
  }
}
