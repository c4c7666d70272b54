import { ChangeDetectionStrategy, Component, input, model, output } from '@angular/core';

/** The labelled, required "Email" field of the sign-in forms. */
@Component({
  selector: 'app-email-field',
  template: `
    <label [for]="fieldId()">Email <span class="required">*</span></label>
    <input
      #field
      type="email"
      autocomplete="email"
      placeholder="you@example.com"
      [id]="fieldId()"
      [class.invalid]="invalid()"
      [attr.aria-invalid]="invalid()"
      [value]="value()"
      (input)="value.set(field.value); edited.emit()"
      (keydown.enter)="enter.emit()"
    />
  `,
  styleUrl: './sign-in-form.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class EmailField {
  readonly fieldId = input.required<string>();
  readonly invalid = input(false);
  readonly value = model.required<string>();
  readonly edited = output<void>();
  readonly enter = output<void>();
}
