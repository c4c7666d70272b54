import { TestBed } from '@angular/core/testing';

import { DesktopService } from '../native/desktop.service';
import { TransactionService } from './transaction.service';

interface Sent {
  cmd: string;
  args: Record<string, unknown>;
  /** The promise this invoke returned. */
  reply: Promise<unknown>;
}

interface Case {
  method: string;
  call: (service: TransactionService) => Promise<unknown>;
  command: string;
  args: Record<string, unknown>;
}

const mapping = { date_col: 0, amount_col: 3, description_col: 1 };
const lines = [
  { amount: -10, category: 'Food' },
  { amount: -20, category: 'Fun', memo: 'movie' },
];
const apply = { tx_ids: ['t1', 't2'], operations: { category: 'Travel', tags_add: ['g1'] } };
const account = { name: 'House', account_kind: 'asset_property', current_value: 350000 };
const rules = [
  {
    rule_id: 'r1',
    rule_type: 'bill_due' as const,
    enabled: true,
    threshold_amount: 0,
    days_before_due: 3,
    quiet_hours: { start: '22:00', end: '07:00' },
    channel: 'desktop',
  },
];
const filter = { date_from: '2025-03-01', date_to: '2025-03-31', min_amount: -50 };

/** Every method, with the command and the arguments it must send. */
const CASES: Case[] = [
  {
    method: 'importPreview',
    call: (s) => s.importPreview('/home/u/bank.csv', 'csv_generic'),
    command: 'transactions_import_preview',
    args: { file_path: '/home/u/bank.csv', source_type: 'csv_generic' },
  },
  {
    method: 'importMap',
    call: (s) => s.importMap('job-1', mapping),
    command: 'transactions_import_map',
    args: { job_id: 'job-1', mapping_json: mapping },
  },
  {
    method: 'importValidate',
    call: (s) => s.importValidate('job-1'),
    command: 'transactions_import_validate',
    args: { job_id: 'job-1' },
  },
  {
    method: 'importCommit (options)',
    call: (s) => s.importCommit('job-1', { account_id: 'acc-9', skip_duplicates: false }),
    command: 'transactions_import_commit',
    args: { job_id: 'job-1', options_json: { account_id: 'acc-9', skip_duplicates: false } },
  },
  {
    method: 'importCommit (no options)',
    call: (s) => s.importCommit('job-1'),
    command: 'transactions_import_commit',
    args: { job_id: 'job-1', options_json: {} },
  },
  {
    method: 'exportCsv (scope)',
    call: (s) => s.exportCsv({ export_type: 'monthly_summary', date_from: '2025-01-01' }),
    command: 'transactions_export_csv',
    args: { scope_json: { export_type: 'monthly_summary', date_from: '2025-01-01' } },
  },
  {
    method: 'exportCsv (no scope)',
    call: (s) => s.exportCsv(),
    command: 'transactions_export_csv',
    args: { scope_json: {} },
  },
  {
    method: 'splitSet',
    call: (s) => s.splitSet('tx-1', lines),
    command: 'transaction_split_set',
    args: { tx_id: 'tx-1', split_lines_json: lines },
  },
  { method: 'splitClear', call: (s) => s.splitClear('tx-1'), command: 'transaction_split_clear', args: { tx_id: 'tx-1' } },
  {
    method: 'tagsAdd',
    call: (s) => s.tagsAdd(['tx-1'], ['g1', 'g2']),
    command: 'transaction_tags_add',
    args: { tx_ids_json: ['tx-1'], tag_ids_json: ['g1', 'g2'] },
  },
  {
    method: 'tagsRemove',
    call: (s) => s.tagsRemove(['tx-1', 'tx-2'], ['g1']),
    command: 'transaction_tags_remove',
    args: { tx_ids_json: ['tx-1', 'tx-2'], tag_ids_json: ['g1'] },
  },
  {
    method: 'noteSet',
    call: (s) => s.noteSet('tx-1', 'Dinner, with "Sam"'),
    command: 'transaction_note_set',
    args: { tx_id: 'tx-1', note: 'Dinner, with "Sam"' },
  },
  {
    method: 'editStateGet',
    call: (s) => s.editStateGet('tx-1'),
    command: 'transaction_edit_state_get',
    args: { tx_id: 'tx-1' },
  },
  { method: 'bulkEdit', call: (s) => s.bulkEdit(apply), command: 'transaction_bulk_edit', args: { apply_json: apply } },
  { method: 'tagsList', call: (s) => s.tagsList(), command: 'tags_list', args: {} },
  {
    method: 'tagsCreate',
    call: (s) => s.tagsCreate('Trip', '#f10065'),
    command: 'tags_create',
    args: { name: 'Trip', color: '#f10065' },
  },
  { method: 'manualAccountsList', call: (s) => s.manualAccountsList(), command: 'manual_accounts_list', args: {} },
  {
    method: 'manualAccountsUpsert',
    call: (s) => s.manualAccountsUpsert(account),
    command: 'manual_accounts_upsert',
    args: { account_json: account },
  },
  {
    method: 'manualAccountsDelete',
    call: (s) => s.manualAccountsDelete('m-1'),
    command: 'manual_accounts_delete',
    args: { account_id: 'm-1' },
  },
  {
    method: 'manualAccountsHistoryAdd',
    call: (s) => s.manualAccountsHistoryAdd('m-1', 1234.5, '2025-03-05'),
    command: 'manual_accounts_history_add',
    args: { account_id: 'm-1', value: 1234.5, effective_date: '2025-03-05' },
  },
  { method: 'budgetMonthGet', call: (s) => s.budgetMonthGet('2025-03'), command: 'budget_month_get', args: { month: '2025-03' } },
  {
    method: 'billsCalendarGet',
    call: (s) => s.billsCalendarGet('2025-03-01', '2025-03-31'),
    command: 'bills_calendar_get',
    args: { range_start: '2025-03-01', range_end: '2025-03-31' },
  },
  { method: 'notificationRulesGet', call: (s) => s.notificationRulesGet(), command: 'notification_rules_get', args: {} },
  {
    method: 'notificationRulesSet',
    call: (s) => s.notificationRulesSet(rules),
    command: 'notification_rules_set',
    args: { rules_json: rules },
  },
  {
    method: 'notificationsTest',
    call: (s) => s.notificationsTest('large_txn'),
    command: 'notifications_test',
    args: { rule_type: 'large_txn' },
  },
  { method: 'householdWorkspaceList', call: (s) => s.householdWorkspaceList(), command: 'household_workspace_list', args: {} },
  {
    method: 'householdWorkspaceCreate',
    call: (s) => s.householdWorkspaceCreate('Home'),
    command: 'household_workspace_create',
    args: { name: 'Home' },
  },
  {
    method: 'householdWorkspaceUpdate',
    call: (s) => s.householdWorkspaceUpdate('w-1', 'Cabin'),
    command: 'household_workspace_update',
    args: { workspace_id: 'w-1', name: 'Cabin' },
  },
  {
    method: 'householdWorkspaceDelete',
    call: (s) => s.householdWorkspaceDelete('w-1'),
    command: 'household_workspace_delete',
    args: { workspace_id: 'w-1' },
  },
  {
    method: 'householdMemberList',
    call: (s) => s.householdMemberList('w-1'),
    command: 'household_member_list',
    args: { workspace_id: 'w-1' },
  },
  {
    method: 'householdMemberInvite',
    call: (s) => s.householdMemberInvite('w-1', 'sam@example.com', 'Sam', 'member'),
    command: 'household_member_invite',
    args: { workspace_id: 'w-1', user_id: 'sam@example.com', display_name: 'Sam', role: 'member' },
  },
  {
    method: 'householdMemberUpdate',
    call: (s) => s.householdMemberUpdate('mem-1', { role: 'viewer', status: 'active' }),
    command: 'household_member_update',
    args: { member_id: 'mem-1', patch_json: { role: 'viewer', status: 'active' } },
  },
  {
    method: 'householdMemberRemove',
    call: (s) => s.householdMemberRemove('mem-1'),
    command: 'household_member_remove',
    args: { member_id: 'mem-1' },
  },
  { method: 'householdSyncPush', call: (s) => s.householdSyncPush(), command: 'household_sync_push', args: {} },
  { method: 'householdSyncPull', call: (s) => s.householdSyncPull(), command: 'household_sync_pull', args: {} },
  {
    method: 'transactionQueryAdvanced',
    call: (s) => s.transactionQueryAdvanced(filter),
    command: 'transaction_query_advanced',
    args: { filter_json: filter },
  },
];

describe('TransactionService', () => {
  let sent: Sent[];
  /** What the fake native side answers for the next call. */
  let answer: (cmd: string) => Promise<unknown>;
  let service: TransactionService;

  beforeEach(() => {
    sent = [];
    answer = (cmd) => Promise.resolve({ answered: cmd });
    const desktop = {
      invoke: (cmd: string, args: Record<string, unknown>) => {
        const reply = answer(cmd);
        sent.push({ cmd, args, reply });
        return reply;
      },
    };
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: desktop }] });
    service = TestBed.inject(TransactionService);
  });

  for (const c of CASES) {
    it(`${c.method} sends ${c.command} once and hands back its promise`, async () => {
      const reply = c.call(service);
      expect(sent.length).withContext(c.method).toBe(1);
      expect(sent[0].cmd).withContext(c.method).toBe(c.command);
      // Lists and objects travel as JSON values: a JSON text would not equal them.
      expect(sent[0].args).withContext(c.method).toEqual(c.args);
      expect(reply).withContext(c.method).toBe(sent[0].reply);
      expect(await reply).withContext(c.method).toEqual({ answered: c.command });
    });
  }

  it('covers every method of the service', () => {
    const methods = Object.getOwnPropertyNames(TransactionService.prototype).filter((name) => name !== 'constructor');
    const tested = new Set(CASES.map((c) => c.method.split(' ')[0]));
    expect(methods.filter((name) => !tested.has(name))).toEqual([]);
  });

  const refusals = [
    { name: 'a native error text', text: 'Split total (10.00) does not match parent amount (30.00)' },
    { name: 'the sign-in refusal of a sync', text: 'Not logged in \u2014 please sign in first.' },
  ];
  for (const r of refusals) {
    it(`rejects with the native side's text: ${r.name}`, async () => {
      answer = () => Promise.reject(r.text);
      const call: Promise<unknown> = r.text.startsWith('Not logged in')
        ? service.householdSyncPush()
        : service.splitSet('tx-1', [{ amount: 10 }]);
      await expectAsync(call).withContext(r.name).toBeRejectedWith(r.text);
      expect(sent.length).withContext(r.name).toBe(1);
    });
  }
});
