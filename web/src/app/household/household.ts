import { ChangeDetectionStrategy, Component, OnInit, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { TransactionService } from '../core/finance/transaction.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Label } from '../shared/label/label';
import { Loader } from '../shared/loader/loader';
import { ToastService } from '../shared/toast/toast.service';
import { failureText } from '../transactions/failure-text';
import {
  REMOVE_QUESTION,
  WorkspaceCard,
  canRemove,
  deleteQuestion,
  isEmailAddress,
  memberInitials,
  memberLine,
  syncErrorText,
  workspaceCards,
} from './household-members';

export const LOADING_MESSAGES = [
  'Gathering everyone in the room…',
  'Sorting roles and shared accounts…',
  'Almost there…',
];

/**
 * Household workspaces and their members, kept in the local store and
 * synchronised with the signed-in cloud account. A new workspace is owned by
 * the signed-in account, which the native side reads from its own session.
 * Results and failures are told by toasts, sync failures by a banner.
 */
@Component({
  selector: 'app-household',
  imports: [HugeiconsIconComponent, IconPipe, Label, Loader],
  templateUrl: './household.html',
  styleUrls: ['../transactions/transaction-screens.css', '../shared/finance-screen.css', './household.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Household implements OnInit {
  private readonly transactions = inject(TransactionService);
  private readonly toasts = inject(ToastService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly initials = memberInitials;
  protected readonly memberLine = memberLine;
  protected readonly canRemove = canRemove;

  readonly workspaces = signal<WorkspaceCard[]>([]);
  readonly loading = signal(true);
  readonly syncing = signal(false);
  readonly syncError = signal('');
  readonly showCreateForm = signal(false);
  readonly newWorkspaceName = signal('');

  ngOnInit(): void {
    void this.load();
  }

  /** Reads the workspaces again; every card starts closed. A failure shows an empty list. */
  async load(): Promise<void> {
    this.loading.set(true);
    try {
      const answer = await this.transactions.householdWorkspaceList();
      this.workspaces.set(workspaceCards(answer?.workspaces));
    } catch (err) {
      this.workspaces.set([]);
      console.error('[Household] Load failed:', err);
    } finally {
      this.loading.set(false);
    }
  }

  // ---- workspaces ------------------------------------------------------------

  openCreateForm(): void {
    this.showCreateForm.set(true);
  }

  cancelCreate(): void {
    this.showCreateForm.set(false);
    this.newWorkspaceName.set('');
  }

  async create(): Promise<void> {
    const name = this.newWorkspaceName().trim();
    if (!name) return;
    try {
      await this.transactions.householdWorkspaceCreate(name);
    } catch (err) {
      console.error('[Household] Create failed:', err);
      this.toasts.error('Failed to create workspace.');
      return;
    }
    this.cancelCreate();
    await this.load();
    this.toasts.success('Workspace created');
  }

  async remove(workspace: WorkspaceCard): Promise<void> {
    if (!window.confirm(deleteQuestion(workspace.name))) return;
    try {
      await this.transactions.householdWorkspaceDelete(workspace.workspace_id);
    } catch (err) {
      console.error('[Household] Delete failed:', err);
      this.toasts.error('Failed to delete workspace.');
      return;
    }
    await this.load();
    this.toasts.success(`Deleted ${workspace.name}`);
  }

  // ---- members ---------------------------------------------------------------

  /** Opens or closes the members panel; an opening reads the members while none are held. */
  async toggleMembers(workspace: WorkspaceCard): Promise<void> {
    const open = !workspace._showMembers;
    this.patch(workspace.workspace_id, { _showMembers: open });
    if (open && workspace._members.length === 0) await this.fetchMembers(workspace.workspace_id);
  }

  setInvite(workspaceId: string, change: Pick<Partial<WorkspaceCard>, '_inviteName' | '_inviteEmail'>): void {
    this.patch(workspaceId, change);
  }

  async invite(workspaceId: string): Promise<void> {
    const card = this.card(workspaceId);
    if (!card) return;
    const name = card._inviteName.trim();
    const email = card._inviteEmail.trim();
    if (!name || !email) {
      this.toasts.warning('Enter both a name and an email address.');
      return;
    }
    if (!isEmailAddress(email)) {
      this.toasts.warning('Enter a valid email address.');
      return;
    }
    try {
      await this.transactions.householdMemberInvite(workspaceId, email, name, 'member');
    } catch (err) {
      console.error('[Household] Invite failed:', err);
      this.toasts.error('Failed to invite member.');
      return;
    }
    this.patch(workspaceId, { _inviteName: '', _inviteEmail: '' });
    await this.fetchMembers(workspaceId);
    this.toasts.success(`Invited ${name}`);
  }

  /** Removes the member and drops it from the shown list without reading the list again. */
  async removeMember(workspaceId: string, memberId: string): Promise<void> {
    if (!window.confirm(REMOVE_QUESTION)) return;
    try {
      await this.transactions.householdMemberRemove(memberId);
    } catch (err) {
      console.error('[Household] Remove member failed:', err);
      this.toasts.error('Failed to remove member.');
      return;
    }
    const card = this.card(workspaceId);
    if (card) this.patch(workspaceId, { _members: card._members.filter((m) => m.id !== memberId) });
    this.toasts.success('Member removed');
  }

  // ---- the cloud -------------------------------------------------------------

  /** Sends every workspace to the cloud account, merges its copy back, and reads the list again. */
  async sync(): Promise<void> {
    if (this.syncing()) return;
    this.syncing.set(true);
    this.syncError.set('');
    try {
      await this.transactions.householdSyncPush();
      await this.transactions.householdSyncPull();
      await this.load();
    } catch (err) {
      this.syncError.set(syncErrorText(failureText(err)));
      console.error('[Household] Sync failed:', err);
    } finally {
      this.syncing.set(false);
    }
  }

  dismissSyncError(): void {
    this.syncError.set('');
  }

  // ---- inside ----------------------------------------------------------------

  private async fetchMembers(workspaceId: string): Promise<void> {
    try {
      const answer = await this.transactions.householdMemberList(workspaceId);
      this.patch(workspaceId, { _members: answer?.members ?? [] });
    } catch (err) {
      console.error('[Household] Load members failed:', err);
      this.toasts.error('Failed to load members.');
    }
  }

  private card(workspaceId: string): WorkspaceCard | undefined {
    return this.workspaces().find((w) => w.workspace_id === workspaceId);
  }

  private patch(workspaceId: string, change: Partial<WorkspaceCard>): void {
    this.workspaces.update((cards) => cards.map((w) => (w.workspace_id === workspaceId ? { ...w, ...change } : w)));
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
