import { HouseholdMember, HouseholdWorkspace } from '../core/native/commands';

/** A workspace as the screen shows it: the stored fields and the card's own state. */
export interface WorkspaceCard extends HouseholdWorkspace {
  _showMembers: boolean;
  /** Fetched when the members panel opens while this is empty. */
  _members: HouseholdMember[];
  _inviteName: string;
  _inviteEmail: string;
}

/** The stored workspaces with fresh card state: closed, no members read yet, an empty invite row. */
export function workspaceCards(workspaces: readonly HouseholdWorkspace[] | undefined): WorkspaceCard[] {
  return (workspaces ?? []).map((workspace) => ({
    ...workspace,
    _showMembers: false,
    _members: [],
    _inviteName: '',
    _inviteEmail: '',
  }));
}

/** Something before and after one "@", a "." after it, and no blanks anywhere. */
const EMAIL_ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isEmailAddress(text: string): boolean {
  return EMAIL_ADDRESS.test(text);
}

/** The circle's letters: the first two characters of the name in upper case, "??" without a name. */
export function memberInitials(displayName: string | null | undefined): string {
  const letters = [...(displayName ?? '')].slice(0, 2).join('');
  return letters ? letters.toUpperCase() : '??';
}

/** "member · pending". */
export function memberLine(member: Pick<HouseholdMember, 'role' | 'status'>): string {
  return `${member.role} · ${member.status}`;
}

/** An administrator is never removed from the screen. */
export function canRemove(member: Pick<HouseholdMember, 'role'>): boolean {
  return member.role !== 'admin';
}

export function deleteQuestion(name: string | null | undefined): string {
  const what = name ? `"${name}"` : 'this workspace';
  return `Delete ${what}?\n\nAll members will lose access. This cannot be undone.`;
}

export const REMOVE_QUESTION = 'Remove this member from the workspace?';

/** What the sync banner says for a failed push or pull. */
export function syncErrorText(message: string): string {
  return message.includes('Not logged in')
    ? 'Sign in to your Wexo cloud account to sync household data.'
    : `Sync failed: ${message}`;
}
