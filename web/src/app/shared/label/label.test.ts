import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { Label } from './label';

@Component({
  imports: [Label],
  template: `<app-label [for]="target()" [className]="extra()">Target <b>date</b></app-label>`,
})
class LabelHost {
  readonly target = signal('goal-date');
  readonly extra = signal('');
}

describe('app-label', () => {
  function render(target: string, extra: string) {
    const fixture = TestBed.createComponent(LabelHost);
    fixture.componentInstance.target.set(target);
    fixture.componentInstance.extra.set(extra);
    fixture.detectChanges();
    const label = (fixture.nativeElement as HTMLElement).querySelector('label')!;
    return { fixture, label };
  }

  const cases = [
    { name: 'no extra classes', target: 'goal-date', extra: '', classes: ['form-label'], forAttr: 'goal-date' },
    { name: 'extra classes after the base', target: 'amount', extra: 'wide  bold', classes: ['form-label', 'wide', 'bold'], forAttr: 'amount' },
    { name: 'no target', target: '', extra: 'x', classes: ['form-label', 'x'], forAttr: null },
  ];
  for (const c of cases) {
    it(`writes "for" and the classes: ${c.name}`, () => {
      const { label } = render(c.target, c.extra);
      expect(label.getAttribute('for')).withContext(c.name).toBe(c.forAttr);
      expect(Array.from(label.classList)).withContext(c.name).toEqual(c.classes);
      expect(label.innerHTML).withContext(c.name).toContain('Target <b>date</b>');
    });
  }

  it('follows later changes of its inputs', () => {
    const { fixture, label } = render('a', '');
    fixture.componentInstance.target.set('b');
    fixture.componentInstance.extra.set('later');
    fixture.detectChanges();
    expect(label.getAttribute('for')).toBe('b');
    expect(label.classList).toContain('later');
  });

  it('focuses the control it names when clicked', () => {
    const host = document.createElement('div');
    const input = document.createElement('input');
    input.id = 'goal-date';
    host.appendChild(input);
    document.body.appendChild(host);
    const { fixture, label } = render('goal-date', '');
    host.appendChild(fixture.nativeElement);
    label.click();
    expect(document.activeElement).toBe(input);
    host.remove();
  });

  it('is muted block text, lighter in the dark theme', () => {
    const { fixture, label } = render('goal-date', '');
    document.body.appendChild(fixture.nativeElement);
    const style = getComputedStyle(label);
    expect(style.display).toBe('block');
    expect(style.fontWeight).toBe('500');
    expect(parseFloat(style.marginBottom)).toBeGreaterThan(0);
    const lightColour = style.color;
    document.documentElement.classList.add('dark');
    try {
      const darkColour = getComputedStyle(label).color;
      expect(darkColour).not.toBe(lightColour);
      expect(brightness(darkColour)).toBeGreaterThan(brightness(lightColour));
    } finally {
      document.documentElement.classList.remove('dark');
      (fixture.nativeElement as HTMLElement).remove();
    }
  });
});

/** The mean of a computed "rgb(r, g, b)" colour's channels. */
function brightness(colour: string): number {
  const channels = (colour.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map(Number);
  return channels.reduce((sum, v) => sum + v, 0) / channels.length;
}
