import { ComponentFixture, TestBed, fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';

import { SignInState } from '../core/auth/sign-in-state';
import { SmartAnalysis } from '../core/finance/finance-results';
import { DesktopService } from '../core/native/desktop.service';
import { MerchantIconService } from '../shared/merchant-icon/merchant-icon.service';
import { SCAN_DONE_MS, SCAN_TICK_MS, Scanner } from './scanner';

/** A promise with its resolve and reject at hand. */
function held<T>(): { promise: Promise<T>; resolve: (value: T) => void; reject: (reason: unknown) => void } {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const REPORT: SmartAnalysis = {
  summary: { transaction_count: 42, potential_annual_savings: '$2707.47' },
  recurring: { recurring_charges: [{ merchant: 'Hulu', cancellable: false }] },
  price_hikes: { count: 1, price_hikes: [{ merchant: 'Spotify', old_amount: '$9.99', new_amount: '$11.99', increase_pct: '20.0%', frequency: 'monthly' }] },
};

describe('app-scanner', () => {
  let fixture: ComponentFixture<Scanner>;
  let root: HTMLElement;
  let analysis: ReturnType<typeof held<SmartAnalysis>>;
  let invoke: jasmine.Spy;

  const squash = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();

  beforeEach(() => {
    analysis = held<SmartAnalysis>();
    invoke = jasmine.createSpy('invoke').and.callFake((cmd: string) => {
      if (cmd === 'teller_smart_analyze') return analysis.promise;
      if (cmd === 'load_llm_config') return Promise.resolve({ provider_keys: { anthropic: '' } });
      if (cmd === 'teller_explain_transaction') return Promise.reject('no model');
      return Promise.reject(`Command ${cmd} not found`);
    });
    TestBed.configureTestingModule({
      providers: [
        { provide: DesktopService, useValue: { invoke } },
        { provide: MerchantIconService, useValue: { init: () => Promise.resolve(), resolveIcon: () => ({ iconUrl: '' }), defaultIcon: '/merchant-icons/default.svg' } },
      ],
    });
    TestBed.inject(SignInState).authenticated.set(false);
    fixture = TestBed.createComponent(Scanner);
    root = fixture.nativeElement as HTMLElement;
  });

  function open(): void {
    fixture.detectChanges();
    flushMicrotasks();
    fixture.detectChanges();
  }

  function start(): void {
    open();
    (root.querySelector('.scan-button') as HTMLButtonElement).click();
    fixture.detectChanges();
  }

  it('holds the progress at 90% until the analysis answers, then shows "Complete!" for half a second', fakeAsync(() => {
    open();
    expect(squash(root.querySelector('.privacy'))).toBe('100% local analysis. No data leaves your device.');
    start();
    expect(squash(root.querySelector('.percent'))).toBe('0%');
    tick(SCAN_TICK_MS * 3);
    fixture.detectChanges();
    expect(squash(root.querySelector('.percent'))).toBe('30%');
    expect(squash(root.querySelector('.step-text'))).toBe('Analyzing daily habits');
    expect([...root.querySelectorAll('.steps li')].map((li) => li.className)).toEqual(['done', 'done', 'current', 'later', 'later', 'later']);
    tick(SCAN_TICK_MS * 20);
    fixture.detectChanges();
    expect(squash(root.querySelector('.percent'))).toBe('90%');

    analysis.resolve(REPORT);
    flushMicrotasks();
    fixture.detectChanges();
    expect(squash(root.querySelector('.percent'))).toBe('100%');
    expect(squash(root.querySelector('.step-text'))).toBe('Complete!');
    expect([...root.querySelectorAll('.steps li')].every((li) => li.className === 'done')).toBeTrue();
    tick(SCAN_DONE_MS - 1);
    fixture.detectChanges();
    expect(root.querySelector('.finding-row')).toBeNull();
    tick(1);
    fixture.detectChanges();
    expect(squash(root.querySelector('h1'))).toBe('Scan Complete');
    expect(squash(root.querySelector('.stat-value.savings'))).toBe('$2,707.47');
    // The only recurring charge cannot be cancelled: the price hikes open first.
    expect([...root.querySelectorAll('.tab')].map(squash)).toEqual(['Price Hikes 1']);
    expect(squash(root.querySelector('.finding-detail'))).toBe('$9.99 → $11.99 · monthly');
    expect(squash(root.querySelector('.figure'))).toBe('+20.0%');
  }));

  it('shows an early answer as "Complete!" for half a second too, and a failed explain on its row', fakeAsync(() => {
    start();
    analysis.resolve(REPORT);
    flushMicrotasks();
    fixture.detectChanges();
    expect(squash(root.querySelector('.step-text'))).toBe('Complete!');
    tick(SCAN_DONE_MS);
    fixture.detectChanges();
    (root.querySelector('.explain') as HTMLButtonElement).click();
    flushMicrotasks();
    fixture.detectChanges();
    expect(invoke).toHaveBeenCalledWith('teller_explain_transaction', { description: 'Spotify', amount: '$11.99' });
    expect(squash(root.querySelector('.explanation'))).toBe('Could not explain this transaction.');
    expect(squash(root.querySelector('.explain'))).toBe('Hide');
  }));

  it('returns to the start view with the failure text', fakeAsync(() => {
    start();
    tick(SCAN_TICK_MS * 2);
    analysis.reject('No transactions found. Please connect a bank account first.');
    flushMicrotasks();
    tick(SCAN_TICK_MS * 5);
    fixture.detectChanges();
    expect(squash(root.querySelector('.scan-error'))).toBe('No transactions found. Please connect a bank account first.');
    expect(root.querySelector('.scan-button')).not.toBeNull();
  }));

  it('says how many suspicious groups and charges the answer left out', fakeAsync(() => {
    start();
    analysis.resolve({
      summary: { transaction_count: 100000, potential_annual_savings: '$0.00' },
      suspicious: {
        count: 130,
        more_count: 80,
        cluster_count: 51,
        more_cluster_count: 50,
        clusters: [
          {
            id: 'cluster_0',
            label: 'Shopping',
            suspicion: 'HIGH',
            narrative: '52 transactions at 9 shopping merchants.',
            date_range: { from: '2024-01-01', to: '2024-02-01' },
            total_amount: '$26000.00',
            transaction_count: 52,
            more_transaction_count: 50,
            transactions: [
              { parsed_merchant: 'BIG TV', date: '2024-01-01', account: 'Checking ...1234', amount: '$500.00', reasons: [] },
              { parsed_merchant: 'SOFA CO', date: '2024-01-09', account: 'Checking ...1234', amount: '$500.00', reasons: [] },
            ],
          },
        ],
        suspicious_transactions: [],
      },
    });
    flushMicrotasks();
    tick(SCAN_DONE_MS);
    fixture.detectChanges();
    expect([...root.querySelectorAll('.tab')].map(squash)).toEqual(['Suspicious 51']);
    expect([...root.querySelectorAll('.more-line')].map(squash)).toEqual(['And 50 more groups']);
    (root.querySelector('.cluster-head') as HTMLButtonElement).click();
    fixture.detectChanges();
    expect([...root.querySelectorAll('.cluster-rows .more-line')].map(squash)).toEqual(['And 50 more charges in this group']);
  }));
});
