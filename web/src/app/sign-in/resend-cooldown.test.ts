import { RESEND_COOLDOWN_SECONDS, RESEND_FLASH_MS, ResendCooldown } from './resend-cooldown';

describe('ResendCooldown', () => {
  let cooldown: ResendCooldown;

  beforeEach(() => {
    jasmine.clock().install();
    cooldown = new ResendCooldown();
  });

  afterEach(() => {
    cooldown.dispose();
    jasmine.clock().uninstall();
  });

  /** Lets the promise callbacks of `resend` run. */
  const settle = () => new Promise<void>((resolve) => queueMicrotask(resolve)).then(() => Promise.resolve());

  it('counts down from 60 once a second and stops at 0', () => {
    expect(cooldown.resendIn()).toBe(0);
    cooldown.start();
    expect(cooldown.resendIn()).toBe(RESEND_COOLDOWN_SECONDS);
    jasmine.clock().tick(999);
    expect(cooldown.resendIn()).toBe(60);
    jasmine.clock().tick(1);
    expect(cooldown.resendIn()).toBe(59);
    jasmine.clock().tick(58_000);
    expect(cooldown.resendIn()).toBe(1);
    jasmine.clock().tick(1_000);
    expect(cooldown.resendIn()).toBe(0);
    jasmine.clock().tick(5_000);
    expect(cooldown.resendIn()).toBe(0);
  });

  it('sends nothing while the countdown runs', async () => {
    const sent: string[] = [];
    cooldown.start();
    jasmine.clock().tick(59_000);
    await cooldown.resend(async () => void sent.push('early'));
    expect(sent).toEqual([]);
    jasmine.clock().tick(1_000);
    await cooldown.resend(async () => void sent.push('on time'));
    expect(sent).toEqual(['on time']);
  });

  it('after a sent code shows the note for 2.5 seconds and restarts the countdown', async () => {
    await cooldown.resend(() => Promise.resolve());
    await settle();
    expect(cooldown.resendFlash()).toBeTrue();
    expect(cooldown.resendIn()).toBe(60);
    jasmine.clock().tick(RESEND_FLASH_MS - 1);
    expect(cooldown.resendFlash()).toBeTrue();
    jasmine.clock().tick(1);
    expect(cooldown.resendFlash()).toBeFalse();
    expect(cooldown.resendIn()).toBe(58);
  });

  it('after a failed send leaves the countdown at 0 and shows no note', async () => {
    await cooldown.resend(() => Promise.reject('invalid_purpose: no'));
    expect(cooldown.resendIn()).toBe(0);
    expect(cooldown.resendFlash()).toBeFalse();
  });

  it('stops where it stands, and a restart begins at 60 again', () => {
    cooldown.start();
    jasmine.clock().tick(10_000);
    cooldown.stop();
    jasmine.clock().tick(10_000);
    expect(cooldown.resendIn()).toBe(50);
    cooldown.start();
    expect(cooldown.resendIn()).toBe(60);
    cooldown.dispose();
    jasmine.clock().tick(10_000);
    expect(cooldown.resendIn()).toBe(60);
  });
});
