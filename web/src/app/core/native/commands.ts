/**
 * Every native command that the page calls, with the arguments it sends and
 * the result the host answers. `invoke` (transport.ts) accepts only these
 * names, so a misspelt command, a missing argument or a misread result is a
 * build error rather than a refusal at run time.
 *
 * The shapes are those of the program's command table (src/commands/) and of
 * the host's plugins (src/host/plugins/). Nothing checks them at run time:
 * this map is the page's one statement of what the host answers. An optional
 * argument may be left out or sent as null; a result typed `never` belongs to
 * a command that this build always refuses, with the text given beside it.
 */

import type {
  DecisionResult,
  FinancialPlan,
  ForecastAtDay,
  ForecastResult,
  InsightsResult,
  SimulatorScenarios,
  SmartAnalysis,
  WhatIfResult,
  WhatIfScenario,
} from '../finance/finance-results';

/** A newer version that "plugin:updater|check" found. */
export interface UpdateFound {
  /** Hands the update back to "plugin:updater|download_and_install"; only the latest check's is valid. */
  rid: number;
  version: string;
  /** The installed version, "1.3.0". */
  current_version: string;
  /** The manifest's `pub_date`, as it writes it. */
  date: string | null;
  /** The release notes; "" when the manifest has none. */
  body: string;
}

/** One condition of a category rule; `value` is the text as typed. */
export interface RuleCondition {
  /** "description", "counterparty", "amount" or "account_id". */
  field: string;
  op: string;
  value: string;
}

/** One action of a category rule: `field` "category" or "subcategory". */
export interface RuleAction {
  field: string;
  value: string;
}

/** A stored category rule as `category_rules_list` answers it. */
export interface CategoryRule {
  id: string;
  /** The order group the rule runs in ("pre", "default", "post"). */
  stage: string;
  conditions: RuleCondition[];
  actions: RuleAction[];
  enabled: boolean;
  sort_order: number;
  /** "auto_learned" or "manual". */
  source: string;
  match_count: number;
  created_at: string;
  updated_at: string;
}

/** One stored transaction a rule matches, from `category_rules_test`. */
export interface RuleTestMatch {
  id: string;
  description: string;
  counterparty: string;
  amount: string;
  date: string;
  /** The stored classification's category; "" without one. */
  current_category: string;
}

/** The answer of `category_rules_test`: at most 20 matches. */
export interface RuleTestResult {
  rule_id: string;
  match_count: number;
  matches: RuleTestMatch[];
}

/** Arguments of a command that reads none. */
export type NoArgs = Record<string, never>;

/** An argument that the host takes as any JSON value. */
export type JsonArg = unknown;

/** One account of a linked bank. */
export interface TellerAccount {
  id: string;
  name: string;
  last_four: string;
  type: string;
  subtype: string;
  /** The institution's name. */
  institution: string;
}

/** One linked bank. */
export interface TellerEnrollmentSummary {
  enrollment_id: string;
  institution_name: string;
  account_count: number;
  accounts: TellerAccount[];
}

/** The event "teller_enrollment_complete": the end of one bank link in the browser. */
export type TellerEnrollmentComplete =
  | { success: true; enrollment_id: string; institution_name: string }
  | { success: false; error?: string };

/** How many stored rows of each kind a bank's removal purged. */
export interface PurgeCounts {
  accounts: number;
  transactions: number;
  balance_history: number;
  intelligence: number;
  edits: number;
  splits: number;
  tag_map: number;
  notes: number;
  global_caches_cleared: number;
}

/** One account's balance; amounts are decimal texts as the bank sends them. */
export interface TellerBalance {
  account_id: string;
  available: string;
  ledger: string;
  currency: string;
}

/** The filter of `transaction_query_advanced`; a key of another type is ignored. */
export interface TransactionFilter {
  /** "YYYY-MM-DD", both ends included. */
  date_from?: string;
  date_to?: string;
  account_id?: string;
  min_amount?: number;
  max_amount?: number;
  /** Found in the description or the counterparty. */
  merchant?: string;
  /** The classification's category; "Uncategorized" for none. */
  category?: string;
  excluded?: boolean;
}

/** One stored transaction as the advanced query lists it. */
export interface QueriedTransaction {
  id: string;
  account_id: string;
  /** The stored decimal text. */
  amount: string;
  date: string;
  description: string;
  /** The bank's own category. */
  category: string;
  counterparty: string;
  tx_type: string;
  status: string;
  excluded: boolean;
  merchant_override: string;
  /** The classification's; empty without one. */
  intel_category: string;
  intel_subcategory: string;
}

/** The options of `cashflow_sankey_get`; any other key only changes the cache entry. */
export interface SankeyOptions {
  /** True when left out. */
  exclude_transfers?: boolean;
}

export interface SankeyNode {
  /** "total_income", "in_<slug>", "out_<slug>" or "free_cash". */
  id: string;
  label: string;
  group: 'center' | 'inflow' | 'outflow';
}

export interface SankeyLink {
  source: string;
  target: string;
  value: number;
}

/** The cash flow of one period. */
export interface SankeyPayload {
  period: string;
  nodes: SankeyNode[];
  links: SankeyLink[];
  totals: { inflow: number; outflow: number; free_cash: number };
}

/** One finding of the monthly anomalies. */
export interface AnomalyInsight {
  /** Null when not finite. */
  amount_involved: number | null;
  category: string;
  confidence: 'high' | 'medium';
  description: string;
  detail: string;
  potential_savings_annual: number;
  potential_savings_monthly: number;
  /** The score; null when not finite. */
  severity: number | null;
  title: string;
  /** The kind of finding. */
  type: string;
}

/** The bank API's institutions, as cached for seven days. */
export interface InstitutionList {
  /** RFC 3339, UTC. */
  cached_at: string;
  count: number;
  /** The bank API's list, unchanged. */
  institutions: unknown;
}

/**
 * The language-model settings document: the stored file (free-form) with
 * `provider_keys` holding each provider's key masked.
 */
export interface LlmSettings {
  provider_keys: Record<string, unknown>;
  [key: string]: unknown;
}

/** A manual income source as the planner stores it; the store keeps whatever fields it is sent. */
export interface ManualIncomeSource {
  source_id: string;
  name: string;
  amount: number;
  frequency: string;
  category?: string;
  subcategory?: string;
  normalized_token?: string;
  notes?: string;
  [field: string]: unknown;
}

/** One run of a saved instruction, newest first in `last_runs`. */
export interface ScheduleRun {
  duration_ms: number;
  /** "run_" and 32 hexadecimal digits. */
  id: string;
  /** The chat's answer, or the error text of a failed run. */
  result_summary: string | null;
  /** RFC 3339 in the local offset. */
  started_at: string;
  status: 'completed' | 'failed';
}

/** A saved instruction that the chat answers on its cron timetable. */
export interface Schedule {
  created_at: string;
  /** Five fields: minute hour day-of-month month day-of-week (0 = Sunday). */
  cron: string;
  enabled: boolean;
  /** "sched_" and 32 hexadecimal digits. */
  id: string;
  instruction: string;
  /** At most ten. */
  last_runs: ScheduleRun[];
  name: string;
  /** RFC 3339 in the local offset; null when the expression never fires. */
  next_run: string | null;
  schedule_label: string;
}

/** A patch of `schedule_update`: keys of another type are ignored. */
export interface SchedulePatch {
  name?: string;
  instruction?: string;
  cron?: string;
  schedule_label?: string;
  enabled?: boolean;
}

/** The options of the open dialog. */
export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: { name?: string; extensions?: string[] }[];
}

/** A file that an export wrote. */
export interface SavedFile {
  path: string;
  /** The path with the home folder as "~", as a person reads it. */
  shown_path?: string;
  status: 'saved';
}

/** The options of the save dialog. */
export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: { name?: string; extensions?: string[] }[];
}

/** Why a transaction was classified as it was, in one sentence. */
export interface TransactionExplanation {
  explanation: string;
  parsed_company: string;
  clean_summary: string;
  source: 'rules' | 'llm' | 'parse_only';
  error?: string;
}

/** What the page reports once it has started. */
export type AppReadyReport = {
  /** Milliseconds from the root component's creation to the report. */
  startupMs: number;
  systemTheme: 'light' | 'dark';
  /** By screen width: below 1280, below 2560, else. */
  displayBucket: 'small' | 'medium' | 'large';
  activeConnections: number;
  llmProvider: string;
};

// ---- cloud account and finance cache: shapes ---------------------------------

/**
 * The signed-in cloud account as the cloud commands return it: the account
 * server's profile ({id, email, name, email_verified, created_at}), or what
 * the desktop kept of it ({email}, {email, name}, or {} when nothing was kept).
 */
export interface CloudAccount {
  id?: string;
  email?: string;
  name?: string;
  email_verified?: boolean;
  created_at?: string;
  role?: string;
  [field: string]: unknown;
}

/** The answer of each command that establishes a session. */
export interface CloudSignedIn {
  status: 'ok';
  account: CloudAccount;
}

/** The event "cloud_oauth_complete": the end of one browser sign-in. */
export type CloudOAuthComplete = { success: true; result: CloudSignedIn } | { success: false; error: string };

/**
 * A refusal of the cloud as it sent it. The marketplace's browsing, review
 * and install commands answer such a body instead of rejecting with it.
 */
export interface CloudErrorBody {
  code?: string;
  message?: string;
  detail?: unknown;
  error?: unknown;
}

/** One skill of the marketplace's catalogue; `skill_id` is the listing id. */
export interface MarketplaceListing {
  listing_id: string;
  skill_id: string;
  name: string;
  description: string;
  category: string;
  tags: string[];
  price_cents: number;
  download_count: number;
  /** The average rating, one decimal; 0 without reviews. */
  rating: number;
  review_count: number;
  /** `account_id` is null for the cloud's own listings. */
  author: { name: string; account_id: string | null };
  created_at: string;
}

export interface MarketplaceReview {
  review_id: string;
  user_name: string;
  rating: number;
  comment: string | null;
  created_at: string;
}

export interface MarketplacePurchase {
  purchase_id: string;
  listing_id: string;
  skill_name: string;
  price_cents: number;
  purchased_at: string;
  status: string;
  installed: boolean;
  refund_eligible_until: string;
}

/** The answer of a purchase or an install. */
export interface MarketplaceInstalled {
  installed: boolean;
  name: string;
  skill_id: string;
  listing_id?: string;
  price_cents?: number;
}

/** The payout account's state; `stripe_connect_status` "not_connected", "pending" or "active". */
export interface ConnectStatus {
  account_id: string | null;
  stripe_connect_status: string;
  charges_enabled: boolean;
  payouts_enabled: boolean;
  details_submitted: boolean;
}

/** The seller's balance in cents: sales held during their refund window, then available. */
export interface ConnectBalance {
  held_cents: number;
  escrow_cents: number;
  available_cents: number;
  paid_out_cents: number;
  stripe_connect_status: string;
  stripe_available_cents: number;
  stripe_pending_cents: number;
  currency: string;
}

/** The cloud backup's state as `vault_sync_status` reports it. */
export type VaultSyncHealth =
  | { ok: { has_bundle: boolean } }
  | 'not_authenticated'
  | { endpoint_missing: { detail: string } }
  | { unavailable: { detail: string } };

export interface VaultSyncStatus {
  has_local_creds: boolean;
  has_vault_key: boolean;
  has_remote_bundle: boolean;
  health: VaultSyncHealth;
}

/** Whether this desktop holds bank credentials to hand to the phone. */
export interface PairingReadiness {
  enrollment_count: number;
  has_cert: boolean;
  has_key: boolean;
  ready: boolean;
}

/** The event "teller_data_refreshed", sent after each hourly bank sync. */
export interface TellerDataRefreshed {
  new_count: number;
}

/** One finished agent task as the history lists it; every field may be missing. */
export interface TaskHistoryRow {
  id?: string | number;
  task_id?: string | number;
  /** The instruction as the user gave it. */
  instruction?: string;
  [field: string]: unknown;
}

// ---- transaction edits, tags, manual accounts, CSV import and export: shapes --

/** One tag of the catalogue. */
export interface Tag {
  tag_id: string;
  name: string;
  color: string;
  /** "custom" for a tag the user made, "import" for one an import made. */
  kind: string;
  created_at: string;
}

/** A tag as linked to a transaction. */
export type LinkedTag = Omit<Tag, 'created_at'>;

/** One split line as the page sends it. */
export interface SplitLineDraft {
  /** Signed, as the transaction's amount. */
  amount: number;
  category?: string;
  subcategory?: string;
  memo?: string;
}

/** One stored split line. */
export interface SplitLine {
  split_id: string;
  tx_id: string;
  /** From 1, in the order the lines were sent. */
  line_no: number;
  amount: number;
  category: string;
  subcategory: string;
  memo: string;
}

/** A transaction's note, tags and split lines; empty for one without edits. */
export interface TransactionEditState {
  tx_id: string;
  note: string;
  tags: LinkedTag[];
  /** In line order. */
  splits: SplitLine[];
}

/** The changes of one bulk edit; each key counts only with its type. */
export interface BulkEditOperations {
  category?: string;
  /** Only beside `category`. */
  subcategory?: string;
  tags_add?: string[];
  tags_remove?: string[];
  excluded?: boolean;
  merchant_override?: string;
}

/** A bulk edit: the listed transactions, or those the filter finds (at most 10,000). */
export interface BulkEditRequest {
  tx_ids?: string[];
  filter?: TransactionFilter;
  operations: BulkEditOperations;
}

/** A manual account as stored. */
export interface ManualAccount {
  account_id: string;
  name: string;
  /** "asset_…" or "liability_…", such as "asset_cash" or "liability_credit". */
  account_kind: string;
  current_value: number;
  currency: string;
  valuation_source: string;
  institution: string;
  notes: string;
  created_at: string;
  updated_at: string;
}

/** A manual account to save: a new one without `account_id`; keys left out take their defaults. */
export interface ManualAccountDraft {
  account_id?: string;
  name: string;
  account_kind: string;
  current_value?: number;
  currency?: string;
  valuation_source?: string;
  institution?: string;
  notes?: string;
}

/** One dated valuation of a manual account. */
export interface ManualValuation {
  id: string;
  account_id: string;
  value: number;
  /** "YYYY-MM-DD". */
  effective_date: string;
  /** The same text as `effective_date`. */
  date: string;
  source: string;
}

/** Column numbers of an imported file, from 0. */
export interface ImportColumns {
  date_col?: number;
  amount_col?: number;
  description_col?: number;
  original_description_col?: number;
  transaction_type_col?: number;
  category_col?: number;
  account_col?: number;
  notes_col?: number;
  tags_col?: number;
  counterparty_col?: number;
}

/** The first step of an import: the new job and what the file looks like. */
export interface ImportPreview {
  job_id: string;
  /** The columns guessed from the headers (a fixed layout for "mint_csv"). */
  detected_columns: ImportColumns;
  headers: string[];
  /** At most ten rows, header to cell text. */
  sample_rows: Record<string, string>[];
  row_count: number;
}

/** How a mapped job would commit. */
export interface ImportValidation {
  job_id: string;
  valid_count: number;
  duplicate_count: number;
  /** Every row that cannot be stored: no date or amount, one that cannot be read, no description. */
  error_count: number;
  /** The first 500 of them in row order, `error` reading "row 7: no amount". */
  errors: { row_no: number; error: string }[];
}

/** The payload of the "import_progress" events that a long step sends as it goes. */
export interface ImportProgress {
  step: 'preview' | 'map' | 'commit';
  /** Rows done; for the preview, lines of the file read. */
  done: number;
  total: number;
}

/** The options of an import's commit. */
export interface ImportCommitOptions {
  /** "import" when left out. */
  account_id?: string;
  /** True when left out. */
  skip_duplicates?: boolean;
}

/** The report layouts of the CSV export. */
export type ExportType = 'transactions' | 'bills_calendar' | 'monthly_summary' | 'budget_vs_actual' | 'networth_timeline';

/**
 * What the CSV export covers: "transactions" when `export_type` is left out,
 * with the filter keys of `transaction_query_advanced`; `month` ("YYYY-MM")
 * for "budget_vs_actual"; `date_from` and `date_to` for the other layouts too.
 */
export interface ExportScope extends TransactionFilter {
  export_type?: ExportType;
  month?: string;
}

/**
 * A notification rule. Saving fills what is missing: a new `rule_id`, `enabled`
 * true, `threshold_amount` 0, `days_before_due` 3 (at most 365; a negative
 * count matches no bill), no quiet period, `channel` "desktop"; reading
 * returns every field.
 */
export interface NotificationRule {
  rule_id?: string;
  /** "bill_due" or "large_txn"; a rule of another type is kept but never notifies. */
  rule_type: string;
  enabled?: boolean;
  threshold_amount?: number;
  days_before_due?: number;
  /** "HH:MM" each, local time; null (or left out) for no quiet period. */
  quiet_hours?: { start: string; end: string } | null;
  /** "mobile" rules never notify; any other value notifies on the desktop. */
  channel?: string;
}

/** The payload of the event "wexo://notification" (and of `notifications_test`). */
export type NotificationPayload =
  | { type: 'bill_due'; event_id: string; title: string; due_date: string; expected_amount: number; message: string }
  | { type: 'large_txn'; tx_id: string; amount: number; description: string; date: string; message: string }
  | { type: 'test'; message: string };

/** A household workspace; `created_at` is the store's UTC "YYYY-MM-DD HH:MM:SS". */
export interface HouseholdWorkspace {
  workspace_id: string;
  name: string;
  /** The cloud user who created it. */
  owner_user_id: string;
  created_at: string;
}

/** A member of a household workspace. */
export interface HouseholdMember {
  id: string;
  workspace_id: string;
  user_id: string;
  display_name: string;
  /** "admin", "member" or "viewer" from an invitation; any other text but "owner" from an update or a sync. */
  role: string;
  /** "pending" when invited, "active" once accepted, or any text written by an update or a sync. */
  status: string;
  invited_at: string;
  /** Null until the member is first made "active". */
  accepted_at: string | null;
}

/** The fields `household_member_update` sets; others are left as they are. */
export interface HouseholdMemberPatch {
  display_name?: string;
  role?: string;
  status?: string;
}

/** A bill of the calendar, entered by hand or inferred from recurring charges. */
export interface BillEvent {
  event_id: string;
  merchant_key: string;
  title: string;
  expected_amount: number;
  /** "YYYY-MM-DD". */
  due_date: string;
  /** 0 to 1. */
  confidence: number;
  source: 'manual' | 'recurring_detect';
  status: 'upcoming' | 'paid' | 'skipped';
}

/** A budget category row of one month. */
export interface BudgetCategoryRow {
  id: string;
  month: string;
  category: string;
  budgeted: number;
  spent: number;
  /** "carry_positive" (the default), "carry_full_signed" or "no_rollover". */
  rollover_mode: string;
  rollover_amount: number;
}

/** One budget month, as `budget_month_get` answers it. */
export interface BudgetMonthRecord {
  month_info: {
    month: string;
    income_planned: number;
    expense_planned: number;
    rollover_in: number;
    rollover_out: number;
    closed: boolean;
    closed_at: string;
  };
  /** By category name. */
  categories: BudgetCategoryRow[];
}

/** What one category carries over. */
export interface RolloverLine {
  category: string;
  budgeted: number;
  spent: number;
  remaining: number;
  mode: string;
  rollover_amount: number;
}

type StatusReply<S extends string> = { status: S };

/** Each command's arguments and result, by name. */
export interface Commands {
  // ---- the shell -------------------------------------------------------------
  /** Always true. */
  is_backend_ready: { args: NoArgs; result: boolean };
  /** The agent engine's address: "http://127.0.0.1:" and a port. */
  get_backend_url: { args: NoArgs; result: string };
  /** Opens `url` with the desktop's handler without waiting for it. */
  open_external: { args: { url: string }; result: null };

  // ---- assistant features this build does not carry: fixed answers ----------
  list_memories: { args: NoArgs; result: { memories: unknown[] } };
  delete_memory: { args: { memory_id: string }; result: StatusReply<'deleted'> };
  list_memory_suggestions: { args: NoArgs; result: { suggestions: unknown[] } };
  review_memory_suggestion: { args: { suggestion_id: string; action: string }; result: StatusReply<'ok'> };
  get_memory_dashboard: {
    args: NoArgs;
    result: { learning_count: number; memory_count: number; playbook_count: number; suggestion_count: number };
  };
  list_playbooks: { args: NoArgs; result: { playbooks: unknown[] } };
  delete_playbook: { args: { playbook_id: string }; result: StatusReply<'deleted'> };
  list_learnings: { args: NoArgs; result: { learnings: unknown[] } };
  delete_learning: { args: { learning_id: string }; result: StatusReply<'deleted'> };
  set_cost_budgets: {
    args: { daily_budget_cents?: number | null; monthly_budget_cents?: number | null };
    result: StatusReply<'ok'>;
  };
  get_budget_status: {
    args: NoArgs;
    result: {
      daily_budget_cents: number | null;
      daily_spent_cents: number;
      monthly_budget_cents: number | null;
      monthly_spent_cents: number;
    };
  };
  /** The agent engine's finished tasks; this program keeps none, so `tasks` is always empty. */
  get_task_history: {
    args: { limit?: number | null; offset?: number | null };
    result: { tasks: TaskHistoryRow[]; total: number };
  };
  connections_status: {
    args: NoArgs;
    result: { connections: unknown[]; total_available: number; total_connected: number };
  };
  /** The host reads none of the report's fields. */
  telemetry_track_app_ready: { args: AppReadyReport; result: StatusReply<'ok'> };
  /** `admin_key` is sent by the admin console and not read. */
  telemetry_fetch_analytics: { args: { admin_key?: string | null }; result: { events: unknown[]; total: number } };

  // ---- brokerage, tool servers, OAuth: not in this build ---------------------
  snaptrade_has_credentials: {
    args: NoArgs;
    result: { client_id_preview: string | null; configured: boolean; user_registered: boolean };
  };
  /** Refused: "SnapTrade module not yet available in this build." */
  snaptrade_save_credentials: { args: { client_id: string; consumer_key: string }; result: never };
  snaptrade_clear_credentials: { args: NoArgs; result: StatusReply<'cleared'> };
  snaptrade_list_authorizations: { args: NoArgs; result: { authorizations: unknown[] } };
  /** Refused: "SnapTrade module not yet available in this build." */
  snaptrade_start_connect: { args: { broker_slug: string }; result: never };
  /** Refused: "SnapTrade module not yet available in this build." */
  snaptrade_remove_authorization: { args: { authorization_id: string }; result: never };
  snaptrade_get_auto_trade: { args: { broker_slug?: string | null }; result: { enabled: boolean } };
  /** Answers `enabled` false whatever was asked. */
  snaptrade_set_auto_trade: {
    args: { enabled: boolean; broker_slug?: string | null };
    result: { enabled: boolean; status: 'ok' };
  };
  mcp_list: { args: NoArgs; result: { servers: unknown[] } };
  mcp_list_providers: { args: { query?: string | null; category?: string | null }; result: unknown[] };
  mcp_list_registry: {
    args: { query?: string | null; exclude_official?: boolean | null; limit?: number | null; offset?: number | null };
    result: { entries: unknown[]; total: number };
  };
  mcp_get_tools_detailed: { args: { name: string }; result: { tools: unknown[] } };
  /** Refused: "MCP module not yet available in this build." (so are the MCP commands below) */
  mcp_add_http: { args: { name: string; url: string; oauth_provider_id?: string | null }; result: never };
  mcp_add_local: {
    args: { name: string; command: string; args?: string[] | null; env?: JsonArg };
    result: never;
  };
  mcp_save_api_key: { args: { provider_id: string; api_key: string }; result: never };
  mcp_connect_and_register: { args: { name: string }; result: never };
  mcp_disconnect_and_unregister: { args: { name: string }; result: never };
  mcp_test_tool: { args: { server_name: string; tool_name: string; args?: JsonArg }; result: never };
  mcp_approve_command: { args: { name: string }; result: never };
  /** Refused: "OAuth module not yet available in this build." */
  oauth_start: { args: { provider_id: string }; result: never };
  /** Refused: "OAuth module not yet available in this build." */
  oauth_complete_from_poll: { args: { provider_id: string; poll_token: string }; result: never };

  // ---- bank side and transaction store ---------------------------------------
  /** Deletes the automatic classifications, keeping the user's own. */
  teller_invalidate_auto_categories: { args: NoArgs; result: { deleted: number; preserved_overrides: number } };
  /** Newest first, at most 10,000. */
  transaction_query_advanced: { args: { filter_json: TransactionFilter }; result: { transactions: QueriedTransaction[] } };
  /** `period_key` is "YYYY-MM" or "YYYY". */
  cashflow_sankey_get: { args: { period_key: string; options_json: SankeyOptions }; result: SankeyPayload };
  /** At most eight findings about the newest month. */
  teller_get_anomalies: { args: NoArgs; result: { insights: AnomalyInsight[] } };
  /** `zip_path` must be a path that an open dialog answered. */
  teller_save_credentials: { args: { app_id: string; zip_path: string }; result: StatusReply<'ok'> };
  teller_has_credentials: { args: NoArgs; result: { configured: boolean; app_id_preview: string | null } };
  teller_clear_credentials: { args: NoArgs; result: StatusReply<'cleared'> };
  teller_list_enrollments: { args: NoArgs; result: { enrollments: TellerEnrollmentSummary[] } };
  /** Without stored enrollments: only `status` and `purged` null. */
  teller_remove_enrollment: {
    args: { enrollment_id: string };
    result: { status: 'removed'; enrollment_id?: string; purged: PurgeCounts | null };
  };
  /** Fetched now; a bank that failed adds a warning instead of accounts. */
  teller_get_accounts: {
    args: NoArgs;
    result: { accounts: (TellerAccount & { enrollment_id: string })[]; warnings: string[] };
  };
  teller_get_balance: { args: { account_id: string }; result: { balance: TellerBalance } };
  teller_list_institutions: { args: NoArgs; result: InstitutionList };
  /** Opens the bank link in the browser; "teller_enrollment_complete" follows. */
  teller_start_connect: { args: NoArgs; result: StatusReply<'connecting'> };
  /** A merchant's logo from the logo service, as a data address; never rejects. */
  get_merchant_logo: { args: { domain: string }; result: { found: true; url: string } | { found: false } };
  /** One exchange of community merchant profiles with the cloud; never rejects. */
  merchant_intel_sync: { args: NoArgs; result: { ok: true } };
  /** `amount` is the signed amount written as a number in text; rejects only with "No description provided". */
  teller_explain_transaction: { args: { description: string; amount: string }; result: TransactionExplanation };

  // ---- transaction edits and tags --------------------------------------------
  /** Fails with "Note exceeds maximum length of 1000 characters". */
  transaction_note_set: { args: { tx_id: string; note: string }; result: { ok: true; tx_id: string } };
  /** Links every tag to every transaction; the counts are of the ids sent. */
  transaction_tags_add: {
    args: { tx_ids_json: string[]; tag_ids_json: string[] };
    result: { ok: true; tx_count: number; tag_count: number };
  };
  transaction_tags_remove: {
    args: { tx_ids_json: string[]; tag_ids_json: string[] };
    result: { ok: true; tx_count: number; tag_count: number };
  };
  /**
   * Stores the lines only when they add up to the transaction's amount within
   * 0.01, signs included; else fails with "Split total (…) does not match parent amount (…)".
   */
  transaction_split_set: {
    args: { tx_id: string; split_lines_json: SplitLineDraft[] };
    result: { ok: true; tx_id: string; split_count: number };
  };
  transaction_split_clear: { args: { tx_id: string }; result: { ok: true; tx_id: string } };
  transaction_edit_state_get: { args: { tx_id: string }; result: TransactionEditState };
  /** Never rejects; `errors` ("<kind>: <text>") only when a change failed. */
  transaction_bulk_edit: {
    args: { apply_json: BulkEditRequest };
    result: { ok: boolean; affected: number; errors?: string[] };
  };
  /** Ordered by name. */
  tags_list: { args: NoArgs; result: { tags: Tag[] } };
  /** Fails with "Failed to create tag: …", among others for a name that exists. */
  tags_create: {
    args: { name: string; color: string };
    result: { tag: { id: string; name: string; color: string } };
  };

  // ---- manual accounts -------------------------------------------------------
  /** Ordered by name; each account's valuations newest first. */
  manual_accounts_list: {
    args: NoArgs;
    result: { ok: true; accounts: { account: ManualAccount; history: ManualValuation[] }[] };
  };
  /** Fails with "Account name is required" or "Account kind is required (e.g. asset_cash, liability_credit)". */
  manual_accounts_upsert: { args: { account_json: ManualAccountDraft }; result: { ok: true; account_id: string } };
  /** Also for an unknown id. */
  manual_accounts_delete: { args: { account_id: string }; result: { ok: true; account_id: string } };
  /** Makes `value` the current value; fails on an `effective_date` that is not "YYYY-MM-DD". */
  manual_accounts_history_add: {
    args: { account_id: string; value: number; effective_date: string };
    result: { ok: true; id: string; account_id: string; value: number; effective_date: string };
  };

  // ---- CSV import and export -------------------------------------------------
  /**
   * `source_type`: "csv_generic" or "mint_csv". Reads only a file chosen in the open dialog or uploaded;
   * fails with "This file is not a CSV text file", "CSV file is empty" or the read failure.
   */
  transactions_import_preview: {
    args: { file_path: string; source_type: string };
    result: ImportPreview;
  };
  /** Rows without a readable date or amount stay staged with their reason and count in `error_count`. */
  transactions_import_map: {
    args: { job_id: string; mapping_json: ImportColumns };
    result: { ok: true; job_id: string; mapped_count: number; error_count: number };
  };
  transactions_import_validate: { args: { job_id: string }; result: ImportValidation };
  /** Committed transactions get ids "imp_" and a UUID. */
  transactions_import_commit: {
    args: { job_id: string; options_json: ImportCommitOptions };
    result: { ok: true; job_id: string; committed_count: number; skipped_count: number; failed_count: number };
  };
  /**
   * Fails with "Unknown export_type: …" for a layout none of the five. `matched_count`: how many transactions
   * matched when the transactions layout was cut at its limit (the newest 10,000).
   */
  transactions_export_csv: {
    args: { scope_json: ExportScope };
    result: { ok: true; csv_data: string; row_count: number; matched_count?: number };
  };

  // ---- budgets, bills and notifications --------------------------------------
  budget_month_get: {
    args: { month: string };
    result: { ok: true; data: BudgetMonthRecord } | { ok: true; data: null; message: string };
  };
  /** `categories_json`: items { id?, category, budgeted, rollover_mode? }. */
  budget_month_set: {
    args: { month: string; categories_json: JsonArg };
    result: { ok: true; month: string; category_count: number; income_planned: number; expense_planned: number };
  };
  /** `close_mode_json`: { default_mode?, target_month? }. */
  budget_month_close: {
    args: { month: string; close_mode_json: JsonArg };
    result: { ok: true; month: string; target_month: string; total_rollover_out: number; details: RolloverLine[] };
  };
  budget_rollover_preview: {
    args: { from_month: string; to_month: string };
    result: { ok: true; from_month: string; to_month: string; total_rollover: number; items: RolloverLine[]; applied: false };
  };
  /** Categories that `to_month` has no row for are not carried; they are listed in `missing_targets`. */
  budget_rollover_apply: {
    args: { from_month: string; to_month: string };
    result: {
      ok: true;
      from_month: string;
      to_month: string;
      total_rollover: number;
      items: { category: string; rollover_amount: number }[];
      missing_targets: { category: string; rollover_amount: number }[];
      applied: true;
    };
  };
  /** Both ends "YYYY-MM-DD", included; skipped bills are left out. */
  bills_calendar_get: {
    args: { range_start: string; range_end: string };
    result: { ok: true; range_start: string; range_end: string; events: BillEvent[]; count: number };
  };
  /** `frequency_days`: a whole number from 0 to 3660. */
  bills_calendar_create_event: {
    args: {
      merchant_key: string;
      title: string;
      expected_amount: number;
      due_date: string;
      frequency_days: number;
      confidence: number;
    };
    result: { ok: true; event: BillEvent & { frequency_days: number; last_date: string } };
  };
  bills_calendar_update_event: {
    args: { event_id: string; title: string; expected_amount: number; due_date: string };
    result: { ok: true; event: BillEvent };
  };
  bills_calendar_delete_event: { args: { event_id: string }; result: { ok: true; event_id: string } };
  bills_calendar_skip: { args: { event_id: string }; result: { ok: true; event_id: string; status: 'skipped' } };
  /** `paid_tx_id` may be empty. */
  bills_calendar_mark_paid: {
    args: { event_id: string; paid_tx_id: string };
    result: { ok: true; event_id: string; paid_tx_id: string };
  };
  /** Rewrites the bills inferred from recurring charges, 60 days ahead. */
  bills_calendar_refresh_auto_events: { args: NoArgs; result: { generated_count: number; ok: true } };
  notifications_check: {
    args: NoArgs;
    result: { ok: true; rules_checked: number; notifications_sent: number };
  };
  /** `rule_type`: "bill_due" or "large_txn" (any other gives a plain test). */
  notifications_test: {
    args: { rule_type: string };
    result: { ok: true; test_type: string; payload: NotificationPayload };
  };
  notification_rules_get: { args: NoArgs; result: { ok: true; rules: Required<NotificationRule>[] } };
  notification_rules_set: { args: { rules_json: NotificationRule[] }; result: { ok: true; rule_count: number } };

  // ---- households ------------------------------------------------------------
  household_workspace_list: { args: NoArgs; result: { ok: true; workspaces: HouseholdWorkspace[] } };
  /** The owner is the signed-in cloud user; rejects while no user is signed in. */
  household_workspace_create: { args: { name: string }; result: { ok: true; workspace_id: string } };
  household_workspace_update: { args: { workspace_id: string; name: string }; result: { ok: true } };
  household_workspace_delete: { args: { workspace_id: string }; result: { ok: true } };
  household_member_list: { args: { workspace_id: string }; result: { ok: true; members: HouseholdMember[] } };
  /** `role` "" means "member"; a user who is a member already keeps the stored `member_id`. */
  household_member_invite: {
    args: { workspace_id: string; user_id: string; display_name: string; role: string };
    result: { ok: true; member_id: string };
  };
  /** Rejects the role "owner". */
  household_member_update: { args: { member_id: string; patch_json: HouseholdMemberPatch }; result: { ok: true } };
  household_member_remove: { args: { member_id: string }; result: { ok: true } };
  /** Sends every workspace with its members to the cloud; the cloud's answer, or null. */
  household_sync_push: { args: NoArgs; result: { ok: true; workspace_count: number } | null };
  /** Merges the cloud's copy; nothing local is deleted. */
  household_sync_pull: {
    args: NoArgs;
    result: { ok: true; merged_workspaces: number; partial_errors?: string[] };
  };

  // ---- cloud account ---------------------------------------------------------
  /** Never rejects; `account` is {} when the desktop kept none. */
  cloud_account_status: {
    args: NoArgs;
    result: { authenticated: false } | { authenticated: true; account: CloudAccount };
  };
  /** Rejects with the server's "code: message" text or the transport's. */
  cloud_login: { args: { email: string; password: string }; result: CloudSignedIn };
  /** The name goes to the server as `name`. */
  cloud_register: {
    args: { email: string; password: string; display_name: string };
    result: CloudSignedIn | { status: 'verification_required'; email: string };
  };
  cloud_verify_email: { args: { email: string; code: string }; result: CloudSignedIn };
  /** `purpose`: "signup_verify" or "password_reset". */
  cloud_resend_code: { args: { email: string; purpose: string }; result: StatusReply<'ok'> };
  cloud_forgot_password: { args: { email: string }; result: StatusReply<'ok'> };
  cloud_reset_password: { args: { email: string; code: string; new_password: string }; result: StatusReply<'ok'> };
  /** `provider`: "google" or "apple". Opens the browser; "cloud_oauth_complete" follows. */
  cloud_oauth_start: { args: { provider: string }; result: StatusReply<'connecting'> };
  /** Checks the access token with the auth server before keeping the session. */
  cloud_oauth_login: { args: { access_token: string; refresh_token: string }; result: CloudSignedIn };
  /** Ends the session on this desktop only. Never rejects. */
  cloud_logout: { args: NoArgs; result: { ok: true } };

  // ---- the marketplace and the seller's payout account ----------------------
  // Search, listing and reviews need no sign-in; every other requesting
  // command rejects with "Not logged in — please sign in first." while signed
  // out. Except for `marketplace_purchase`, a refusal of the cloud is
  // answered as its body (CloudErrorBody), not rejected.
  /** `sort` and `page` are not sent. */
  marketplace_search: {
    args: { query?: string | null; category?: string | null; sort?: string | null; page?: number | null };
    result: { listings: MarketplaceListing[]; total: number } | CloudErrorBody;
  };
  marketplace_listing_detail: {
    args: { listing_id: string };
    result:
      | {
          listing: MarketplaceListing;
          developer: { name: string; account_id: string | null };
          reviews: MarketplaceReview[];
          related_skills: MarketplaceListing[];
        }
      | CloudErrorBody;
  };
  /** `sort` is not sent. */
  marketplace_reviews: {
    args: { listing_id: string; sort?: string | null };
    result: { reviews: MarketplaceReview[]; total: number; average_rating: number } | CloudErrorBody;
  };
  /** `rating` 0 to 255 passes; the cloud takes 1 to 5. `skill_id` is not sent. */
  marketplace_submit_review: {
    args: { skill_id: string; listing_id: string; rating: number; comment?: string | null };
    result: { ok: true; review: MarketplaceReview } | CloudErrorBody;
  };
  /** Rejects with the cloud's "detail" or "error" text, else its whole body. `price_cents` is not sent. */
  marketplace_purchase: {
    args: { listing_id: string; skill_id: string; price_cents?: number | null };
    result: MarketplaceInstalled;
  };
  marketplace_purchased: { args: NoArgs; result: { purchases: MarketplacePurchase[] } | CloudErrorBody };
  marketplace_install: { args: { skill_id: string }; result: MarketplaceInstalled | CloudErrorBody };
  /** Nothing is installed on this desktop in this build. */
  marketplace_get_installed: { args: NoArgs; result: { plugins: { id: string }[]; stub: true } };
  /** Rejects with "marketplace uninstall not yet implemented". */
  marketplace_uninstall: { args: { skill_id: string }; result: never };
  install_featured_skill: { args: { skill_id: string }; result: { installed: false; name: string; skill_id: string } };
  /** The page opens `url`; rejects with "Stripe returned no onboarding URL. Server response: …" without one. */
  connect_onboard: {
    args: NoArgs;
    result: { url: string; onboarding_url?: string; account_id?: string; stripe_connect_status?: string };
  };
  /** Rejects with the cloud's text or "Failed to fetch balance". */
  connect_balance: { args: NoArgs; result: ConnectBalance };
  /** Rejects with the cloud's text or "Failed to refresh Connect status". */
  connect_refresh: { args: NoArgs; result: ConnectStatus };
  /** Reject with the cloud's "detail" text or "Delete failed". */
  dev_delete_listing: { args: { listing_id: string }; result: { ok: true; deleted: string } };
  dev_delete_submission: { args: { submission_id: string }; result: { ok: true; deleted: string } };

  // ---- category rules: conditions_json and actions_json are JSON texts ------
  category_rules_list: { args: NoArgs; result: { rules: CategoryRule[] } };
  /** `stage` is "default" when absent. */
  category_rules_create: {
    args: { conditions_json: string; actions_json: string; stage?: string | null };
    result: { id: string; ok: true };
  };
  /** Replaces the rule's conditions, actions, stage ("default" when absent) and enabled flag. */
  category_rules_update: {
    args: { id: string; conditions_json: string; actions_json: string; stage?: string | null; enabled?: boolean | null };
    result: { ok: true };
  };
  category_rules_delete: { args: { id: string }; result: { ok: true } };
  category_rules_test: { args: { id: string }; result: RuleTestResult };


  // ---- finance results the shared cache loads ----------------------------------
  // The smart analysis and the insights are answered; each of the others
  // that no native handler answers yet is refused with
  // "Command <name> not found" (`teller_get_anomalies` above is answered).
  /** Fails with "No transactions found. Please connect a bank account first." */
  teller_smart_analyze: { args: NoArgs; result: SmartAnalysis };
  /** Fails with "No transaction data available. Sync your bank accounts first.", "No LLM configured. ..." or "LLM call failed: ...". */
  teller_get_insights: { args: NoArgs; result: InsightsResult };
  /**
   * `goals_json` and `retirement_json` are JSON texts (`PlanGoal[]`, `PlanRetirement`; blank for none).
   * Fails with "Invalid goals_json: ...", "Invalid retirement_json: ...", smart analysis's text or
   * "No classified transaction snapshot available. Run Teller sync first."
   */
  financial_plan_generate: {
    args: { risk_tolerance: string; goals_json: string; additional_context: string; retirement_json: string };
    result: FinancialPlan;
  };
  teller_get_dashboard: { args: NoArgs; result: never };
  /** With `newest`, only that many of the newest transactions. */
  teller_get_dashboard_cached: { args: { newest?: number }; result: never };
  /** The months ("YYYY-MM") that hold the stored dashboard's transactions, oldest first; fails with the store's error. */
  teller_transaction_months: { args: NoArgs; result: { months: string[] } };
  /** How many classifications it stored, how many rows went to the categoriser, how many came from merchant profiles. */
  teller_categorize_pending: { args: NoArgs; result: { classified: number; llm_count: number; seed_overrides: number } };

  // ---- the chat assistant ------------------------------------------------------
  /**
   * One Markdown report for a plain-language question. `answer` is "__insights__" when the question asks
   * for saving advice: the page then shows `teller_get_insights` instead. Fails with "Query cannot be empty"
   * or "No transaction data available. Sync your bank accounts first.".
   */
  teller_chat: { args: { query: string }; result: { answer: string } };

  // ---- saved instructions ----------------------------------------------------
  /** Every schedule, in the order of creation; never fails. */
  schedule_list: { args: NoArgs; result: Schedule[] };
  /**
   * Fails with "name, instruction, and cron are required", the expression's error ("Invalid minute field
   * '61': value 61 out of bounds 0-59", "Cron expression must have exactly 5 fields (minute hour day month
   * weekday)", ...) or a write error.
   */
  schedule_create: {
    args: { name: string; instruction: string; cron: string; schedule_label: string };
    result: Schedule;
  };
  /**
   * Fails with "Schedule not found", "name cannot be empty", "instruction cannot be empty", "cron cannot be
   * empty", the expression's error or a write error.
   */
  schedule_update: { args: { id: string; patch: SchedulePatch }; result: Schedule };
  /** Fails with "Schedule not found" or a write error. */
  schedule_delete: { args: { id: string }; result: { status: 'deleted' } };

  // ---- cash-flow simulator ---------------------------------------------------
  // Each fails with "No cached transactions. Connect a bank account first." over
  // an empty store, and (but the scenarios) with the balance fetch's own text.
  /** `horizon_days`: 90 when absent; 0 counts as 1, above 365 as 365. */
  simulator_forecast: { args: { horizon_days?: number | null; account_ids?: string[] | null }; result: ForecastResult };
  /** Fails with "Invalid date: ..." or "Date must be in the future". */
  simulator_forecast_at: { args: { date: string }; result: ForecastAtDay };
  /** `date` defaults to today, `description` to "Purchase"; `recurring` is a frequency label. */
  simulator_decide: {
    args: { amount: number; date?: string | null; description?: string | null; recurring?: string | null };
    result: DecisionResult;
  };
  /** Fails with "Invalid scenario: ..." or a text naming what the scenario lacks. */
  simulator_what_if: { args: { scenario: WhatIfScenario }; result: WhatIfResult };
  simulator_scenarios: { args: NoArgs; result: SimulatorScenarios };

  // ---- the financial planner: manual income sources ---------------------------
  /** Ordered by name; fails with the store's error. */
  manual_income_list: { args: NoArgs; result: { ok: true; sources: ManualIncomeSource[] } };
  /** `source_json` must be an object; a missing or blank `source_id` gets a new UUID. */
  manual_income_upsert: { args: { source_json: ManualIncomeSource }; result: { ok: true; source_id: string } };
  /** An unknown id succeeds. */
  manual_income_delete: { args: { source_id: string }; result: { ok: true; source_id: string } };
  manual_income_clear_all: { args: NoArgs; result: { ok: true; removed: number } };

  // ---- language-model settings -----------------------------------------------
  load_llm_config: { args: NoArgs; result: LlmSettings };
  /** `config`: the settings document, an object or null. */
  save_llm_config: { args: { config: JsonArg }; result: StatusReply<'saved'> };
  /** Fails with the provider's or the check's error text. */
  test_llm_connection: {
    args: { provider: string; api_key: string; model: string; base_url?: string | null };
    result: { ok: true; message: string };
  };

  // ---- vault -----------------------------------------------------------------
  vault_get: { args: { field_path: string }; result: { value: string | null } };
  vault_set: { args: { field_path: string; value: string }; result: StatusReply<'saved'> };
  vault_delete: { args: { field_path: string }; result: { deleted: boolean } };
  vault_list: { args: { prefix: string }; result: { keys: string[] } };

  // ---- user profile and files ------------------------------------------------
  /** The stored JSON value, whatever its type, or the default profile. */
  get_user_profile: { args: NoArgs; result: unknown };
  save_user_profile: { args: { profile: JsonArg }; result: StatusReply<'saved'> };
  save_user_file: {
    args: { file_type: 'user' | 'myinfo' | 'memory'; content: string };
    result: { path: string; status: 'saved' };
  };
  check_user_files: { args: NoArgs; result: { memory_md: boolean; user_md: boolean } };
  /** `shown_path`: the same path with the home folder as "~". */
  get_log_dir: { args: NoArgs; result: { path: string; shown_path?: string } };
  /** `path` must be a path that a save dialog answered. */
  export_file: { args: { path: string; content: string }; result: SavedFile };
  export_file_binary: { args: { path: string; data_base64: string }; result: SavedFile };

  // ---- host plugins the page uses --------------------------------------------
  'plugin:app|version': { args: NoArgs; result: string };
  'plugin:window|set_title': { args: { value: string; label?: string | null }; result: null };
  /** Registers a listener; answers the event id that the host gave it. */
  'plugin:event|listen': { args: { event: string; target?: { kind: string }; handler?: number }; result: number };
  'plugin:event|unlisten': { args: { event: string; eventId: number }; result: null };
  /** Null when cancelled; a list of paths with `multiple`. */
  'plugin:dialog|open': { args: { options?: OpenDialogOptions | null }; result: string | string[] | null };
  /** The chosen path, or null when the user cancelled. */
  'plugin:dialog|save': { args: { options?: SaveDialogOptions | null }; result: string | null };
  'plugin:dialog|message': { args: { message: string; title?: string | null; kind?: string | null }; result: string };
  /** The file's bytes as numbers; a byte body (octet-stream) arrives as an ArrayBuffer. */
  'plugin:fs|read_file': { args: { path: string }; result: number[] | ArrayBuffer };
  /**
   * Null when the update endpoint names no newer version for this platform.
   * Fails with "update check failed: ..." or "invalid update manifest: ...".
   */
  'plugin:updater|check': { args: NoArgs; result: UpdateFound | null };
  /**
   * Downloads the update that the latest check answered under `rid`, verifies
   * its signature and installs it; it runs after "plugin:process|restart".
   * `onEvent` (a progress channel) is accepted and not used: no progress is
   * reported. Fails with the reason, installing nothing.
   */
  'plugin:updater|download_and_install': { args: { rid: number; onEvent?: unknown }; result: null };

  // ---- start-up: deep links, updates, restart, the cloud backup --------------
  /** The "wexo://" address that started the program, as a one-entry list; null without one. */
  'plugin:deep-link|get_current': { args: NoArgs; result: string[] | null };
  'plugin:process|restart': { args: NoArgs; result: null };
  /** The stored vault key's text form ("wexo-vk-..."), made first when none is stored. */
  vault_ensure_key: { args: NoArgs; result: { vault_key: string } };
  /** Encrypts the bank credentials under the vault key and uploads them; fails without a key or a sign-in. */
  vault_sync_push: { args: NoArgs; result: { status: 'ok' } };
  /** Uploads the local bank credentials when a key exists and the account has no backup; never fails. */
  vault_sync_backfill: { args: NoArgs; result: { pushed: boolean } };
  /** Restores the bank credentials from the backup with the stored key; never fails. */
  vault_sync_auto_pull: { args: NoArgs; result: { pulled: boolean } };

  // ---- vault key, cloud backup and phone pairing ------------------------------
  vault_has_key: { args: NoArgs; result: { has_key: boolean } };
  /** A new key that replaces the stored one. */
  vault_generate_key: { args: NoArgs; result: { vault_key: string } };
  vault_get_key_display: { args: NoArgs; result: { vault_key: string | null } };
  /**
   * Restores the backup with a typed key and keeps the key; `restored` is false when the account has no
   * backup. Fails with "Decryption failed — wrong vault key or corrupted data" and the key's own messages.
   */
  vault_sync_pull: { args: { vault_key: string }; result: { restored: boolean } };
  /** Never fails. */
  vault_sync_status: { args: NoArgs; result: VaultSyncStatus };
  vault_sync_delete: { args: NoArgs; result: { status: 'deleted' } };
  /** Never fails. */
  pair_check_ready: { args: NoArgs; result: PairingReadiness };
  /** Hands the bank credentials to the phone that shows the six-digit `code`. */
  pair_complete_exchange: { args: { code: string }; result: { message: string; ok: true } };

  // ---- sent by the page, answered by no handler of this program --------------
  // The host refuses each with "Command <name> not found".
  get_hardware_info: { args: NoArgs; result: never };
  apply_setup_config: { args: { config: JsonArg }; result: never };
  continue_task: { args: { task_id: string; message: string }; result: never };
  schedule_create_group: { args: Record<string, unknown>; result: never };
  /** The relay's passphrase; the relay has no passphrase command in this build. */
  cloud_relay_set_passphrase: { args: { passphrase: string }; result: never };
  // The skills' network firewall.
  firewall_get_config: { args: NoArgs; result: never };
  firewall_save_config: {
    args: { enabled: boolean; mode: string; allowlist: string[]; blocklist: string[] };
    result: never;
  };
  firewall_check_domain: { args: { domain: string }; result: never };
  firewall_reset_defaults: { args: NoArgs; result: never };
  firewall_get_log: { args: { limit: number }; result: never };
  firewall_clear_log: { args: NoArgs; result: never };
  // A marketplace developer's payouts that no native handler answers (the balance, onboarding and refresh are
  // typed with the marketplace's commands).
  payout_history: { args: NoArgs; result: never };
  connect_status: { args: NoArgs; result: never };
  connect_dashboard: { args: NoArgs; result: never };
  connect_withdraw: { args: { amount_cents: number }; result: never };
  // ---- marketplace screen: the cloud's developer, request and checkout calls, sent by message id ----
  bounty_list: { args: { status: string }; result: never };
  bounty_fund: { args: { title: string; description: string; reward_cents: number }; result: never };
  marketplace_checkout: { args: { listing_id: string; skill_id: string }; result: never };
  request_refund: { args: { purchase_id: string; reason: string }; result: never };
  submit_skill: {
    args: {
      skill_id: string;
      name: string;
      description: string;
      category: string;
      icon: string;
      icon_image?: string;
      version: string;
      price_cents: number;
      tags: string[];
      source_code: string;
      skill_json: Record<string, unknown>;
    };
    result: never;
  };
  developer_get_submissions: { args: NoArgs; result: never };
  dev_my_listings: { args: NoArgs; result: never };
  dev_dashboard_stats: { args: NoArgs; result: never };
  dev_sales_history: { args: { limit: number }; result: never };
  dev_reviews: { args: NoArgs; result: never };
  dev_profile_get: { args: { user_id: string }; result: never };
  dev_profile_update: {
    args: { bio: string; skills: string[]; experience: string; portfolio_url: string; github_url: string };
    result: never;
  };
  // The admin console's review queue, the task analytics and the workflows: no native handler answers them.
  admin_list_submissions: { args: { admin_key: string; status: string; page: number }; result: never };
  admin_review_submission: {
    args: { admin_key: string; submission_id: string; action: 'approve' | 'reject'; notes: string };
    result: never;
  };
  analytics_summary: { args: { period: string }; result: never };
  analytics_by_skill: { args: { period: string }; result: never };
  analytics_by_date: { args: { period: string }; result: never };
  workflow_list: { args: NoArgs; result: never };
  workflow_create: { args: { name: string; steps: JsonArg; trigger: JsonArg; on_error: string }; result: never };
  workflow_delete: { args: { workflow_id: string }; result: never };
  workflow_run: { args: { workflow_id: string }; result: never };
  workflow_history: { args: { workflow_id: string }; result: never };

  // ---- the accounts screen: net-worth history and the cloud backup's status ---
  /** The last `months_back` months with snapshots, ascending; fails with "months_back must be at most 1200, got N". */
  teller_networth_timeline: {
    args: { months_back?: number };
    result: { timeline: { month: string; net_worth: number }[] };
  };
  /** The last `days_back` dates with snapshots, ascending; fails with "days_back must be at most 36525, got N". */
  teller_networth_timeline_daily: {
    args: { days_back?: number };
    result: { timeline: { date: string; net_worth: number }[] };
  };

  // ---- tasks area and webhooks: the agent engine's records -------------------
  // The run history (`get_task_history` above), the scheduled jobs and the
  // webhooks belong to the agent engine; no handler of this program answers
  // these, and the host refuses each with "Command <name> not found".
  get_suspended_tasks: { args: NoArgs; result: never };
  get_task_detail: { args: { task_id: string }; result: never };
  resume_suspended_task: { args: { task_id: string }; result: never };
  replay_task: { args: { task_id: string }; result: never };
  delete_task_history: { args: { task_id: string }; result: never };
  clear_task_history: { args: NoArgs; result: never };
  job_list: { args: NoArgs; result: never };
  job_create: { args: { instruction: string; cron?: string; name?: string }; result: never };
  job_delete: { args: { id: string; job_type: 'scheduled' }; result: never };
  job_toggle: { args: { id: string; enabled: boolean }; result: never };
  job_get: { args: { id: string }; result: never };
  job_rename: { args: { id: string; name: string }; result: never };
  webhook_list: { args: NoArgs; result: never };
  webhook_create: {
    args: { name: string; skill_id: string; instruction_template: string; secret?: string };
    result: never;
  };
  webhook_update: { args: { hook_id: string; enabled: boolean }; result: never };
  webhook_delete: { args: { hook_id: string }; result: never };
  webhook_history: { args: { hook_id: string }; result: never };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandResult<K extends CommandName> = Commands[K]['result'];
