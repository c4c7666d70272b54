import { ComponentFixture, TestBed, fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';

import { TellerEnrollmentComplete, TellerEnrollmentSummary } from '../core/native/commands';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { BankCredentialStatus, BankLinkService } from './bank-link.service';
import { CLEAR_QUESTION, SYNCED_BANNER_MS, SetupStep, TellerSetup, countOf, fileNameOf, openingStep } from './teller-setup';

function enrollment(id: string, name: string, accounts = 1): TellerEnrollmentSummary {
  return {
    enrollment_id: id,
    institution_name: name,
    account_count: accounts,
    accounts: Array.from({ length: accounts }, (_, n) => ({
      id: `${id}-acc${n}`,
      name: `Checking ${n}`,
      last_four: `000${n}`,
      type: 'depository',
      subtype: 'checking',
      institution: name,
    })),
  };
}

/** The bank commands as the dialog sees them, answering what each test sets. */
class FakeBank {
  status: BankCredentialStatus | Error = { configured: false, appIdPreview: '' };
  enrollments: TellerEnrollmentSummary[] = [];
  saveFailure: unknown = undefined;
  backupFailure: unknown = undefined;
  startFailure: unknown = undefined;
  removeFailure: unknown = undefined;
  pickedPath: string | undefined = '/staging/uploads/teller.zip';
  answer = true;
  questions: string[] = [];
  calls: string[] = [];
  handler: ((event: TellerEnrollmentComplete) => void) | undefined;
  stopped = false;

  async credentialStatus() {
    this.calls.push('status');
    if (this.status instanceof Error) throw this.status;
    return this.status;
  }
  async listEnrollments() {
    this.calls.push('list');
    return this.enrollments;
  }
  async pickCertificateZip() {
    return this.pickedPath;
  }
  async openProviderSite() {
    this.calls.push('open-site');
  }
  async saveCredentials(zipPath: string, appId: string) {
    this.calls.push(`save ${zipPath} ${appId}`);
    if (this.saveFailure !== undefined) throw this.saveFailure;
    return { status: 'ok' };
  }
  async backUpVault(ensureKey: boolean) {
    this.calls.push(`backup ${ensureKey}`);
    if (this.backupFailure !== undefined) throw this.backupFailure;
  }
  async startConnect() {
    this.calls.push('connect');
    if (this.startFailure !== undefined) throw this.startFailure;
    return { status: 'connecting' };
  }
  async onEnrollmentComplete(handler: (event: TellerEnrollmentComplete) => void) {
    this.handler = handler;
    return () => (this.stopped = true);
  }
  async removeEnrollment(id: string) {
    this.calls.push(`remove ${id}`);
    if (this.removeFailure !== undefined) throw this.removeFailure;
    this.enrollments = this.enrollments.filter((e) => e.enrollment_id !== id);
  }
  async clearCredentials() {
    this.calls.push('clear');
  }
  confirm(question: string) {
    this.questions.push(question);
    return this.answer;
  }
}

class FakeCache {
  calls: string[] = [];
  async refreshAll() {
    this.calls.push('refreshAll');
  }
  purgeAllCaches() {
    this.calls.push('purge');
  }
}

describe('app-teller-setup', () => {
  let bank: FakeBank;
  let cache: FakeCache;
  let fixture: ComponentFixture<TellerSetup>;

  const el = () => fixture.nativeElement as HTMLElement;
  const text = () => el().textContent!.replace(/\s+/g, ' ').trim();
  const button = (label: string) =>
    [...el().querySelectorAll('button')].find((b) => b.textContent!.replace(/\s+/g, ' ').trim() === label);
  const settle = async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  };

  function createDialog(): ComponentFixture<TellerSetup> {
    TestBed.configureTestingModule({
      providers: [
        { provide: BankLinkService, useValue: bank },
        { provide: BudgetCacheService, useValue: cache },
      ],
    });
    return TestBed.createComponent(TellerSetup);
  }

  async function open(bankName = ''): Promise<TellerSetup> {
    fixture = createDialog();
    fixture.componentRef.setInput('bankName', bankName);
    fixture.detectChanges();
    await settle();
    return fixture.componentInstance;
  }

  function typeAppId(value: string): void {
    const input = el().querySelector<HTMLInputElement>('#teller-app-id')!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  beforeEach(() => {
    bank = new FakeBank();
    cache = new FakeCache();
  });

  it('opens on the step that the credentials and the enrollments call for', () => {
    const cases: [boolean, string, number, SetupStep][] = [
      [false, '', 0, 1],
      [false, 'Chase', 3, 1],
      [true, 'Chase', 3, 2],
      [true, '', 0, 2],
      [true, '', 1, 3],
    ];
    for (const [configured, name, count, step] of cases) {
      expect(openingStep(configured, name, count)).withContext(`${configured} ${name} ${count}`).toBe(step);
    }
    expect(fileNameOf('/a/b/teller.zip')).toBe('teller.zip');
    expect(fileNameOf('C:\\Users\\me\\teller.zip')).toBe('teller.zip');
    expect([countOf(0, 'account'), countOf(1, 'account'), countOf(2, 'bank')]).toEqual(['0 accounts', '1 account', '2 banks']);
  });

  it('shows the loader while the status check runs, then step 1 when nothing is configured', async () => {
    let release!: () => void;
    bank.credentialStatus = () =>
      new Promise<BankCredentialStatus>((resolve) => (release = () => resolve({ configured: false, appIdPreview: '' })));
    fixture = createDialog();
    fixture.detectChanges();
    expect(el().querySelector('wexo-loader')?.textContent).toContain('Linking your bank');
    expect(text()).toContain('Bank Account — Teller');
    release();
    await settle();
    expect(el().querySelector('wexo-loader')).toBeNull();
    expect(text()).toContain('Step 1 of 3');
    expect(text()).toContain('Your bank data goes directly from your device to Teller. Wexo never sees it.');
    expect(el().querySelectorAll('.bar.done').length).toBe(1);
  });

  it('saves only with a zip and a non-blank application id, then backs up and moves to step 2', async () => {
    const setup = await open('Chase');
    expect(text()).toContain('To connect Chase, you need a free Teller developer account.');
    expect(text()).toContain('Drop teller.zip or click to browse');
    const next = () => button('Next →')!;
    expect(next().disabled).toBeTrue();

    el().querySelector<HTMLButtonElement>('button.drop')!.click();
    await settle();
    expect(text()).toContain('teller.zip');
    typeAppId('   ');
    expect(next().disabled).withContext('an id of spaces only').toBeTrue();
    el().querySelector('#teller-app-id')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await settle();
    expect(bank.calls.filter((c) => c.startsWith('save'))).toEqual([]);

    typeAppId('  app_123456  ');
    expect(next().disabled).toBeFalse();
    bank.status = { configured: true, appIdPreview: 'app_****' };
    bank.backupFailure = 'Command vault_ensure_key not found';
    const warn = spyOn(console, 'warn');
    next().click();
    await settle();
    expect(bank.calls).toContain('save /staging/uploads/teller.zip app_123456');
    expect(bank.calls).toContain('backup true');
    expect(warn).toHaveBeenCalledWith('[TellerSetup] Vault sync push failed:', 'Command vault_ensure_key not found');
    expect(setup.step()).toBe(2);
    expect(setup.configured()).toBeTrue();
    expect(text()).toContain('Link Chase');
    expect(text()).toContain("We'll open Teller Connect in your browser. Select Chase and log in. Wexo never sees your password.");
    expect(text()).withContext('the saved id, masked').toContain('Credentials: app_****');
  });

  it('shows the save failure in step 1, a string as it came and an error by its message', async () => {
    const cases: [unknown, string][] = [
      ['cert.pem not found in zip. Expected cert.pem or certificate.pem.', 'cert.pem not found in zip. Expected cert.pem or certificate.pem.'],
      [new Error('Invalid zip file: bad header'), 'Invalid zip file: bad header'],
      [{}, 'Failed to save credentials'],
    ];
    for (const [failure, shown] of cases) {
      TestBed.resetTestingModule();
      bank = new FakeBank();
      bank.saveFailure = failure;
      const setup = await open();
      await setup.chooseZip();
      setup.appId.set('app_1');
      await setup.save();
      fixture.detectChanges();
      expect(setup.step()).withContext(shown).toBe(1);
      expect(el().querySelector('.error')?.textContent?.trim()).withContext(shown).toBe(shown);
      expect(button('Next →')!.disabled).withContext('another try is possible').toBeFalse();
    }
  });

  it('waits for the link, shows a failed link in step 2 and a start failure too', async () => {
    bank.status = { configured: true, appIdPreview: 'app_****' };
    const setup = await open();
    expect(setup.step()).toBe(2);
    expect(text()).toContain('Link a bank account');
    expect(text()).toContain('Log into your bank.');
    expect(text()).toContain('Credentials: app_****');

    button('Open Bank Connection →')!.click();
    await settle();
    expect(text()).toContain('Waiting for bank connection…');
    expect(text()).toContain('Complete the connection in your browser. Wexo will detect it automatically.');

    bank.handler!({ success: false });
    await settle();
    expect(el().querySelector('.error')?.textContent?.trim()).toBe('Bank connection failed. Please try again.');
    expect(button('Open Bank Connection →')!.disabled).toBeFalse();

    bank.handler!({ success: false, error: 'Connection timed out. Please try again.' });
    await settle();
    expect(el().querySelector('.error')?.textContent?.trim()).toBe('Connection timed out. Please try again.');

    bank.startFailure = 'Could not bind Teller callback server to any port in 17360-17369';
    button('Open Bank Connection →')!.click();
    await settle();
    expect(setup.connecting()).toBeFalse();
    expect(el().querySelector('.error')?.textContent?.trim()).toBe('Could not bind Teller callback server to any port in 17360-17369');
  });

  it('lists the banks after a completed link and reloads the finance data', async () => {
    bank.status = { configured: true, appIdPreview: 'app_****' };
    const setup = await open();
    bank.enrollments = [enrollment('enr_1', 'Browser Bank', 1), enrollment('enr_2', 'Empty Bank', 0)];
    bank.handler!({ success: true, enrollment_id: 'enr_1', institution_name: 'Browser Bank' });
    await settle();
    expect(setup.step()).toBe(3);
    expect(bank.calls).toContain('backup false');
    expect(cache.calls).toEqual(['refreshAll']);
    expect(text()).toContain('2 banks linked');
    const cards = [...el().querySelectorAll('.enrollment-text')].map((card) =>
      [...card.children].map((line) => line.textContent!.trim()),
    );
    expect(cards).toEqual([
      ['Browser Bank', '1 account', 'Checking 0 (checking) \u00b7\u00b7\u00b7\u00b70000'],
      ['Empty Bank', '0 accounts'],
    ]);
    expect(text()).toContain('Credentials synced to cloud');
  });

  it('hides the synced banner after four seconds, and leaves no timer when closed during it', fakeAsync(() => {
    bank.status = { configured: true, appIdPreview: 'app_****' };
    fixture = createDialog();
    fixture.detectChanges();
    flushMicrotasks();
    const setup = fixture.componentInstance;
    bank.handler!({ success: true, enrollment_id: 'enr_1', institution_name: 'Browser Bank' });
    flushMicrotasks();
    expect(setup.vaultSyncDone()).toBeTrue();
    tick(SYNCED_BANNER_MS - 1);
    expect(setup.vaultSyncDone()).toBeTrue();
    tick(1);
    expect(setup.vaultSyncDone()).toBeFalse();

    bank.handler!({ success: true, enrollment_id: 'enr_1', institution_name: 'Browser Bank' });
    flushMicrotasks();
    expect(setup.vaultSyncDone()).toBeTrue();
    fixture.destroy();
    expect(bank.stopped).withContext('the listener is removed').toBeTrue();
    // fakeAsync fails the test if a timer is still pending here.
  }));

  it('removes a bank only after the user confirms, and goes back to step 2 without banks', async () => {
    bank.status = { configured: true, appIdPreview: 'app_****' };
    bank.enrollments = [enrollment('enr_1', 'Browser Bank')];
    const setup = await open();
    expect(setup.step()).toBe(3);
    expect(text()).toContain('1 bank linked');

    bank.answer = false;
    el().querySelector<HTMLButtonElement>('[aria-label="Remove Browser Bank"]')!.click();
    await settle();
    expect(bank.questions.length).toBe(1);
    expect(bank.questions[0]).toContain('Remove Browser Bank?');
    expect(bank.calls.filter((c) => c.startsWith('remove'))).toEqual([]);

    bank.removeFailure = 'Enrollment \u0027enr_1\u0027 not found';
    bank.answer = true;
    el().querySelector<HTMLButtonElement>('[aria-label="Remove Browser Bank"]')!.click();
    await settle();
    expect(setup.enrollments().length).withContext('a failed removal keeps the list').toBe(1);
    expect(setup.removingId()).toBeNull();

    bank.removeFailure = undefined;
    el().querySelector<HTMLButtonElement>('[aria-label="Remove Browser Bank"]')!.click();
    await settle();
    expect(bank.calls).toContain('remove enr_1');
    expect(setup.step()).toBe(2);
    expect(cache.calls).toEqual(['purge', 'refreshAll']);
  });

  it('clears the credentials after Yes and starts over at step 1', async () => {
    bank.status = { configured: true, appIdPreview: 'app_****' };
    const setup = await open('Chase');
    bank.answer = false;
    button('Remove credentials & start over')!.click();
    await settle();
    expect(bank.questions).toEqual([CLEAR_QUESTION]);
    expect(bank.calls).not.toContain('clear');

    bank.answer = true;
    button('Remove credentials & start over')!.click();
    await settle();
    expect(bank.calls).toContain('clear');
    expect(setup.step()).toBe(1);
    expect(setup.configured()).toBeFalse();
    expect(cache.calls).toEqual(['purge', 'refreshAll']);
  });

  it('closes from the close button and the backdrop, not from a click inside', async () => {
    await open();
    let closed = 0;
    fixture.componentInstance.closed.subscribe(() => closed++);
    el().querySelector<HTMLElement>('.box')!.click();
    expect(closed).toBe(0);
    el().querySelector<HTMLButtonElement>('[aria-label="Close"]')!.click();
    el().querySelector<HTMLElement>('.backdrop')!.click();
    expect(closed).toBe(2);
  });

  it('starts on step 1 with no message when the status check fails', async () => {
    bank.status = new Error('vault locked');
    const setup = await open('Chase');
    expect(setup.step()).toBe(1);
    expect(el().querySelector('.error')).toBeNull();
  });
});
