import {
  AfterViewInit,
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  OnDestroy,
  ViewEncapsulation,
  booleanAttribute,
  input,
  output,
  viewChild,
} from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import flatpickr from 'flatpickr';
import { Instance } from 'flatpickr/dist/types/instance';
import { Options } from 'flatpickr/dist/types/options';

import { IconPipe } from '../icon/icon.pipe';
import { Label } from '../label/label';

/** One date, or a from-to pair. */
export type DatePickerMode = 'single' | 'range';

/** What the picker reports on every change of the selection. */
export interface DateChange {
  /** The chosen days at local midnight: none, one, or two for a complete range. */
  selectedDates: Date[];
  /** The value in `dateFormat`; a range's two dates joined by " to ". */
  dateStr: string;
  /** The picker itself, for a screen that clears or sets it. */
  instance: Instance;
}

/** The class of the visible field (as written in the template and styles); flatpickr's read-only field gets it too. */
const FIELD_CLASS = 'date-picker-input';

/**
 * A text field that opens a calendar (flatpickr). The picker is made once,
 * after the field is in the page, from the inputs as they are then; later
 * changes of the inputs leave it as it is. It goes when the control goes.
 *
 * Dates given as text ("Y-m-d" by default) are read by flatpickr in the value
 * format as that calendar day at local midnight, never as UTC, so a date
 * does not move by a day west of Greenwich.
 */
@Component({
  selector: 'app-date-picker',
  imports: [Label, HugeiconsIconComponent, IconPipe],
  template: `
    @if (label()) {
      <app-label [for]="id() ?? ''">{{ label() }}</app-label>
    }
    <div class="date-picker-field">
      <input
        #field
        type="text"
        class="date-picker-input"
        [attr.id]="id() ?? null"
        [attr.placeholder]="placeholder() ?? null"
        autocomplete="off"
      />
      <hugeicons-icon class="date-picker-icon" aria-hidden="true" [icon]="'calendar' | icon" [size]="18" [strokeWidth]="1.75" />
    </div>
  `,
  // flatpickr builds its own elements around the field (a wrapper, the
  // read-only display field), which a component's scoped styles would not
  // reach; the selectors below all start with the component's own names.
  encapsulation: ViewEncapsulation.None,
  styles: `
    app-date-picker {
      display: block;
    }

    .date-picker-field {
      position: relative;
    }

    .date-picker-field .flatpickr-wrapper {
      display: block;
      width: 100%;
    }

    .date-picker-input {
      width: 100%;
      height: 40px;
      padding: 0 40px 0 var(--wx-space-3);
      border: 1px solid var(--wx-border-strong);
      border-radius: var(--wx-radius-md);
      background: var(--wx-surface);
      color: var(--wx-text);
      font: inherit;
      cursor: pointer;
    }

    .date-picker-input::placeholder {
      color: var(--wx-text-faint);
    }

    .date-picker-input:focus {
      border-color: var(--wx-accent);
      outline: none;
      box-shadow: var(--wx-focus-ring);
    }

    .date-picker-icon {
      position: absolute;
      top: 50%;
      right: var(--wx-space-3);
      transform: translateY(-50%);
      color: var(--wx-text-muted);
      pointer-events: none;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
  // `id="…"` written on the element would also stay on the element itself,
  // a second element with the field's id, which the label would find first.
  host: { '[attr.id]': 'null' },
})
export class DatePicker implements AfterViewInit, OnDestroy {
  readonly id = input<string>();
  readonly mode = input<DatePickerMode>('single');
  /** The date shown at start, in `dateFormat`. */
  readonly defaultDate = input<string>();
  /** When given, a label above the field. */
  readonly label = input<string>();
  readonly placeholder = input<string>();
  /** The format of the reported value, in flatpickr's tokens. */
  readonly dateFormat = input('Y-m-d');
  /** Shows a second, read-only field in `altFormat`; the value keeps `dateFormat`. */
  readonly altInput = input(false, { transform: booleanAttribute });
  readonly altFormat = input('M j, Y');
  /** The earliest and latest selectable dates, in `dateFormat`. */
  readonly minDate = input<string>();
  readonly maxDate = input<string>();
  /** Attaches the calendar to the page body instead of the field's container. */
  readonly appendToBody = input(false, { transform: booleanAttribute });

  readonly dateChange = output<DateChange>();

  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');
  private picker: Instance | undefined;

  ngAfterViewInit(): void {
    const field = this.field().nativeElement;
    this.picker = flatpickr(field, this.options());
    // With altInput the field the user sees is flatpickr's second one, and the
    // first is hidden, which no label can name: the id moves to the one shown.
    const shown = this.picker.altInput;
    if (shown && field.id) {
      shown.id = field.id;
      field.removeAttribute('id');
    }
  }

  ngOnDestroy(): void {
    this.picker?.destroy();
    this.picker = undefined;
  }

  /** The picker's options from the inputs as they are now. */
  private options(): Partial<Options> {
    const options: Partial<Options> = {
      mode: this.mode(),
      static: !this.appendToBody(),
      monthSelectorType: 'static',
      dateFormat: this.dateFormat(),
      defaultDate: this.defaultDate(),
      // flatpickr hands over its own list, which it changes later: the event carries a copy.
      onChange: (selectedDates, dateStr, instance) =>
        this.dateChange.emit({ selectedDates: [...selectedDates], dateStr, instance }),
    };
    if (this.altInput()) {
      options.altInput = true;
      options.altFormat = this.altFormat();
      options.altInputClass = FIELD_CLASS;
    }
    const minDate = this.minDate();
    if (minDate) options.minDate = minDate;
    const maxDate = this.maxDate();
    if (maxDate) options.maxDate = maxDate;
    if (this.appendToBody()) options.appendTo = document.body;
    return options;
  }
}
