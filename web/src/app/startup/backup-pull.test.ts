import { fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';

import { BackupPullPorts, CloudBackupPull, PULL_INTERVAL_MS, PULL_SPACING_MS } from './backup-pull';

/** The vault-sync commands and the finance cache, recording what was called. */
class FakeVault implements BackupPullPorts {
  readonly calls: string[] = [];
  answer: () => Promise<{ pulled?: unknown }> = async () => ({ pulled: false });
  ensureKeyAnswer: () => Promise<unknown> = async () => ({ vault_key: 'wexo-vk-x' });

  ensureKey(): Promise<unknown> {
    this.calls.push('ensureKey');
    return this.ensureKeyAnswer();
  }
  async backfill(): Promise<unknown> {
    this.calls.push('backfill');
    return { pushed: false };
  }
  autoPull(): Promise<{ pulled?: unknown }> {
    this.calls.push('autoPull');
    return this.answer();
  }
  purgeAllCaches(): void {
    this.calls.push('purgeAllCaches');
  }
  refreshAll(): void {
    this.calls.push('refreshAll');
  }
  count(call: string): number {
    return this.calls.filter((c) => c === call).length;
  }
}

describe('CloudBackupPull', () => {
  let vault: FakeVault;
  let pull: CloudBackupPull;

  beforeEach(() => {
    vault = new FakeVault();
    pull = new CloudBackupPull(vault);
    spyOn(console, 'info');
    spyOn(console, 'warn');
  });

  afterEach(() => pull.stop());

  /** Runs one pull to its end and gives its outcome. */
  function pullNow(reason: string, options?: { force?: boolean; refresh?: boolean }): boolean {
    let outcome: boolean | undefined;
    void pull.pull(reason, options).then((o) => (outcome = o));
    flushMicrotasks();
    if (outcome === undefined) throw new Error('the pull did not settle');
    return outcome;
  }

  describe('spacing', () => {
    const cases: { name: string; wait: number; force: boolean; asks: boolean }[] = [
      { name: 'a second pull right after is skipped', wait: 0, force: false, asks: false },
      { name: 'one 30 s less 1 ms later is skipped', wait: PULL_SPACING_MS - 1, force: false, asks: false },
      { name: 'one 30 s later runs', wait: PULL_SPACING_MS, force: false, asks: true },
      { name: 'a forced one right after runs', wait: 0, force: true, asks: true },
    ];
    for (const c of cases) {
      it(c.name, fakeAsync(() => {
        expect(pullNow('first')).toBeFalse();
        expect(vault.count('autoPull')).toBe(1);
        tick(c.wait);
        vault.answer = async () => ({ pulled: true });
        expect(pullNow('second', { force: c.force })).withContext(c.name).toBe(c.asks);
        expect(vault.count('autoPull')).withContext(c.name).toBe(c.asks ? 2 : 1);
      }));
    }
  });

  it('a failed pull records no time, so the next one runs', fakeAsync(() => {
    vault.answer = () => Promise.reject('Command vault_sync_auto_pull not found');
    expect(pullNow('interval')).toBeFalse();
    expect(console.warn).toHaveBeenCalledWith('[VaultSync] cloud backup pull failed (interval):', 'Command vault_sync_auto_pull not found');
    vault.answer = async () => ({ pulled: false });
    pullNow('focus');
    expect(vault.count('autoPull')).toBe(2);
  }));

  it('runs one pull at a time, forced or not', fakeAsync(() => {
    let answer!: (value: { pulled: boolean }) => void;
    vault.answer = () => new Promise((resolve) => (answer = resolve));
    let first: boolean | undefined;
    void pull.pull('interval').then((o) => (first = o));
    expect(pullNow('focus')).toBeFalse();
    expect(pullNow('bootstrap', { force: true })).toBeFalse();
    expect(vault.count('autoPull')).toBe(1);

    answer({ pulled: true });
    flushMicrotasks();
    expect(first).toBeTrue();
    // The flag is clear again once the answer is in.
    vault.answer = async () => ({ pulled: false });
    pullNow('forced', { force: true });
    expect(vault.count('autoPull')).toBe(2);
  }));

  describe('what a pull does with its answer', () => {
    const cases: { name: string; answer: unknown; refresh?: boolean; pulled: boolean; calls: string[] }[] = [
      { name: 'pulled: purge and reload', answer: { pulled: true }, pulled: true, calls: ['autoPull', 'purgeAllCaches', 'refreshAll'] },
      { name: 'pulled without refresh: nothing reloaded', answer: { pulled: true }, refresh: false, pulled: true, calls: ['autoPull'] },
      { name: 'not pulled', answer: { pulled: false }, pulled: false, calls: ['autoPull'] },
      { name: 'a truthy non-boolean is not pulled', answer: { pulled: 'yes' }, pulled: false, calls: ['autoPull'] },
      { name: 'no answer object', answer: null, pulled: false, calls: ['autoPull'] },
    ];
    for (const c of cases) {
      it(c.name, fakeAsync(() => {
        vault.answer = async () => c.answer as { pulled?: unknown };
        expect(pullNow('visibility', { refresh: c.refresh })).withContext(c.name).toBe(c.pulled);
        expect(vault.calls).withContext(c.name).toEqual(c.calls);
        if (c.pulled) expect(console.info).toHaveBeenCalledWith(jasmine.stringContaining('(visibility)'));
      }));
    }
  });

  describe('bootstrap', () => {
    it('ensures the key, backfills, then pulls forced without reloading', fakeAsync(() => {
      pullNow('recent'); // a pull just now: the bootstrap's is forced all the same
      vault.calls.length = 0;
      vault.answer = async () => ({ pulled: true });
      let pulled: boolean | undefined;
      void pull.bootstrap().then((p) => (pulled = p));
      flushMicrotasks();
      expect(pulled).toBeTrue();
      expect(vault.calls).toEqual(['ensureKey', 'backfill', 'autoPull', 'purgeAllCaches']);
    }));

    it('counts a failure as not pulled and goes no further', fakeAsync(() => {
      vault.ensureKeyAnswer = () => Promise.reject('Command vault_ensure_key not found');
      let pulled: boolean | undefined;
      void pull.bootstrap().then((p) => (pulled = p));
      flushMicrotasks();
      expect(pulled).toBeFalse();
      expect(vault.calls).toEqual(['ensureKey']);
      expect(console.warn).toHaveBeenCalledWith('[VaultSync] cloud backup bootstrap failed:', 'Command vault_ensure_key not found');
    }));
  });

  describe('triggers', () => {
    const cases: { name: string; fire: () => void; reason: string }[] = [
      { name: 'the window gains focus', fire: () => window.dispatchEvent(new Event('focus')), reason: 'focus' },
      { name: 'the page becomes visible', fire: () => document.dispatchEvent(new Event('visibilitychange')), reason: 'visibility' },
      { name: 'five minutes pass', fire: () => tick(PULL_INTERVAL_MS), reason: 'interval' },
    ];
    for (const c of cases) {
      it(`pulls when ${c.name}`, fakeAsync(() => {
        const reasons: string[] = [];
        spyOn(pull, 'pull').and.callFake(async (reason: string) => (reasons.push(reason), false));
        pull.startPeriodic();
        c.fire();
        expect(reasons).withContext(c.name).toEqual([c.reason]);
        pull.stop();
        c.fire();
        tick(PULL_INTERVAL_MS);
        expect(reasons).withContext(`${c.name}, after stop`).toEqual([c.reason]);
      }));
    }

    it('does not pull when the page becomes hidden', fakeAsync(() => {
      spyOnProperty(document, 'visibilityState', 'get').and.returnValue('hidden');
      pull.startPeriodic();
      document.dispatchEvent(new Event('visibilitychange'));
      flushMicrotasks();
      expect(vault.count('autoPull')).toBe(0);
    }));

    it('the triggers share the 30 s spacing', fakeAsync(() => {
      pull.startPeriodic();
      window.dispatchEvent(new Event('focus'));
      flushMicrotasks();
      document.dispatchEvent(new Event('visibilitychange'));
      flushMicrotasks();
      expect(vault.count('autoPull')).toBe(1);
      tick(PULL_INTERVAL_MS);
      expect(vault.count('autoPull')).toBe(2);
    }));

    it('starting twice adds no second set of triggers', fakeAsync(() => {
      pull.startPeriodic();
      pull.startPeriodic();
      tick(PULL_INTERVAL_MS);
      flushMicrotasks();
      expect(vault.count('autoPull')).toBe(1);
    }));
  });
});
