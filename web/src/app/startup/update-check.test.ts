import { UpdateInfo } from '../core/native/commands';
import { installAvailableUpdate, updateCheckRuns } from './update-check';

describe('updateCheckRuns', () => {
  const cases: { name: string; isDesktop: boolean; hostname: string; runs: boolean }[] = [
    { name: "the shell's own page at 127.0.0.1", isDesktop: true, hostname: '127.0.0.1', runs: false },
    { name: 'inside the shell under another host name', isDesktop: true, hostname: 'wexo.example', runs: true },
    { name: 'outside the shell', isDesktop: false, hostname: 'wexo.example', runs: false },
    { name: 'outside the shell at 127.0.0.1', isDesktop: false, hostname: '127.0.0.1', runs: false },
  ];
  for (const c of cases) {
    it(c.name, () => expect(updateCheckRuns(c.isDesktop, c.hostname)).withContext(c.name).toBe(c.runs));
  }
});

describe('installAvailableUpdate', () => {
  beforeEach(() => {
    spyOn(console, 'info');
    spyOn(console, 'error');
  });

  it('downloads and installs the update that the check found', async () => {
    const update: UpdateInfo = { rid: 1, version: '1.4.0', current_version: '1.3.0', date: '2026-12-01', body: 'notes' };
    const installed: UpdateInfo[] = [];
    const outcome = await installAvailableUpdate({
      check: async () => update,
      downloadAndInstall: async (u) => void installed.push(u),
    });
    expect(outcome).toBeTrue();
    expect(installed).toEqual([update]);
    expect(console.info).toHaveBeenCalledWith('[Updater] Update available: 1.4.0');
  });

  it('does nothing without an update', async () => {
    const download = jasmine.createSpy('downloadAndInstall');
    expect(await installAvailableUpdate({ check: async () => null, downloadAndInstall: download })).toBeFalse();
    expect(download).not.toHaveBeenCalled();
    expect(console.error).not.toHaveBeenCalled();
  });

  const failures = [
    { name: 'the check fails', check: () => Promise.reject('no endpoint'), install: async () => null, error: 'no endpoint' },
    {
      name: 'the install fails',
      check: async () => ({ rid: 2, version: '2.0.0', current_version: '1.3.0', date: null, body: '' }),
      install: () => Promise.reject('signature does not verify'),
      error: 'signature does not verify',
    },
  ];
  for (const c of failures) {
    it(`reports only to the console when ${c.name}`, async () => {
      expect(await installAvailableUpdate({ check: c.check, downloadAndInstall: c.install })).toBeFalse();
      expect(console.error).toHaveBeenCalledWith('[Updater] Update check failed:', c.error);
    });
  }
});
