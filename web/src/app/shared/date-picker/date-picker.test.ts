import { Component } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { Instance } from 'flatpickr/dist/types/instance';

import { DateChange, DatePicker } from './date-picker';

type PickerInputs = Partial<{
  id: string;
  mode: 'single' | 'range';
  defaultDate: string;
  label: string;
  placeholder: string;
  dateFormat: string;
  altInput: boolean;
  altFormat: string;
  minDate: string;
  maxDate: string;
  appendToBody: boolean;
}>;

interface Rendered {
  fixture: ComponentFixture<DatePicker>;
  events: DateChange[];
  /** The field the component renders (hidden when `altInput` is on). */
  field: HTMLInputElement;
  picker: Instance;
}

const rendered: ComponentFixture<DatePicker>[] = [];

function render(inputs: PickerInputs): Rendered {
  const fixture = TestBed.createComponent(DatePicker);
  for (const [name, value] of Object.entries(inputs)) fixture.componentRef.setInput(name, value);
  document.body.appendChild(fixture.nativeElement);
  fixture.detectChanges();
  rendered.push(fixture);
  const events: DateChange[] = [];
  fixture.componentInstance.dateChange.subscribe((event) => events.push(event));
  const field = (fixture.nativeElement as HTMLElement).querySelector('input.flatpickr-input') as HTMLInputElement;
  const picker = (field as HTMLInputElement & { _flatpickr?: Instance })._flatpickr;
  if (!picker) throw new Error('no picker on the field');
  return { fixture, events, field, picker };
}

/** The calendar's cell of a day of the shown month, by its accessible name ("March 6, 2025"). */
function day(picker: Instance, name: string): HTMLElement {
  const cell = picker.calendarContainer.querySelector<HTMLElement>(
    `.flatpickr-day:not(.prevMonthDay):not(.nextMonthDay)[aria-label="${name}"]`,
  );
  if (!cell) throw new Error(`no day "${name}" in the calendar`);
  return cell;
}

/** The local calendar day of a date, "YYYY-MM-DD". */
function localDay(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

describe('app-date-picker', () => {
  afterEach(() => {
    for (const fixture of rendered.splice(0)) {
      fixture.destroy();
      (fixture.nativeElement as HTMLElement).remove();
    }
    document.documentElement.classList.remove('dark');
  });

  it('runs its tests in a time zone west of UTC', () => {
    // The date tests below only catch a day read as UTC midnight where that
    // midnight is the previous local evening.
    expect(new Date(2025, 2, 5).getTimezoneOffset()).toBeGreaterThan(0);
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe('America/Los_Angeles');
  });

  it('reads the default date as that local calendar day', () => {
    const { field, picker } = render({ defaultDate: '2025-03-05' });
    expect(field.value).toBe('2025-03-05');
    expect(picker.selectedDates.length).toBe(1);
    const selected = picker.selectedDates[0];
    expect(localDay(selected)).toBe('2025-03-05');
    expect([selected.getHours(), selected.getMinutes()]).toEqual([0, 0]);
    expect(picker.calendarContainer.querySelector('.flatpickr-day.selected')?.getAttribute('aria-label')).toBe(
      'March 5, 2025',
    );
  });

  it('reports a chosen day with its value text and the local date', () => {
    const { events, field, picker } = render({ defaultDate: '2025-03-05' });
    day(picker, 'March 6, 2025').click();
    expect(events.length).toBe(1);
    expect(events[0].dateStr).toBe('2025-03-06');
    expect(events[0].selectedDates.map(localDay)).toEqual(['2025-03-06']);
    expect(events[0].instance).toBe(picker);
    expect(field.value).toBe('2025-03-06');
  });

  it('reports its own copy of the selection', () => {
    const { events, picker } = render({ defaultDate: '2025-03-05' });
    day(picker, 'March 6, 2025').click();
    day(picker, 'March 9, 2025').click();
    expect(events.map((e) => e.selectedDates.map(localDay))).toEqual([['2025-03-06'], ['2025-03-09']]);
  });

  it('writes the value in another value format', () => {
    const { events, field, picker } = render({ defaultDate: '03/05/2025', dateFormat: 'm/d/Y' });
    expect(localDay(picker.selectedDates[0])).toBe('2025-03-05');
    day(picker, 'March 6, 2025').click();
    expect(events[0].dateStr).toBe('03/06/2025');
    expect(field.value).toBe('03/06/2025');
  });

  const shownFormats = [
    { name: 'the default visible format', altFormat: undefined, shown: 'Mar 5, 2025', after: 'Mar 6, 2025' },
    { name: 'the long month', altFormat: 'F j, Y', shown: 'March 5, 2025', after: 'March 6, 2025' },
  ];
  for (const c of shownFormats) {
    it(`shows a read-only second field with altInput: ${c.name}`, () => {
      const inputs: PickerInputs = { id: 'when', defaultDate: '2025-03-05', altInput: true, placeholder: 'Select a date' };
      if (c.altFormat) inputs.altFormat = c.altFormat;
      const { events, field, picker } = render(inputs);
      const shown = picker.altInput!;
      expect(field.type).withContext(c.name).toBe('hidden');
      expect(field.value).withContext(c.name).toBe('2025-03-05');
      expect(shown.value).withContext(c.name).toBe(c.shown);
      expect(shown.readOnly).withContext(c.name).toBeTrue();
      expect(shown.placeholder).withContext(c.name).toBe('Select a date');
      expect(shown.classList).withContext(c.name).toContain('date-picker-input');
      day(picker, 'March 6, 2025').click();
      expect(events[0].dateStr).withContext(c.name).toBe('2025-03-06');
      expect(shown.value).withContext(c.name).toBe(c.after);
    });
  }

  it('reports one date after the first click of a range and both after the second', () => {
    const { events, picker } = render({ mode: 'range' });
    picker.jumpToDate(new Date(2025, 2, 1));
    day(picker, 'March 5, 2025').click();
    expect(events.length).toBe(1);
    expect(events[0].selectedDates.map(localDay)).toEqual(['2025-03-05']);
    expect(events[0].dateStr).toBe('2025-03-05');
    day(picker, 'March 7, 2025').click();
    expect(events.length).toBe(2);
    expect(events[1].selectedDates.map(localDay)).toEqual(['2025-03-05', '2025-03-07']);
    expect(events[1].dateStr).toBe('2025-03-05 to 2025-03-07');
  });

  it('keeps days before the earliest and after the latest date out of reach', () => {
    const { events, field, picker } = render({ defaultDate: '2025-03-10', minDate: '2025-03-05', maxDate: '2025-03-20' });
    const cases = [
      { name: 'March 4, 2025', enabled: false },
      { name: 'March 5, 2025', enabled: true },
      { name: 'March 20, 2025', enabled: true },
      { name: 'March 21, 2025', enabled: false },
    ];
    for (const c of cases) {
      expect(day(picker, c.name).classList.contains('flatpickr-disabled')).withContext(c.name).toBe(!c.enabled);
    }
    day(picker, 'March 4, 2025').click();
    day(picker, 'March 21, 2025').click();
    expect(events.length).toBe(0);
    expect(field.value).toBe('2025-03-10');
    day(picker, 'March 5, 2025').click();
    day(picker, 'March 20, 2025').click();
    expect(events.map((e) => e.dateStr)).toEqual(['2025-03-05', '2025-03-20']);
  });

  it('reports an empty selection when it is cleared', () => {
    const { events, field, picker } = render({ mode: 'range', altInput: true });
    picker.jumpToDate(new Date(2025, 2, 1));
    day(picker, 'March 5, 2025').click();
    day(picker, 'March 7, 2025').click();
    events[1].instance.clear();
    expect(events.length).toBe(3);
    expect(events[2].selectedDates).toEqual([]);
    expect(events[2].dateStr).toBe('');
    expect(field.value).toBe('');
    expect(picker.altInput!.value).toBe('');
  });

  it('renders the label, the field and the calendar icon', () => {
    const withLabel = render({ id: 'decision-date', label: 'When?', placeholder: 'Select a date' });
    const host = withLabel.fixture.nativeElement as HTMLElement;
    const label = host.querySelector('app-label label')!;
    expect(label.textContent?.trim()).toBe('When?');
    expect(label.getAttribute('for')).toBe('decision-date');
    expect(withLabel.field.id).toBe('decision-date');
    expect(withLabel.field.placeholder).toBe('Select a date');
    expect(withLabel.field.getAttribute('autocomplete')).toBe('off');
    expect(host.querySelector('.date-picker-icon svg')).not.toBeNull();

    const bare = render({});
    const bareHost = bare.fixture.nativeElement as HTMLElement;
    expect(bareHost.querySelector('app-label')).toBeNull();
    expect(bare.field.hasAttribute('id')).toBeFalse();
    expect(bare.field.hasAttribute('placeholder')).toBeFalse();
  });

  it('shows the month as text, not a drop-down', () => {
    const { picker } = render({ defaultDate: '2025-03-05' });
    expect(picker.calendarContainer.querySelector('.flatpickr-monthDropdown-months')).toBeNull();
    expect(picker.calendarContainer.querySelector('.cur-month')?.textContent?.trim()).toBe('March');
  });

  const placements = [
    { name: 'inside the field', appendToBody: false, inHost: true },
    { name: 'on the page body', appendToBody: true, inHost: false },
  ];
  for (const c of placements) {
    it(`puts the calendar ${c.name} and removes it with the control`, () => {
      const { fixture, field, picker } = render({ appendToBody: c.appendToBody });
      const calendar = picker.calendarContainer;
      const host = fixture.nativeElement as HTMLElement;
      expect(host.contains(calendar)).withContext(c.name).toBe(c.inHost);
      expect(calendar.parentElement === document.body).withContext(c.name).toBe(!c.inHost);
      fixture.destroy();
      expect(document.contains(calendar)).withContext(c.name).toBeFalse();
      // flatpickr's destroy drops its settings and gives the field back.
      expect(picker.config).withContext(c.name).toBeUndefined();
      expect(field.classList).withContext(c.name).not.toContain('flatpickr-input');
    });
  }

  it('keeps its first options when the inputs change later', () => {
    const { fixture, picker } = render({ defaultDate: '2025-03-10' });
    fixture.componentRef.setInput('minDate', '2025-03-08');
    fixture.componentRef.setInput('mode', 'range');
    fixture.detectChanges();
    expect(picker.config.minDate).toBeUndefined();
    expect(picker.config.mode).toBe('single');
    expect(day(picker, 'March 1, 2025').classList.contains('flatpickr-disabled')).toBeFalse();
  });

  it('colours the calendar with the page tokens in both themes', () => {
    const { picker } = render({ defaultDate: '2025-03-05' });
    picker.open();
    const calendar = picker.calendarContainer;
    const selected = calendar.querySelector('.flatpickr-day.selected')!;
    const probe = document.createElement('div');
    document.body.appendChild(probe);
    const token = (name: string) => {
      probe.style.color = `var(${name})`;
      return getComputedStyle(probe).color;
    };
    try {
      for (const theme of ['light', 'dark']) {
        document.documentElement.classList.toggle('dark', theme === 'dark');
        expect(getComputedStyle(calendar).backgroundColor).withContext(theme).toBe(token('--wx-surface-raised'));
        expect(getComputedStyle(day(picker, 'March 6, 2025')).color).withContext(theme).toBe(token('--wx-text'));
        expect(getComputedStyle(selected).backgroundColor).withContext(theme).toBe(token('--wx-accent'));
      }
    } finally {
      probe.remove();
    }
  });

  it('joins the days of a range with an opaque fill and mutes a fixed year, in both themes', () => {
    // Earliest and latest dates in one year fix the year.
    const { picker } = render({ mode: 'range', defaultDate: '2025-03-10 to 2025-03-18', minDate: '2025-01-01', maxDate: '2025-12-31' });
    const between = day(picker, 'March 12, 2025');
    const year = picker.calendarContainer.querySelector<HTMLInputElement>('input.cur-year')!;
    expect(between.classList).toContain('inRange');
    expect(year.disabled).toBeTrue();
    const probe = document.createElement('div');
    document.body.appendChild(probe);
    try {
      for (const theme of ['light', 'dark']) {
        document.documentElement.classList.toggle('dark', theme === 'dark');
        probe.style.color = 'var(--wx-text-muted)';
        expect(getComputedStyle(year).color).withContext(theme).toBe(getComputedStyle(probe).color);
        // Each day's shadows overlap its neighbours': a translucent fill would show stripes there.
        expect(alpha(getComputedStyle(between).backgroundColor)).withContext(theme).toBe(1);
      }
    } finally {
      probe.remove();
    }
  });
});


@Component({
  imports: [DatePicker],
  template: `<app-date-picker id="decision-date" label="When?" placeholder="Select a date" [altInput]="shown" />`,
})
class WrittenIdHost {
  shown = false;
}

describe('app-date-picker with its id written as an attribute', () => {
  const cases = [
    { name: 'one field', altInput: false },
    { name: 'a second, shown field', altInput: true },
  ];
  for (const c of cases) {
    it(`gives the id to the field the user sees, which the label names: ${c.name}`, () => {
      const fixture = TestBed.createComponent(WrittenIdHost);
      fixture.componentInstance.shown = c.altInput;
      document.body.appendChild(fixture.nativeElement);
      try {
        fixture.detectChanges();
        const withId = document.querySelectorAll<HTMLInputElement>('#decision-date');
        expect(withId.length).withContext(c.name).toBe(1);
        expect(withId[0].tagName).withContext(c.name).toBe('INPUT');
        expect(withId[0].type).withContext(c.name).toBe('text');
        expect(withId[0].placeholder).withContext(c.name).toBe('Select a date');
        const label = (fixture.nativeElement as HTMLElement).querySelector('label') as HTMLLabelElement;
        expect(label.control).withContext(c.name).toBe(withId[0]);
      } finally {
        fixture.destroy();
        (fixture.nativeElement as HTMLElement).remove();
      }
    });
  }
});

/** The opacity of a computed colour ("rgb(…)", "rgba(…)" or "color(srgb … / a)"). */
function alpha(colour: string): number {
  const slash = colour.match(/\/\s*([\d.]+)\s*\)$/);
  if (slash) return Number(slash[1]);
  const rgba = colour.match(/^rgba\([^)]*,\s*([\d.]+)\)$/);
  return rgba ? Number(rgba[1]) : 1;
}
