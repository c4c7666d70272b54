import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';

import { TellerEnrollmentSummary } from '../core/native/commands';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { Institution, mapInstitutions } from './bank-entries';
import { BankCredentialStatus, BankLinkService } from './bank-link.service';
import { Connections } from './connections';

/** The bank commands as the screen uses them. */
class FakeBank {
  list = mapInstitutions([
    { id: 'chase', name: 'Chase' },
    { id: 'wells_fargo', name: 'Wells Fargo' },
  ]);
  status: BankCredentialStatus | Error = { configured: true, appIdPreview: 'app_****' };
  enrollments: Pick<TellerEnrollmentSummary, 'enrollment_id' | 'institution_name' | 'account_count'>[] = [];
  answer = true;
  removed: string[] = [];
  removeFailure: unknown = undefined;

  /** The next loads' failure; the list stays as it was. */
  loadFailure = '';
  loads = 0;
  private failed = signal('');
  institutions = (): readonly Institution[] => this.list;
  institutionsError = () => this.failed();
  institutionsLoading = () => false;
  async loadInstitutions() {
    this.loads++;
    this.failed.set(this.loadFailure);
    return this.list;
  }
  async credentialStatus() {
    if (this.status instanceof Error) throw this.status;
    return this.status;
  }
  async listEnrollments() {
    return this.enrollments;
  }
  async removeEnrollment(id: string) {
    if (this.removeFailure !== undefined) throw this.removeFailure;
    this.removed.push(id);
  }
  confirm() {
    return this.answer;
  }
  /** For the bank dialog, which the screen opens. */
  async onEnrollmentComplete() {
    return () => undefined;
  }
}

describe('app-wexo-connections', () => {
  let bank: FakeBank;
  let refreshed: number;
  let fixture: ComponentFixture<Connections>;

  const el = () => fixture.nativeElement as HTMLElement;
  const names = () => [...el().querySelectorAll('li.card h2')].map((h) => h.textContent!.trim());
  const settle = async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  };
  const switchOf = (name: string) =>
    el().querySelector<HTMLButtonElement>(`[aria-label="Connect ${name}"], [aria-label="Disconnect ${name}"]`)!;

  async function open(): Promise<Connections> {
    TestBed.configureTestingModule({
      providers: [
        { provide: BankLinkService, useValue: bank },
        { provide: BudgetCacheService, useValue: { refreshAll: async () => void refreshed++ } },
      ],
    });
    fixture = TestBed.createComponent(Connections);
    fixture.detectChanges();
    await settle();
    return fixture.componentInstance;
  }

  beforeEach(() => {
    bank = new FakeBank();
    refreshed = 0;
  });

  it('says that the bank list failed to load, with no count and no "no match", and loads it again on Retry', async () => {
    bank.list = [];
    bank.loadFailure = 'Teller credentials missing';
    await open();
    const failed = el().querySelector('app-state-card.list-failed')!;
    expect(failed.querySelector('h2')!.textContent!.trim()).toBe("Couldn't load the bank list");
    expect(failed.querySelector('p')!.textContent!.trim()).toBe('Teller credentials missing');
    expect(el().querySelector('.total-count')).toBeNull();
    expect(el().textContent).not.toContain('No banks match your search.');

    bank.loadFailure = '';
    bank.list = mapInstitutions([{ id: 'chase', name: 'Chase' }]);
    failed.querySelector<HTMLButtonElement>('button.retry')!.click();
    await settle();
    expect(bank.loads).toBe(2);
    expect(el().querySelector('app-state-card')).toBeNull();
    expect(names()).toContain('Chase');
    expect(el().querySelector('.total-count')!.textContent!.trim()).toMatch(/^\d+ banks$/);
  });

  it('shows linked banks first, also one the list does not hold, and disconnects each after confirming', async () => {
    bank.enrollments = [
      { enrollment_id: 'enr_wells', institution_name: 'Wells Fargo', account_count: 2 },
      { enrollment_id: 'enr_elsewhere_9', institution_name: 'Browser Bank', account_count: 1 },
    ];
    const screen = await open();
    expect(names()).toEqual(['Wells Fargo', 'Browser Bank', 'Chase']);
    expect(screen.tellerAccountCount()).toBe(3);
    expect(el().querySelector('.connected-count')!.textContent!.trim()).toBe('2 connected');
    expect(el().querySelector('.total-count')!.textContent!.trim()).toBe('3 banks');

    bank.answer = false;
    switchOf('Wells Fargo').click();
    await settle();
    expect(bank.removed).withContext('"No" keeps the bank').toEqual([]);

    bank.answer = true;
    bank.removeFailure = 'Failed to purge cached data for enrollment: disk full';
    switchOf('Wells Fargo').click();
    await settle();
    expect(switchOf('Wells Fargo').getAttribute('aria-checked')).withContext('a failure leaves the card').toBe('true');
    expect(el().querySelector('li.card.loading')).toBeNull();

    bank.removeFailure = undefined;
    switchOf('Wells Fargo').click();
    switchOf('Browser Bank').click();
    await settle();
    expect(bank.removed).toEqual(['enr_wells', 'enr_elsewhere_9']);
    expect(refreshed).toBe(2);
    expect(el().querySelector('.connected-count')).withContext('no bank is linked any more').toBeNull();
  });

  it('opens the dialog for the chosen bank and reloads the link status when it closes', async () => {
    const screen = await open();
    expect(names()).toEqual(['Chase', 'Wells Fargo']);
    switchOf('Chase').click();
    fixture.detectChanges();
    expect(screen.tellerBankTarget()).toBe('Chase');
    expect(el().querySelector('app-teller-setup')).not.toBeNull();

    bank.enrollments = [{ enrollment_id: 'enr_chase', institution_name: 'JPMorgan Chase', account_count: 1 }];
    screen.setupClosed();
    await settle();
    expect(el().querySelector('app-teller-setup')).toBeNull();
    expect(screen.tellerBankTarget()).toBe('');
    expect(switchOf('Chase').getAttribute('aria-checked')).toBe('true');
  });

  it('shows every bank as not linked when the status cannot be read', async () => {
    bank.status = new Error('vault locked');
    bank.enrollments = [{ enrollment_id: 'enr_chase', institution_name: 'Chase', account_count: 1 }];
    spyOn(console, 'warn');
    const screen = await open();
    expect(screen.connectedCount()).toBe(0);
    expect(screen.tellerConfigured()).toBeFalse();
    expect(names()).toEqual(['Chase', 'Wells Fargo']);
  });
});
