import { Injectable, inject } from '@angular/core';

import {
  BulkEditRequest,
  CommandResult,
  ExportScope,
  HouseholdMemberPatch,
  ImportColumns,
  ImportCommitOptions,
  ManualAccountDraft,
  NotificationRule,
  SplitLineDraft,
  TransactionFilter,
} from '../native/commands';
import { DesktopService } from '../native/desktop.service';

/**
 * The native commands of transactions, tags, manual accounts, budgets, bills,
 * notifications and households, one method each. It holds no state: every
 * method makes exactly one invoke, with no readiness wait and no time-out,
 * and returns that promise as it is, so callers get the command's result or
 * its error string. Lists and objects go over as JSON values, not as text.
 */
@Injectable({ providedIn: 'root' })
export class TransactionService {
  private readonly desktop = inject(DesktopService);

  // ---- CSV import and export -------------------------------------------------

  importPreview(filePath: string, sourceType: string): Promise<CommandResult<'transactions_import_preview'>> {
    return this.desktop.invoke('transactions_import_preview', { file_path: filePath, source_type: sourceType });
  }

  importMap(jobId: string, mapping: ImportColumns): Promise<CommandResult<'transactions_import_map'>> {
    return this.desktop.invoke('transactions_import_map', { job_id: jobId, mapping_json: mapping });
  }

  importValidate(jobId: string): Promise<CommandResult<'transactions_import_validate'>> {
    return this.desktop.invoke('transactions_import_validate', { job_id: jobId });
  }

  importCommit(jobId: string, options: ImportCommitOptions = {}): Promise<CommandResult<'transactions_import_commit'>> {
    return this.desktop.invoke('transactions_import_commit', { job_id: jobId, options_json: options });
  }

  exportCsv(scope: ExportScope = {}): Promise<CommandResult<'transactions_export_csv'>> {
    return this.desktop.invoke('transactions_export_csv', { scope_json: scope });
  }

  // ---- edits of transactions -------------------------------------------------

  splitSet(txId: string, lines: SplitLineDraft[]): Promise<CommandResult<'transaction_split_set'>> {
    return this.desktop.invoke('transaction_split_set', { tx_id: txId, split_lines_json: lines });
  }

  splitClear(txId: string): Promise<CommandResult<'transaction_split_clear'>> {
    return this.desktop.invoke('transaction_split_clear', { tx_id: txId });
  }

  tagsAdd(txIds: string[], tagIds: string[]): Promise<CommandResult<'transaction_tags_add'>> {
    return this.desktop.invoke('transaction_tags_add', { tx_ids_json: txIds, tag_ids_json: tagIds });
  }

  tagsRemove(txIds: string[], tagIds: string[]): Promise<CommandResult<'transaction_tags_remove'>> {
    return this.desktop.invoke('transaction_tags_remove', { tx_ids_json: txIds, tag_ids_json: tagIds });
  }

  noteSet(txId: string, note: string): Promise<CommandResult<'transaction_note_set'>> {
    return this.desktop.invoke('transaction_note_set', { tx_id: txId, note });
  }

  editStateGet(txId: string): Promise<CommandResult<'transaction_edit_state_get'>> {
    return this.desktop.invoke('transaction_edit_state_get', { tx_id: txId });
  }

  bulkEdit(apply: BulkEditRequest): Promise<CommandResult<'transaction_bulk_edit'>> {
    return this.desktop.invoke('transaction_bulk_edit', { apply_json: apply });
  }

  transactionQueryAdvanced(filter: TransactionFilter): Promise<CommandResult<'transaction_query_advanced'>> {
    return this.desktop.invoke('transaction_query_advanced', { filter_json: filter });
  }

  // ---- tags ------------------------------------------------------------------

  tagsList(): Promise<CommandResult<'tags_list'>> {
    return this.desktop.invoke('tags_list', {});
  }

  tagsCreate(name: string, color: string): Promise<CommandResult<'tags_create'>> {
    return this.desktop.invoke('tags_create', { name, color });
  }

  // ---- manual accounts -------------------------------------------------------

  manualAccountsList(): Promise<CommandResult<'manual_accounts_list'>> {
    return this.desktop.invoke('manual_accounts_list', {});
  }

  manualAccountsUpsert(account: ManualAccountDraft): Promise<CommandResult<'manual_accounts_upsert'>> {
    return this.desktop.invoke('manual_accounts_upsert', { account_json: account });
  }

  manualAccountsDelete(accountId: string): Promise<CommandResult<'manual_accounts_delete'>> {
    return this.desktop.invoke('manual_accounts_delete', { account_id: accountId });
  }

  /** `effectiveDate` is "YYYY-MM-DD". */
  manualAccountsHistoryAdd(
    accountId: string,
    value: number,
    effectiveDate: string,
  ): Promise<CommandResult<'manual_accounts_history_add'>> {
    return this.desktop.invoke('manual_accounts_history_add', {
      account_id: accountId,
      value,
      effective_date: effectiveDate,
    });
  }

  // ---- budgets, bills and notifications --------------------------------------

  /** `month` is "YYYY-MM". */
  budgetMonthGet(month: string): Promise<CommandResult<'budget_month_get'>> {
    return this.desktop.invoke('budget_month_get', { month });
  }

  /** Both ends "YYYY-MM-DD", included. */
  billsCalendarGet(rangeStart: string, rangeEnd: string): Promise<CommandResult<'bills_calendar_get'>> {
    return this.desktop.invoke('bills_calendar_get', { range_start: rangeStart, range_end: rangeEnd });
  }

  notificationRulesGet(): Promise<CommandResult<'notification_rules_get'>> {
    return this.desktop.invoke('notification_rules_get', {});
  }

  notificationRulesSet(rules: NotificationRule[]): Promise<CommandResult<'notification_rules_set'>> {
    return this.desktop.invoke('notification_rules_set', { rules_json: rules });
  }

  notificationsTest(ruleType: string): Promise<CommandResult<'notifications_test'>> {
    return this.desktop.invoke('notifications_test', { rule_type: ruleType });
  }

  // ---- households ------------------------------------------------------------

  householdWorkspaceList(): Promise<CommandResult<'household_workspace_list'>> {
    return this.desktop.invoke('household_workspace_list', {});
  }

  householdWorkspaceCreate(name: string): Promise<CommandResult<'household_workspace_create'>> {
    return this.desktop.invoke('household_workspace_create', { name });
  }

  householdWorkspaceUpdate(workspaceId: string, name: string): Promise<CommandResult<'household_workspace_update'>> {
    return this.desktop.invoke('household_workspace_update', { workspace_id: workspaceId, name });
  }

  householdWorkspaceDelete(workspaceId: string): Promise<CommandResult<'household_workspace_delete'>> {
    return this.desktop.invoke('household_workspace_delete', { workspace_id: workspaceId });
  }

  householdMemberList(workspaceId: string): Promise<CommandResult<'household_member_list'>> {
    return this.desktop.invoke('household_member_list', { workspace_id: workspaceId });
  }

  householdMemberInvite(
    workspaceId: string,
    userId: string,
    displayName: string,
    role: string,
  ): Promise<CommandResult<'household_member_invite'>> {
    return this.desktop.invoke('household_member_invite', {
      workspace_id: workspaceId,
      user_id: userId,
      display_name: displayName,
      role,
    });
  }

  householdMemberUpdate(
    memberId: string,
    patch: HouseholdMemberPatch,
  ): Promise<CommandResult<'household_member_update'>> {
    return this.desktop.invoke('household_member_update', { member_id: memberId, patch_json: patch });
  }

  householdMemberRemove(memberId: string): Promise<CommandResult<'household_member_remove'>> {
    return this.desktop.invoke('household_member_remove', { member_id: memberId });
  }

  householdSyncPush(): Promise<CommandResult<'household_sync_push'>> {
    return this.desktop.invoke('household_sync_push', {});
  }

  householdSyncPull(): Promise<CommandResult<'household_sync_pull'>> {
    return this.desktop.invoke('household_sync_pull', {});
  }
}
