import { ComponentFixture, TestBed, fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';

import { TransactionService } from '../../core/finance/transaction.service';
import { NotificationRule } from '../../core/native/commands';
import { NotificationRules, TEST_MESSAGE_MS } from './notification-rules';

const STORED: Required<NotificationRule>[] = [
  { rule_id: 'r1', rule_type: 'large_txn', enabled: true, threshold_amount: 250, days_before_due: 3, quiet_hours: { start: '23:30', end: '06:00' }, channel: 'both' },
  { rule_id: 'r2', rule_type: 'bill_due', enabled: false, threshold_amount: 0, days_before_due: 5, quiet_hours: null, channel: 'desktop' },
];

describe('app-notification-rules', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let fixture: ComponentFixture<NotificationRules>;
  let root: HTMLElement;

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string) => [...root.querySelectorAll(selector)];
  const button = (label: string) => all('button').find((b) => text(b) === label) as HTMLButtonElement;
  const cards = () => all('.rule-card h2').map(text);
  const field = (id: string) => root.querySelector<HTMLInputElement>(`#${id}`)!;
  const message = () => root.querySelector('.message');

  function type(input: HTMLInputElement | HTMLSelectElement, value: string, event = 'input'): void {
    input.value = value;
    input.dispatchEvent(new Event(event));
    fixture.detectChanges();
  }

  async function open(rules: () => Promise<unknown>): Promise<void> {
    service = jasmine.createSpyObj<TransactionService>('TransactionService', ['notificationRulesGet', 'notificationRulesSet', 'notificationsTest']);
    service.notificationRulesGet.and.callFake(rules as never);
    service.notificationRulesSet.and.resolveTo({ ok: true, rule_count: 2 });
    service.notificationsTest.and.callFake(((ruleType: string) =>
      Promise.resolve({ ok: true, test_type: ruleType, payload: { type: 'test', message: 'Test' } })) as never);
    TestBed.configureTestingModule({ providers: [{ provide: TransactionService, useValue: service }] });
    fixture = TestBed.createComponent(NotificationRules);
    root = fixture.nativeElement as HTMLElement;
    await settle();
  }

  /** The loader's rotating texts keep a timer running, so settling waits a few macrotasks, not for stability. */
  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  it('offers the two default rules and quiet hours when none are stored or they cannot be read', async () => {
    const failed = spyOn(console, 'error');
    const cases = [
      { name: 'none stored', rules: () => Promise.resolve({ ok: true, rules: [] }), logged: 0 },
      { name: 'unreadable', rules: () => Promise.reject('no such table'), logged: 1 },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      failed.calls.reset();
      await open(c.rules);
      expect(cards()).withContext(c.name).toEqual(['Large Transaction Alert', 'Bill Due Reminder', 'Quiet Hours']);
      expect(field('threshold-0').valueAsNumber).withContext(c.name).toBe(500);
      expect(field('days-1').valueAsNumber).withContext(c.name).toBe(3);
      expect(field('quiet-start').value).withContext(c.name).toBe('22:00');
      expect(field('quiet-end').value).withContext(c.name).toBe('07:00');
      expect(failed.calls.count()).withContext(c.name).toBe(c.logged);
    }
    expect(console.error).toHaveBeenCalledWith('[NotificationRules] Failed to load:', 'no such table');
  });

  it('shows the stored rules with the first rule quiet hours and saves every rule with the fields', async () => {
    await open(() => Promise.resolve({ ok: true, rules: STORED }));
    expect(field('quiet-start').value).toBe('23:30');
    expect(field('quiet-end').value).toBe('06:00');
    // The disabled rule shows no fields; switching it on shows them.
    expect(root.querySelector('#days-1')).toBeNull();
    const switches = all('input[role="switch"]') as HTMLInputElement[];
    expect(switches.map((s) => s.checked)).toEqual([true, false]);
    switches[1].click();
    fixture.detectChanges();
    expect(field('days-1').valueAsNumber).toBe(5);
    expect(root.querySelector<HTMLSelectElement>('#channel-0')!.value).toBe('both');
    type(field('threshold-0'), '1000');
    type(root.querySelector<HTMLSelectElement>('#channel-1')!, 'mobile', 'change');
    type(field('quiet-end'), '07:15');

    button('Save Rules').click();
    fixture.detectChanges();
    expect(button('Saving...').disabled).toBeTrue();
    await settle();
    const quiet = { start: '23:30', end: '07:15' };
    expect(service.notificationRulesSet).toHaveBeenCalledOnceWith([
      { ...STORED[0], threshold_amount: 1000, quiet_hours: quiet },
      { ...STORED[1], enabled: true, channel: 'mobile', quiet_hours: quiet },
    ]);
    expect(text(message())).toBe('Rules saved successfully');
    expect(message()!.classList).toContain('ok');

    spyOn(console, 'error');
    service.notificationRulesSet.and.rejectWith('days_before_due must be at most 365');
    button('Save Rules').click();
    await settle();
    expect(text(message())).toBe('Failed to save rules');
    expect(message()!.classList).toContain('failed');
    expect(console.error).toHaveBeenCalledWith('[NotificationRules] Save failed:', 'days_before_due must be at most 365');
  });

  it('shows only the cards of the stored rules; an unknown type shows its own name', async () => {
    await open(() => Promise.resolve({ ok: true, rules: [STORED[0], { ...STORED[1], rule_type: 'weekly_digest' }] }));
    expect(cards()).toEqual(['Large Transaction Alert', 'weekly_digest', 'Quiet Hours']);
    TestBed.resetTestingModule();
    await open(() => Promise.resolve({ ok: true, rules: [STORED[0]] }));
    expect(cards()).toEqual(['Large Transaction Alert', 'Quiet Hours']);
  });

  it('tests the enabled rules as shown, one after the other, and clears the message after three seconds', fakeAsync(() => {
    void open(() => Promise.resolve({ ok: true, rules: [{ ...STORED[0], enabled: false }, { ...STORED[1], enabled: true }] }));
    flushMicrotasks();
    fixture.detectChanges();
    button('Test Notification').click();
    flushMicrotasks();
    fixture.detectChanges();
    expect(service.notificationsTest.calls.allArgs()).toEqual([['bill_due']]);
    expect(text(message())).toBe('Test notification sent for: bill_due');
    tick(TEST_MESSAGE_MS);
    fixture.detectChanges();
    expect(message()).toBeNull();

    // With both rules switched off nothing is sent and the red message goes away too.
    (all('input[role="switch"]')[1] as HTMLInputElement).click();
    fixture.detectChanges();
    button('Test Notification').click();
    fixture.detectChanges();
    expect(text(message())).toBe('Enable at least one rule to test');
    expect(message()!.classList).toContain('failed');
    expect(service.notificationsTest).toHaveBeenCalledTimes(1);
    tick(TEST_MESSAGE_MS);
    fixture.detectChanges();
    expect(message()).toBeNull();

    // Both on: both types go, in order; a refusal shows the failure.
    for (const s of all('input[role="switch"]') as HTMLInputElement[]) s.click();
    fixture.detectChanges();
    service.notificationsTest.and.callFake(((ruleType: string) =>
      ruleType === 'bill_due' ? Promise.reject('emit failed') : Promise.resolve({ ok: true, test_type: ruleType, payload: { type: 'test', message: '' } })) as never);
    spyOn(console, 'error');
    button('Test Notification').click();
    flushMicrotasks();
    fixture.detectChanges();
    expect(service.notificationsTest.calls.allArgs().slice(1)).toEqual([['large_txn'], ['bill_due']]);
    expect(text(message())).toBe('Failed to send test notification');
    expect(console.error).toHaveBeenCalledWith('[NotificationRules] Test failed:', 'emit failed');
    tick(TEST_MESSAGE_MS);
  }));
});
