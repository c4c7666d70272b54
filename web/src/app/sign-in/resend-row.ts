import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

/** The lines under a code form: the "new code" note, and the countdown or the "Resend code" button. */
@Component({
  selector: 'app-resend-row',
  template: `
    @if (resendFlash()) {
      <p class="flash" role="status">A new code is on its way.</p>
    }
    <p class="aside">
      Didn't get a code?
      @if (resendIn() > 0) {
        <span class="countdown">Resend available in {{ resendIn() }}s</span>
      } @else {
        <button type="button" class="link" (click)="resend.emit()">Resend code</button>
      }
    </p>
  `,
  styleUrl: './sign-in-form.css',
  styles: `
    :host {
      display: grid;
      gap: var(--wx-space-5);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ResendRow {
  readonly resendIn = input.required<number>();
  readonly resendFlash = input.required<boolean>();
  readonly resend = output<void>();
}
