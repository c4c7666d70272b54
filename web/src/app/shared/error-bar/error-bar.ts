import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { MessageBox } from '../../transactions/message-box';
import { IconPipe } from '../icon/icon.pipe';

/**
 * A screen's failure text in an error box, with a button that dismisses it:
 * `<app-error-bar [message]="error()" (dismissed)="error.set('')" />`. The
 * screen decides when it shows; the bar only reports the dismissal.
 */
@Component({
  selector: 'app-error-bar',
  imports: [HugeiconsIconComponent, IconPipe, MessageBox],
  template: `
    <app-message-box kind="error" [message]="message()" />
    <button type="button" class="icon-button" aria-label="Dismiss error" (click)="dismissed.emit()">
      <hugeicons-icon [icon]="'x' | icon" [size]="16" [strokeWidth]="1.75" />
    </button>
  `,
  styleUrls: ['../icon-button.css', './error-bar.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'error-bar' },
})
export class ErrorBar {
  readonly message = input('');
  readonly dismissed = output<void>();
}
