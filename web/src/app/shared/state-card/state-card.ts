import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../icon/icon.pipe';
import { Loader } from '../loader/loader';

/**
 * The card a list screen shows in place of its list: a loader while the list
 * loads (`loading` is the loader's label), otherwise an empty or offline
 * state with an icon, a heading, a line of text and any projected action.
 *
 * The card's frame is the screens' own `.panel` and `.state-card` look
 * (transaction-screens.css, finance-screen.css), which every screen that
 * shows it includes; this component styles only what it draws inside.
 */
@Component({
  selector: 'app-state-card',
  imports: [HugeiconsIconComponent, IconPipe, Loader],
  template: `
    @if (loading(); as label) {
      <wexo-loader size="sm" [label]="label" />
    } @else {
      @if (icon(); as name) {
        <hugeicons-icon class="state-icon" [icon]="name | icon" [size]="32" [strokeWidth]="1.5" />
      }
      <h2>{{ heading() }}</h2>
      <p class="muted">{{ text() }}</p>
      <ng-content />
    }
  `,
  styleUrl: './state-card.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'panel state-card', '[class.empty-state]': '!loading()' },
})
export class StateCard {
  /** The loader's label; while it is set the card shows only the loader. */
  readonly loading = input<string>();
  readonly icon = input<string>();
  readonly heading = input('');
  readonly text = input('');
}
