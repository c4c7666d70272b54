import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { ErrorBar } from './error-bar';

@Component({
  imports: [ErrorBar],
  template: `
    @if (error()) {
      <app-error-bar [message]="error()" (dismissed)="error.set('')" />
    }
  `,
})
class Host {
  readonly error = signal('Failed to load jobs');
}

describe('app-error-bar', () => {
  it('shows the message as an alert and tells its screen when it is dismissed', () => {
    const fixture = TestBed.createComponent(Host);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    const bar = root.querySelector('app-error-bar.error-bar')!;
    expect(bar.querySelector('[role="alert"]')!.textContent!.trim()).toBe('Failed to load jobs');

    (bar.querySelector('button[aria-label="Dismiss error"]') as HTMLButtonElement).click();
    fixture.detectChanges();
    expect(fixture.componentInstance.error()).toBe('');
    expect(root.querySelector('.error-bar')).toBeNull();
  });

  it('lays the message beside its close button', () => {
    const fixture = TestBed.createComponent(Host);
    fixture.detectChanges();
    document.body.appendChild(fixture.nativeElement);
    const bar = (fixture.nativeElement as HTMLElement).querySelector('app-error-bar')!;
    expect(getComputedStyle(bar).display).toBe('flex');
    expect(getComputedStyle(bar.querySelector('button')!).width).toBe('32px');
    (fixture.nativeElement as HTMLElement).remove();
  });
});
