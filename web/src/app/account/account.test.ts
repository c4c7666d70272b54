import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { Subject, filter, map } from 'rxjs';

import { AuthService } from '../core/auth/auth.service';
import { BridgeMessage } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { Account } from './account';

describe('app-wexo-account', () => {
  let fixture: ComponentFixture<Account>;
  let root: HTMLElement;
  let messages: Subject<BridgeMessage>;
  let sent: { id: string; cmd: string; args: unknown }[];

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const button = (label: RegExp) =>
    [...root.querySelectorAll('button')].find((b) => label.test(text(b))) as HTMLButtonElement | undefined;
  const answer = (cmd: string, result: unknown) => {
    const request = sent.find((s) => s.cmd === cmd);
    messages.next({ type: 'rpc_response', payload: { id: request!.id, result } });
    fixture.detectChanges();
  };

  function open(account: Record<string, unknown>): void {
    messages = new Subject<BridgeMessage>();
    sent = [];
    let id = 0;
    const bridge = {
      onPayload: (type: string) =>
        messages.pipe(
          filter((m) => m.type === type),
          map((m) => m.payload),
        ),
      sendRpc: (cmd: string, args: unknown) => {
        const request = { id: `rpc_${++id}`, cmd, args };
        sent.push(request);
        return request.id;
      },
    };
    const desktop = {
      invoke: () => Promise.reject('refused'),
      openExternal: () => Promise.resolve(null),
      onWexoProtocol: () => Promise.resolve(),
    };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BridgeService, useValue: bridge },
        { provide: DesktopService, useValue: desktop },
        { provide: AuthService, useValue: { account: signal(account), authenticated: signal(true), logout: () => undefined } },
      ],
    });
    fixture = TestBed.createComponent(Account);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
  }

  it('shows the account by its name, else its e-mail, and sends no payout request for a non-developer', () => {
    open({ email: 'grace@example.com' });
    expect(text(root.querySelector('.who-name'))).toBe('grace@example.com');
    expect(text(root.querySelector('.initial'))).toBe('G');
    expect(sent).toEqual([]);
    expect(root.querySelector('.payout-tiles')).toBeNull();
    TestBed.resetTestingModule();
    open({ email: 'grace@example.com', name: 'Grace Hopper' });
    expect(text(root.querySelector('.who-name'))).toBe('Grace Hopper');
  });

  it('reads only the answers to its own requests, and withdraws the whole available balance from $50', () => {
    open({ email: 'dev@example.com', is_developer: true });
    expect(sent.map((s) => s.cmd)).toEqual(['connect_balance', 'payout_history', 'connect_status']);

    // Another screen's answer with balance fields changes nothing here.
    messages.next({ type: 'rpc_response', payload: { id: 'rpc_99', result: { held_cents: 1, available_cents: 999_999, paid_out_cents: 0, stripe_connect_status: 'active' } } });
    fixture.detectChanges();
    expect(button(/^Withdraw/)).toBeUndefined();

    answer('connect_balance', { held_cents: 100, available_cents: 4_999, paid_out_cents: 0, stripe_connect_status: 'active' });
    expect(button(/^Withdraw/)?.disabled).toBeTrue();
    expect(text(root.querySelector('.connect-line'))).toBe('Connected — payouts enabled');

    TestBed.resetTestingModule();
    open({ email: 'dev@example.com', is_developer: true });
    answer('connect_balance', { held_cents: 0, available_cents: 5_000, paid_out_cents: 0, stripe_connect_status: 'active' });
    const withdraw = button(/^Withdraw/)!;
    expect(withdraw.disabled).toBeFalse();
    withdraw.click();
    expect(sent.at(-1)).toEqual(jasmine.objectContaining({ cmd: 'connect_withdraw', args: { amount_cents: 5_000 } }));
  });

  it('offers onboarding for a restricted account', () => {
    open({ email: 'dev@example.com', is_developer: true });
    answer('connect_balance', { held_cents: 0, available_cents: 0, paid_out_cents: 0, stripe_connect_status: 'restricted' });
    expect(text(root.querySelector('.connect-line'))).toBe('Action required — complete onboarding');
    expect(text(root.querySelector('.connect-row .tag'))).toBe('Restricted');
    expect(button(/^Set Up Payouts$/)).toBeDefined();
    expect(button(/^Withdraw/)).toBeUndefined();
  });
});
