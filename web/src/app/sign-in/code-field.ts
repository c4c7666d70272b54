import { ChangeDetectionStrategy, Component, input, model, output } from '@angular/core';

import { codeDigits } from './validators';

/**
 * The "Verification code" field: keeps only the digits of what is typed or
 * pasted, at most eight, so "1234-5678" pasted whole still gives the code.
 */
@Component({
  selector: 'app-code-field',
  template: `
    <label [for]="fieldId()">Verification code <span class="required">*</span></label>
    <input
      #field
      class="code-input"
      type="text"
      inputmode="numeric"
      autocomplete="one-time-code"
      placeholder="&#x2022; &#x2022; &#x2022; &#x2022; &#x2022; &#x2022; &#x2022; &#x2022;"
      [id]="fieldId()"
      [value]="code()"
      (input)="onInput(field)"
      (keydown.enter)="enter.emit()"
    />
  `,
  styleUrl: './sign-in-form.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class CodeField {
  readonly fieldId = input('code');
  readonly code = model.required<string>();
  /** After each change of the field's text. */
  readonly edited = output<void>();
  readonly enter = output<void>();

  onInput(field: HTMLInputElement): void {
    const digits = codeDigits(field.value);
    // Written back at once: a typed letter leaves the code as it was, so the
    // binding alone would not take it out of the field.
    field.value = digits;
    this.code.set(digits);
    this.edited.emit();
  }
}
