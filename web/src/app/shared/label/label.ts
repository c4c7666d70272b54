import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

/** The base classes of every form label; `className` adds to them. */
const BASE_CLASSES = 'form-label';

/**
 * The label above a form control: small, medium-weight, muted text with a
 * little room below. It shows its projected content.
 * `<app-label for="goal-date" className="required">Target date</app-label>`
 */
@Component({
  selector: 'app-label',
  template: `<label [attr.for]="forId() || null" [attr.class]="classes()"><ng-content /></label>`,
  styles: `
    :host {
      display: block;
    }

    .form-label {
      display: block;
      margin-bottom: var(--wx-space-1);
      color: var(--wx-text-muted);
      font-size: var(--wx-text-sm);
      font-weight: var(--wx-weight-medium);
      line-height: 1.4;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Label {
  /** The id of the control this label names. */
  readonly forId = input<string>('', { alias: 'for' });
  /** Extra classes after the base ones. */
  readonly className = input('');

  readonly classes = computed(() => {
    const extra = this.className().split(/\s+/).filter((name) => name !== '');
    return [BASE_CLASSES, ...extra].join(' ');
  });
}
