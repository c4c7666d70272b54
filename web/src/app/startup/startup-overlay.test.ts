import { ComponentFixture, TestBed } from '@angular/core/testing';

import { StartupOverlay } from './startup-overlay';
import { StartupStep, initialSteps, retrySteps, updateStep } from './startup-steps';

describe('StartupOverlay', () => {
  let fixture: ComponentFixture<StartupOverlay>;
  const el = () => fixture.nativeElement as HTMLElement;

  function show(steps: StartupStep[], error: string | null = null): void {
    fixture.componentRef.setInput('steps', steps);
    fixture.componentRef.setInput('error', error);
    fixture.detectChanges();
  }

  beforeEach(() => {
    fixture = TestBed.createComponent(StartupOverlay);
  });

  it('shows the logo, the name and every step with its status mark', () => {
    show(updateStep(updateStep(initialSteps(), 0, { status: 'done' }), 1, { status: 'active' }));
    expect(el().querySelector('img')?.getAttribute('src')).toBe('images/logo/wexo-icon.png');
    expect(el().querySelector('h1')?.textContent?.trim()).toBe('Wexo');
    const rows = [...el().querySelectorAll('li')];
    expect(rows.map((r) => r.querySelector('.label')?.firstChild?.textContent)).toEqual([
      'Starting backend',
      'Installing agent engine',
      'Connecting to agent',
      'Checking connections',
      'Checking account',
    ]);
    expect(rows.map((r) => r.getAttribute('data-status'))).toEqual(['done', 'active', 'pending', 'pending', 'pending']);
    expect(rows.map((r) => r.querySelector('.mark')?.textContent?.trim())).toEqual(['✓', '', '•', '•', '•']);
  });

  const noteCases = [
    { name: 'while "Installing agent engine" is active', steps: updateStep(initialSteps(), 1, { status: 'active' }), note: true },
    { name: 'not while it is pending', steps: initialSteps(), note: false },
    { name: 'not once it is done', steps: retrySteps(), note: false },
  ];
  for (const c of noteCases) {
    it(`the first-launch note shows ${c.name}`, () => {
      show(c.steps);
      const note = el().querySelector('li:nth-child(2) .note');
      expect(note?.textContent ?? null).withContext(c.name).toBe(c.note ? 'First launch only — may take 1–3 min' : null);
      expect(el().querySelectorAll('.note').length).toBe(c.note ? 1 : 0);
    });
  }

  it('shows a step detail and the cross of a failed step', () => {
    show(updateStep(initialSteps(), 2, { status: 'error', detail: 'Wexo backend did not respond' }));
    const row = el().querySelector('li:nth-child(3)')!;
    expect(row.querySelector('.detail')?.textContent).toBe('Wexo backend did not respond');
    expect(row.querySelector('.mark')?.textContent?.trim()).toBe('✕');
  });

  it('shows the error card instead of the steps, and Retry asks for a retry', () => {
    let retries = 0;
    fixture.componentInstance.retry.subscribe(() => retries++);
    show(initialSteps(), 'Wexo could not reach the local backend API.');
    expect(el().querySelector('ol')).toBeNull();
    expect(el().querySelector('.error-mark')?.textContent).toBe('!');
    expect(el().querySelector('.error-text')?.textContent).toBe('Wexo could not reach the local backend API.');
    const button = el().querySelector('button')!;
    expect(button.textContent?.trim()).toBe('Retry');
    button.click();
    expect(retries).toBe(1);
  });
});
