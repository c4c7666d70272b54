import { ComponentFixture, TestBed } from '@angular/core/testing';

import { TransactionService } from '../core/finance/transaction.service';
import { HouseholdMember, HouseholdWorkspace } from '../core/native/commands';
import { ToastService } from '../shared/toast/toast.service';
import { Household } from './household';
import { deleteQuestion, isEmailAddress, memberInitials, syncErrorText } from './household-members';

function workspace(workspace_id: string, name: string): HouseholdWorkspace {
  return { workspace_id, name, owner_user_id: 'grace@example.com', created_at: '2026-12-14 18:30:00' };
}

function member(id: string, display_name: string, role: string, status: string): HouseholdMember {
  return { id, workspace_id: 'w1', user_id: `${id}@example.com`, display_name, role, status, invited_at: '2026-12-14 18:30:00', accepted_at: null };
}

const OWNER = member('m1', 'Owner', 'admin', 'active');
const ALAN = member('m2', 'Alan', 'member', 'pending');

describe('household helpers', () => {
  it('accepts an address with one "@" and a dot after it, and nothing blank', () => {
    const cases: [string, boolean][] = [
      ['ada@example.com', true],
      ['a.b+c@mail.example.org', true],
      ['ada lovelace@example.com', false],
      ['ada@example', false],
      ['ada@@example.com', false],
      ['@example.com', false],
      ['ada@.com', false],
      ['ada@x.y', true],
      ['ada@example.', false],
      ['ada', false],
    ];
    for (const [address, ok] of cases) expect(isEmailAddress(address)).withContext(address).toBe(ok);
  });

  it('puts two upper-case letters in the circle, one for a one-letter name and "??" for none', () => {
    const cases: [string | null, string][] = [
      ['grace hopper', 'GR'],
      ['j', 'J'],
      ['', '??'],
      [null, '??'],
    ];
    for (const [name, circle] of cases) expect(memberInitials(name)).withContext(String(name)).toBe(circle);
  });

  it('asks before a deletion with the name, and names a signed-out sync failure', () => {
    expect(deleteQuestion('Hopper Family')).toBe('Delete "Hopper Family"?\n\nAll members will lose access. This cannot be undone.');
    expect(deleteQuestion('')).toBe('Delete this workspace?\n\nAll members will lose access. This cannot be undone.');
    expect(syncErrorText('Not logged in — please sign in first.')).toBe('Sign in to your Wexo cloud account to sync household data.');
    expect(syncErrorText('HTTP 500')).toBe('Sync failed: HTTP 500');
  });
});

describe('app-household', () => {
  let service: jasmine.SpyObj<TransactionService>;
  let toasts: jasmine.SpyObj<ToastService>;
  let fixture: ComponentFixture<Household>;
  let root: HTMLElement;
  let listed: HouseholdWorkspace[];
  let members: HouseholdMember[];
  let confirm: jasmine.Spy;

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const all = (selector: string, within: ParentNode = root) => [...within.querySelectorAll(selector)];
  const button = (label: string, within: ParentNode = root) =>
    all('button', within).find((b) => text(b) === label) as HTMLButtonElement | undefined;
  const card = (name: string) => all('.workspace-card').find((c) => text(c.querySelector('.workspace-name')) === name)!;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 4; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  function type(selector: string, value: string, within: ParentNode = root): void {
    const input = within.querySelector<HTMLInputElement>(selector)!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  async function create(): Promise<void> {
    fixture = TestBed.createComponent(Household);
    root = fixture.nativeElement as HTMLElement;
    await settle();
  }

  async function openMembers(name: string): Promise<Element> {
    button('Members', card(name))!.click();
    await settle();
    return card(name);
  }

  beforeEach(() => {
    listed = [workspace('w1', 'Hopper Family'), workspace('w2', 'Flat Share')];
    members = [OWNER, ALAN];
    service = jasmine.createSpyObj<TransactionService>('TransactionService', [
      'householdWorkspaceList',
      'householdWorkspaceCreate',
      'householdWorkspaceDelete',
      'householdMemberList',
      'householdMemberInvite',
      'householdMemberRemove',
      'householdSyncPush',
      'householdSyncPull',
    ]);
    service.householdWorkspaceList.and.callFake(() => Promise.resolve({ ok: true as const, workspaces: listed }));
    service.householdWorkspaceCreate.and.resolveTo({ ok: true, workspace_id: 'w3' });
    service.householdWorkspaceDelete.and.resolveTo({ ok: true });
    service.householdMemberList.and.callFake(() => Promise.resolve({ ok: true as const, members }));
    service.householdMemberInvite.and.resolveTo({ ok: true, member_id: 'm3' });
    service.householdMemberRemove.and.resolveTo({ ok: true });
    service.householdSyncPush.and.resolveTo({ ok: true, workspace_count: 2 });
    service.householdSyncPull.and.resolveTo({ ok: true, merged_workspaces: 2 });
    toasts = jasmine.createSpyObj<ToastService>('ToastService', ['success', 'error', 'warning']);
    confirm = spyOn(window, 'confirm').and.returnValue(true);
    TestBed.configureTestingModule({
      providers: [
        { provide: TransactionService, useValue: service },
        { provide: ToastService, useValue: toasts },
      ],
    });
  });

  afterEach(() => fixture?.destroy());

  it('shows the loader while the list is read, then one card per workspace', async () => {
    let answer!: (value: { ok: true; workspaces: HouseholdWorkspace[] }) => void;
    service.householdWorkspaceList.and.returnValue(new Promise((resolve) => (answer = resolve)));
    fixture = TestBed.createComponent(Household);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
    expect(text(root.querySelector('wexo-loader'))).toContain('Loading your household');
    answer({ ok: true, workspaces: listed });
    await settle();
    expect(root.querySelector('wexo-loader')).toBeNull();
    expect(text(root.querySelector('h1'))).toBe('Household Sharing');
    expect(text(root.querySelector('.screen-head .lead'))).toBe('Share budgets, accounts, and insights with your household members.');
    expect(all('.workspace-name').map(text)).toEqual(['Hopper Family', 'Flat Share']);
    expect(text(card('Hopper Family').querySelector('.workspace-names .muted'))).toBe('Created 2026-12-14 18:30:00');
  });

  it('offers the first workspace when there is none, or when the list cannot be read', async () => {
    spyOn(console, 'error');
    service.householdWorkspaceList.and.rejectWith('database is locked');
    await create();
    expect(console.error).toHaveBeenCalledWith('[Household] Load failed:', 'database is locked');
    expect(toasts.error).not.toHaveBeenCalled();
    expect(all('.state-card h2, .state-card p').map(text)).toEqual(['Create Household Workspace', 'Combine finances with a partner or family']);
    expect(button('Sync')).toBeUndefined();
    button('New Workspace')!.click();
    fixture.detectChanges();
    expect(root.querySelector('.state-card')).toBeNull();
    expect(text(root.querySelector('.create-form h2'))).toBe('Create Household Workspace');
    expect(root.querySelector<HTMLInputElement>('#workspace-name')!.placeholder).toBe('e.g. Johnson Family');
    // "New Workspace" hides while the form is open.
    expect(button('New Workspace')).toBeUndefined();
  });

  it('creates a workspace with the trimmed name, ignores a blank one, and cancels', async () => {
    await create();
    button('New Workspace')!.click();
    fixture.detectChanges();
    type('#workspace-name', '   ');
    button('Create')!.click();
    await settle();
    expect(service.householdWorkspaceCreate).not.toHaveBeenCalled();

    type('#workspace-name', '  Lovelace Home  ');
    listed = [workspace('w3', 'Lovelace Home'), ...listed];
    button('Create')!.click();
    await settle();
    expect(service.householdWorkspaceCreate).toHaveBeenCalledOnceWith('Lovelace Home');
    expect(toasts.success).toHaveBeenCalledWith('Workspace created');
    expect(root.querySelector('.create-form')).toBeNull();
    expect(all('.workspace-name').map(text)).toEqual(['Lovelace Home', 'Hopper Family', 'Flat Share']);

    button('New Workspace')!.click();
    fixture.detectChanges();
    expect(root.querySelector<HTMLInputElement>('#workspace-name')!.value).toBe('');
    type('#workspace-name', 'Draft');
    button('Cancel')!.click();
    fixture.detectChanges();
    expect(root.querySelector('.create-form')).toBeNull();
    button('New Workspace')!.click();
    fixture.detectChanges();
    expect(root.querySelector<HTMLInputElement>('#workspace-name')!.value).toBe('');
  });

  it('keeps the form open when the create is refused (signed out)', async () => {
    spyOn(console, 'error');
    await create();
    service.householdWorkspaceCreate.and.rejectWith('Not logged in — please sign in first.');
    button('New Workspace')!.click();
    fixture.detectChanges();
    type('#workspace-name', 'Hopper Family');
    button('Create')!.click();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[Household] Create failed:', 'Not logged in — please sign in first.');
    expect(toasts.error).toHaveBeenCalledOnceWith('Failed to create workspace.');
    expect(root.querySelector<HTMLInputElement>('#workspace-name')!.value).toBe('Hopper Family');
    expect(service.householdWorkspaceList).toHaveBeenCalledTimes(1);
  });

  it('deletes a workspace only when confirmed', async () => {
    spyOn(console, 'error');
    await create();
    confirm.and.returnValue(false);
    button('Delete', card('Flat Share'))!.click();
    await settle();
    expect(confirm).toHaveBeenCalledOnceWith('Delete "Flat Share"?\n\nAll members will lose access. This cannot be undone.');
    expect(service.householdWorkspaceDelete).not.toHaveBeenCalled();

    confirm.and.returnValue(true);
    listed = [listed[0]];
    button('Delete', card('Flat Share'))!.click();
    await settle();
    expect(service.householdWorkspaceDelete).toHaveBeenCalledOnceWith('w2');
    expect(toasts.success).toHaveBeenCalledWith('Deleted Flat Share');
    expect(all('.workspace-name').map(text)).toEqual(['Hopper Family']);

    service.householdWorkspaceDelete.and.rejectWith('database is locked');
    button('Delete', card('Hopper Family'))!.click();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[Household] Delete failed:', 'database is locked');
    expect(toasts.error).toHaveBeenCalledWith('Failed to delete workspace.');
  });

  it('opens the members with their circles and roles, and no Remove for an admin', async () => {
    await create();
    const hopper = await openMembers('Hopper Family');
    expect(service.householdMemberList).toHaveBeenCalledOnceWith('w1');
    expect(text(hopper.querySelector('.members h3'))).toBe('Members');
    const rows = all('.member', hopper).map((row) => [
      text(row.querySelector('.initials')),
      text(row.querySelector('.member-name')),
      text(row.querySelector('.member-names .muted')),
      button('Remove', row) !== undefined,
    ]);
    expect(rows).toEqual([
      ['OW', 'Owner', 'admin · active', false],
      ['AL', 'Alan', 'member · pending', true],
    ]);
    // Closing and opening again uses the members held.
    button('Hide', hopper)!.click();
    await settle();
    expect(card('Hopper Family').querySelector('.members')).toBeNull();
    await openMembers('Hopper Family');
    expect(service.householdMemberList).toHaveBeenCalledTimes(1);
  });

  it('reads an empty member list again at every opening, and tells a failed read', async () => {
    spyOn(console, 'error');
    await create();
    members = [];
    await openMembers('Flat Share');
    button('Hide', card('Flat Share'))!.click();
    await settle();
    await openMembers('Flat Share');
    expect(service.householdMemberList.calls.allArgs()).toEqual([['w2'], ['w2']]);

    service.householdMemberList.and.rejectWith('database is locked');
    await openMembers('Hopper Family');
    expect(console.error).toHaveBeenCalledWith('[Household] Load members failed:', 'database is locked');
    expect(toasts.error).toHaveBeenCalledWith('Failed to load members.');
  });

  it('invites with role "member" after checking both fields, then reads the members again', async () => {
    await create();
    const hopper = await openMembers('Hopper Family');
    const invite = () => button('Invite', card('Hopper Family'))!.click();
    expect(hopper.querySelector<HTMLInputElement>('#invite-name-w1')!.placeholder).toBe('Display name');

    const refused: [string, string, string][] = [
      ['', 'ada@example.com', 'Enter both a name and an email address.'],
      ['Ada', '   ', 'Enter both a name and an email address.'],
      ['Ada', 'ada lovelace@example.com', 'Enter a valid email address.'],
      ['Ada', 'ada@example', 'Enter a valid email address.'],
    ];
    for (const [name, email, warning] of refused) {
      toasts.warning.calls.reset();
      type('#invite-name-w1', name, card('Hopper Family'));
      type('#invite-email-w1', email, card('Hopper Family'));
      invite();
      await settle();
      expect(toasts.warning).withContext(`${name} <${email}>`).toHaveBeenCalledOnceWith(warning);
    }
    expect(service.householdMemberInvite).not.toHaveBeenCalled();

    members = [OWNER, ALAN, member('m3', 'Ada', 'member', 'pending')];
    type('#invite-name-w1', '  Ada ', card('Hopper Family'));
    type('#invite-email-w1', ' ada@example.com ', card('Hopper Family'));
    invite();
    await settle();
    expect(service.householdMemberInvite).toHaveBeenCalledOnceWith('w1', 'ada@example.com', 'Ada', 'member');
    expect(toasts.success).toHaveBeenCalledWith('Invited Ada');
    expect(service.householdMemberList).toHaveBeenCalledTimes(2);
    expect(all('.member-name', card('Hopper Family')).map(text)).toEqual(['Owner', 'Alan', 'Ada']);
    expect(card('Hopper Family').querySelector<HTMLInputElement>('#invite-name-w1')!.value).toBe('');
    expect(card('Hopper Family').querySelector<HTMLInputElement>('#invite-email-w1')!.value).toBe('');
  });

  it('tells a refused invitation and keeps what was typed', async () => {
    spyOn(console, 'error');
    await create();
    await openMembers('Hopper Family');
    service.householdMemberInvite.and.rejectWith('user_id is required');
    type('#invite-name-w1', 'Ada', card('Hopper Family'));
    type('#invite-email-w1', 'ada@example.com', card('Hopper Family'));
    button('Invite', card('Hopper Family'))!.click();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[Household] Invite failed:', 'user_id is required');
    expect(toasts.error).toHaveBeenCalledWith('Failed to invite member.');
    expect(card('Hopper Family').querySelector<HTMLInputElement>('#invite-email-w1')!.value).toBe('ada@example.com');
  });

  it('removes a member after the confirmation and drops it without a new read', async () => {
    spyOn(console, 'error');
    await create();
    await openMembers('Hopper Family');
    confirm.and.returnValue(false);
    button('Remove', card('Hopper Family'))!.click();
    await settle();
    expect(confirm).toHaveBeenCalledOnceWith('Remove this member from the workspace?');
    expect(service.householdMemberRemove).not.toHaveBeenCalled();

    confirm.and.returnValue(true);
    button('Remove', card('Hopper Family'))!.click();
    await settle();
    expect(service.householdMemberRemove).toHaveBeenCalledOnceWith('m2');
    expect(toasts.success).toHaveBeenCalledWith('Member removed');
    expect(all('.member-name', card('Hopper Family')).map(text)).toEqual(['Owner']);
    expect(service.householdMemberList).toHaveBeenCalledTimes(1);

    members = [OWNER, ALAN];
    await openMembers('Flat Share');
    service.householdMemberRemove.and.rejectWith('database is locked');
    button('Remove', card('Flat Share'))!.click();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[Household] Remove member failed:', 'database is locked');
    expect(toasts.error).toHaveBeenCalledWith('Failed to remove member.');
    expect(all('.member-name', card('Flat Share')).map(text)).toEqual(['Owner', 'Alan']);
  });

  it('syncs: push, pull, then a new read, with the button busy meanwhile', async () => {
    await create();
    let pushed!: (value: { ok: true; workspace_count: number }) => void;
    service.householdSyncPush.and.returnValue(new Promise((resolve) => (pushed = resolve)));
    button('Sync')!.click();
    fixture.detectChanges();
    const busy = button('Syncing...')!;
    expect(busy.disabled).toBeTrue();
    expect(busy.querySelector('.spinner')).not.toBeNull();
    expect(service.householdSyncPull).not.toHaveBeenCalled();
    listed = [...listed, workspace('w9', 'From the cloud')];
    pushed({ ok: true, workspace_count: 2 });
    await settle();
    expect(service.householdSyncPull).toHaveBeenCalledTimes(1);
    expect(service.householdWorkspaceList).toHaveBeenCalledTimes(2);
    expect(all('.workspace-name').map(text)).toEqual(['Hopper Family', 'Flat Share', 'From the cloud']);
    expect(button('Sync')!.disabled).toBeFalse();
    expect(root.querySelector('.banner')).toBeNull();
  });

  it('asks a signed-out user to sign in, names other sync failures, and dismisses the banner', async () => {
    spyOn(console, 'error');
    await create();
    service.householdSyncPush.and.rejectWith('Not logged in — please sign in first.');
    button('Sync')!.click();
    await settle();
    expect(text(root.querySelector('.banner-text'))).toBe('Sign in to your Wexo cloud account to sync household data.');
    expect(console.error).toHaveBeenCalledWith('[Household] Sync failed:', 'Not logged in — please sign in first.');
    expect(service.householdSyncPull).not.toHaveBeenCalled();
    expect(service.householdWorkspaceList).toHaveBeenCalledTimes(1);

    service.householdSyncPush.and.resolveTo(null);
    service.householdSyncPull.and.rejectWith(new Error('HTTP 502'));
    button('Sync')!.click();
    fixture.detectChanges();
    // A new sync clears the old message first.
    expect(root.querySelector('.banner')).toBeNull();
    await settle();
    expect(text(root.querySelector('.banner-text'))).toBe('Sync failed: HTTP 502');
    button('Dismiss')!.click();
    fixture.detectChanges();
    expect(root.querySelector('.banner')).toBeNull();
  });
});
