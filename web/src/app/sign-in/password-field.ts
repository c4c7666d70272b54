import { ChangeDetectionStrategy, Component, input, model, output } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../shared/icon/icon.pipe';

/** A labelled, required password field with the button that shows or hides what was typed. */
@Component({
  selector: 'app-password-field',
  imports: [HugeiconsIconComponent, IconPipe],
  template: `
    <label [for]="fieldId()">{{ label() }} <span class="required">*</span></label>
    <div class="password">
      <input
        #field
        [id]="fieldId()"
        [type]="shown() ? 'text' : 'password'"
        [placeholder]="placeholder()"
        [attr.autocomplete]="autocomplete()"
        [value]="value()"
        (input)="value.set(field.value); edited.emit()"
        (keydown.enter)="enter.emit()"
      />
      <button
        type="button"
        class="eye"
        [attr.aria-label]="shown() ? 'Hide password' : 'Show password'"
        [attr.aria-pressed]="shown()"
        (click)="shown.set(!shown())"
      >
        <hugeicons-icon [icon]="(shown() ? 'eye-off' : 'eye') | icon" [size]="20" [strokeWidth]="1.75" />
      </button>
    </div>
  `,
  styleUrl: './sign-in-form.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PasswordField {
  readonly fieldId = input.required<string>();
  readonly label = input('Password');
  readonly placeholder = input('');
  readonly autocomplete = input('current-password');
  readonly value = model.required<string>();
  readonly shown = model(false);
  readonly edited = output<void>();
  readonly enter = output<void>();
}
