import { TestBed } from '@angular/core/testing';
import { Subject, filter, map } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { until } from '../testing/fake-host';
import { Admin } from './admin';
import { Submission } from './admin-data';

/** A bridge whose requests are answered from a table: a result, or an error text. */
class TableBridge {
  readonly answers: Record<string, { result?: unknown; error?: string }> = {};
  private readonly messages = new Subject<{ type: string; payload: unknown }>();
  private count = 0;

  sendRpc(cmd: string): string {
    const id = `rpc_${++this.count}`;
    const answer = this.answers[cmd] ?? { error: `Command ${cmd} not found` };
    queueMicrotask(() => this.messages.next({ type: 'rpc_response', payload: { id, ...answer } }));
    return id;
  }
  onPayload(type: string) {
    return this.messages.pipe(
      filter((m) => m.type === type),
      map((m) => m.payload),
    );
  }
}

const PENDING: Submission = {
  submission_id: 's1',
  skill_id: 'budget-bot',
  name: 'Budget Bot',
  version: '1.0.0',
  description: 'Sorts receipts',
  category: 'finance',
  price_cents: 0,
  scan_passed: true,
  status: 'pending',
};

describe('Admin console', () => {
  let bridge: TableBridge;
  let screen: Admin;

  beforeEach(() => {
    bridge = new TableBridge();
    TestBed.configureTestingModule({ providers: [{ provide: BridgeService, useValue: bridge }] });
    spyOn(console, 'error');
    screen = TestBed.createComponent(Admin).componentInstance;
  });

  it('leaves the key card in place for a blank key', () => {
    screen.adminKey.set('   ');
    screen.enterKey();
    expect(screen.adminKeySet()).toBeFalse();
  });

  it('ends loading with the refusal in the error bar and an empty queue', async () => {
    screen.adminKey.set('k');
    screen.enterKey();
    await until(() => !screen.listLoading());
    expect(screen.errorMsg()).toBe('Command admin_list_submissions not found');
    expect(screen.submissions()).toEqual([]);
  });

  it('keeps the detail open and claims nothing when a review is refused', async () => {
    bridge.answers['admin_list_submissions'] = { result: { submissions: [PENDING] } };
    screen.adminKey.set('k');
    screen.enterKey();
    await until(() => screen.submissions().length === 1);
    screen.open(PENDING);
    screen.review('approve');
    await until(() => !screen.reviewLoading());
    expect(screen.selectedSubmission()).toBe(PENDING);
    expect(screen.successMsg()).toBe('');
    expect(screen.errorMsg()).toBe('Command admin_review_submission not found');

    bridge.answers['admin_review_submission'] = { result: { ok: true, listing_id: 'l1' } };
    screen.review('approve');
    await until(() => screen.selectedSubmission() === null);
    expect(screen.successMsg()).toBe('Approved! Skill is now live.');
  });
});
