import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { ActivatedRoute, provideRouter } from '@angular/router';
import { Subject, filter } from 'rxjs';

import { AuthService } from '../core/auth/auth.service';
import { BridgeMessage } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { Marketplace, ONBOARDING_UNAVAILABLE } from './marketplace';

describe('app-wexo-marketplace', () => {
  let fixture: ComponentFixture<Marketplace>;
  let screen: Marketplace;
  let messages: Subject<BridgeMessage>;
  let sent: { id: string; cmd: string }[];
  let opened: string[];

  function open(section: string, answers: Record<string, () => Promise<unknown>> = {}): void {
    messages = new Subject<BridgeMessage>();
    sent = [];
    opened = [];
    let id = 0;
    const bridge = {
      on: (type: string) => messages.pipe(filter((m) => m.type === type)),
      sendRpc: (cmd: string) => {
        const request = { id: `rpc_${++id}`, cmd };
        sent.push(request);
        return request.id;
      },
    };
    const desktop = {
      invoke: (cmd: string) => (answers[cmd] ?? (() => Promise.reject(`Command ${cmd} not found`)))(),
      openExternal: (url: string) => {
        opened.push(url);
        return Promise.resolve(null);
      },
    };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BridgeService, useValue: bridge },
        { provide: DesktopService, useValue: desktop },
        { provide: ActivatedRoute, useValue: { snapshot: { data: { section } } } },
        { provide: AuthService, useValue: { account: signal({ email: 'dev@example.com' }), authenticated: signal(true) } },
      ],
    });
    fixture = TestBed.createComponent(Marketplace);
    screen = fixture.componentInstance;
    fixture.detectChanges();
  }

  const reply = (id: string, error: string) => messages.next({ type: 'rpc_response', payload: { id, error } });

  afterEach(() => TestBed.resetTestingModule());

  it('shows the errors of its own calls only: a list that did not load in its place, an action as the error', () => {
    open('request-skill');
    const bounties = sent.find((s) => s.cmd === 'bounty_list')!;
    expect(screen.bountiesLoading()).toBeTrue();

    // Another screen's failed call never shows here.
    reply('rpc_999', 'HTTP 500 Internal Server Error');
    expect(screen.errorMsg()).toBe('');

    reply(bounties.id, 'Command bounty_list not found');
    expect(screen.bountiesLoading()).toBeFalse();
    expect(screen.errorMsg()).toBe('');
    expect(screen.loadFailure('bounties')).toBe('Not available in this version of Wexo.');

    screen.requestTitle.set('T');
    screen.requestDesc.set('D');
    screen.requestBudget.set(5);
    screen.postRequest();
    const fund = sent.find((s) => s.cmd === 'bounty_fund')!;
    expect(screen.requestPosting()).toBeTrue();
    reply(fund.id, 'HTTP 503');
    expect(screen.errorMsg()).toBe('Posting the request failed: Marketplace is temporarily unavailable. Please try again later.');
    expect(screen.requestPosting()).toBeFalse();
    // A reply is taken once: the same id again changes nothing.
    screen.errorMsg.set('');
    reply(fund.id, 'HTTP 503');
    expect(screen.errorMsg()).toBe('');

    // An action that no native command answers says so rather than passing for done.
    screen.postRequest();
    reply(sent.filter((s) => s.cmd === 'bounty_fund')[1].id, 'Command bounty_fund not found');
    expect(screen.errorMsg()).toBe('Posting the request failed: Not available in this version of Wexo.');
    expect(screen.requestPosting()).toBeFalse();
  });

  it('opens the onboarding page only on the payment service or the cloud over https', async () => {
    const cases: [string, boolean][] = [
      ['https://connect.stripe.com/setup/s/abc', true],
      ['https://api.wexo.app/developer/onboarding', true],
      ['http://connect.stripe.com/setup/s/abc', false],
      ['https://phish.example/connect.stripe.com', false],
    ];
    for (const [url, allowed] of cases) {
      open('earnings', { connect_balance: () => Promise.reject('no balance'), connect_onboard: () => Promise.resolve({ url }) });
      await screen.connectStripe();
      expect(opened).withContext(url).toEqual(allowed ? [url] : []);
      expect(screen.stripeError()).withContext(url).toBe(allowed ? '' : ONBOARDING_UNAVAILABLE);
      TestBed.resetTestingModule();
    }
  });
});
