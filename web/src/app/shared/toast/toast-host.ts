import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { ToastKind, ToastService } from './toast.service';

/** The round mark before each toast's message, by kind. */
export const TOAST_MARKS: Readonly<Record<ToastKind, string>> = {
  success: '\u2713',
  error: '!',
  warning: '!',
  info: 'i',
};

/** The stack of toasts in the lower right corner, above everything else. */
@Component({
  selector: 'app-toast-host',
  templateUrl: './toast-host.html',
  styleUrl: './toast-host.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ToastHost {
  protected readonly toastService = inject(ToastService);
  protected readonly marks = TOAST_MARKS;
}
