// The Runs screen's rows: how a history item, a task event and a run's detail
// become a row, and how a row's figures read. Pure functions, no Angular.

import { answerFields } from '../../core/native/rpc-answer';

export type RunState =
  | 'RUNNING'
  | 'COMPLETED'
  | 'FAILED'
  | 'CANCELLED'
  | 'REJECTED'
  | 'WAITING_FOR_INPUT'
  | 'WAITING_FOR_DEPENDENCY'
  | 'WAITING_FOR_PERMISSION'
  | 'PENDING_PASSPHRASE'
  | 'PENDING'
  | 'UNKNOWN'
  | (string & {});

export type StatusFilter = 'all' | 'RUNNING' | 'COMPLETED' | 'FAILED';

export interface AuditEntry {
  timestamp: string;
  action: string;
  details: string;
}

export interface RunUsage {
  provider: string;
  model: string;
  total_tokens: number | null;
  cost_usd: number | null;
}

export interface Verification {
  status: string;
  mode: string;
  confidence: number | null;
  summary: string;
  missing_checks: string[];
  evidence: string[];
}

export interface RunRow {
  id: string;
  instruction: string;
  type: string;
  riskLevel: string;
  state: RunState;
  createdAt: string;
  auditTrail: AuditEntry[];
  usage: RunUsage | null;
  traceRunId: string;
  verification: Verification | null;
  promptVersions: unknown;
  taskContract: unknown;
  resultSummary: string;
  expanded: boolean;
  detailLoading: boolean;
  detailLoaded: boolean;
  detailError: string;
  actionPending: boolean;
}

const text = (value: unknown): string => (value === undefined || value === null ? '' : String(value));
const numberOrNull = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.map(text) : []);

function auditTrailFrom(value: unknown): AuditEntry[] {
  if (!Array.isArray(value)) return [];
  return value.map((entry) => {
    const e = answerFields(entry);
    return { timestamp: text(e['timestamp']), action: text(e['action']), details: text(e['details']) };
  });
}

function usageFrom(value: unknown): RunUsage | null {
  if (typeof value !== 'object' || value === null) return null;
  const u = answerFields(value);
  return {
    provider: text(u['provider']),
    model: text(u['model']),
    total_tokens: numberOrNull(u['total_tokens']),
    cost_usd: numberOrNull(u['cost_usd']),
  };
}

function verificationFrom(value: unknown): Verification | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = answerFields(value);
  return {
    status: text(v['status']),
    mode: text(v['mode']),
    confidence: numberOrNull(v['confidence']),
    summary: text(v['summary']),
    missing_checks: texts(v['missing_checks']),
    evidence: texts(v['evidence']),
  };
}

/** A row with the defaults of every field the item leaves out. */
function blankRow(id: string, now: string): RunRow {
  return {
    id,
    instruction: '',
    type: 'GENERAL',
    riskLevel: 'LOW',
    state: 'UNKNOWN',
    createdAt: now,
    auditTrail: [],
    usage: null,
    traceRunId: '',
    verification: null,
    promptVersions: null,
    taskContract: null,
    resultSummary: '',
    expanded: false,
    detailLoading: false,
    detailLoaded: false,
    detailError: '',
    actionPending: false,
  };
}

/** The `task_id` values of the suspended-task answer; anything but a list gives none. */
export function suspendedIdsFrom(answer: unknown): Set<string> {
  if (!Array.isArray(answer)) return new Set();
  return new Set(answer.map((item) => answerFields(item)['task_id']).filter((id) => id !== undefined && id !== null).map(text));
}

/** One history item as a row; a suspended task shows as waiting for a dependency whatever its own state. */
export function runRowFrom(item: unknown, suspended: ReadonlySet<string>, now: string): RunRow {
  const f = answerFields(item);
  const id = text(f['id'] ?? f['task_id']);
  const row = blankRow(id, text(f['created_at'] ?? f['createdAt']) || now);
  row.instruction = text(f['instruction']);
  row.type = text(f['type']).toUpperCase() || 'GENERAL';
  row.riskLevel = text(f['risk_level'] ?? f['riskLevel']) || 'LOW';
  row.state = suspended.has(id) ? 'WAITING_FOR_DEPENDENCY' : text(f['state']) || 'UNKNOWN';
  row.auditTrail = auditTrailFrom(f['audit_trail'] ?? f['auditTrail']);
  row.usage = usageFrom(f['usage']);
  row.traceRunId = text(f['trace_run_id']);
  row.verification = verificationFrom(f['verification']);
  row.resultSummary = text(f['result_summary']);
  return row;
}

/** The rows of a history answer, in its order; null when the answer holds no `tasks` list. */
export function runRowsFrom(answer: unknown, suspended: ReadonlySet<string>, now: string): RunRow[] | null {
  const tasks = answerFields(answer)['tasks'];
  return Array.isArray(tasks) ? tasks.map((item) => runRowFrom(item, suspended, now)) : null;
}

/** The fields of a run's detail that replace the row's; the trace, verification, summary and usage only when given. */
export function withDetail(row: RunRow, answer: unknown): RunRow {
  const d = answerFields(answer);
  const next: RunRow = {
    ...row,
    auditTrail: auditTrailFrom(d['audit_trail']),
    promptVersions: d['prompt_versions'] ?? null,
    taskContract: d['task_contract'] ?? null,
    detailLoading: false,
    detailLoaded: true,
    detailError: '',
  };
  if (d['trace_run_id'] !== undefined && d['trace_run_id'] !== null) next.traceRunId = text(d['trace_run_id']);
  if (d['verification'] !== undefined && d['verification'] !== null) next.verification = verificationFrom(d['verification']);
  if (d['result_summary'] !== undefined && d['result_summary'] !== null) next.resultSummary = text(d['result_summary']);
  if (d['usage'] !== undefined && d['usage'] !== null) next.usage = usageFrom(d['usage']);
  return next;
}

/** A "task_finished" event: the row of that id takes the state, or a new row goes on top. */
export function afterTaskFinished(rows: RunRow[], event: unknown, now: string): RunRow[] {
  const e = answerFields(event);
  const id = text(e['task_id']);
  const state = text(e['state']) || 'UNKNOWN';
  if (rows.some((row) => row.id === id)) {
    return rows.map((row) => (row.id === id ? { ...row, state, actionPending: false } : row));
  }
  const row = blankRow(id, now);
  row.instruction = text(e['instruction']) || 'Task completed';
  row.type = (text(e['skill_name']) || 'GENERAL').toUpperCase();
  row.state = state;
  return [row, ...rows];
}

/** A "task_resumed" event: the row runs again. */
export function afterTaskResumed(rows: RunRow[], event: unknown): RunRow[] {
  const id = text(answerFields(event)['task_id']);
  return rows.map((row) => (row.id === id ? { ...row, state: 'RUNNING', actionPending: false } : row));
}

export function rowsUnderFilter(rows: RunRow[], filter: StatusFilter): RunRow[] {
  return filter === 'all' ? rows : rows.filter((row) => row.state === filter);
}

// ---- how a row reads ------------------------------------------------------------

export type Tone = 'green' | 'blue' | 'amber' | 'red' | 'grey';

const STATE_TONES: Record<string, Tone> = {
  COMPLETED: 'green',
  RUNNING: 'blue',
  WAITING_FOR_INPUT: 'amber',
  WAITING_FOR_DEPENDENCY: 'amber',
  WAITING_FOR_PERMISSION: 'amber',
  PENDING_PASSPHRASE: 'amber',
  PENDING: 'amber',
  FAILED: 'red',
  REJECTED: 'red',
  CANCELLED: 'red',
};

export function stateTone(state: RunState): Tone {
  return STATE_TONES[state] ?? 'grey';
}

/** "WAITING_FOR_DEPENDENCY" as "WAITING FOR DEPENDENCY". */
export function stateText(state: RunState): string {
  return state.replaceAll('_', ' ');
}

const REPLAYED = new Set(['COMPLETED', 'FAILED', 'CANCELLED', 'REJECTED']);

/** The row action's label and icon by state. */
export function rowAction(state: RunState): { label: string; icon: string } {
  if (state === 'WAITING_FOR_INPUT') return { label: 'Continue', icon: 'play' };
  if (state === 'WAITING_FOR_DEPENDENCY') return { label: 'Resume', icon: 'play' };
  if (REPLAYED.has(state)) return { label: 'Replay', icon: 'rotate-ccw' };
  return { label: 'Open', icon: 'rotate-ccw' };
}

/** What the row action does for a state. */
export function actionKind(state: RunState): 'open' | 'resume' | 'replay' {
  if (state === 'WAITING_FOR_DEPENDENCY') return 'resume';
  if (REPLAYED.has(state)) return 'replay';
  return 'open';
}

const GROUPED = new Intl.NumberFormat();

export function tokensText(usage: RunUsage | null): string {
  return GROUPED.format(usage?.total_tokens ?? 0);
}

export function costText(usage: RunUsage | null): string {
  const cost = usage?.cost_usd ?? 0;
  if (cost === 0) return 'Free';
  if (cost < 0.01) return '<$0.01';
  return '$' + cost.toFixed(2);
}

export function confidenceText(confidence: number | null): string {
  return confidence === null ? 'n/a' : `${Math.round(confidence * 100)}%`;
}

/** The first `max` characters and "..." when the text is longer. */
export function cut(value: string, max: number): string {
  return value.length > max ? value.slice(0, max) + '...' : value;
}

/** "3 runs", "1 run", "2 runs · failed". */
export function runCountText(count: number, filter: StatusFilter): string {
  const counted = `${count} run${count === 1 ? '' : 's'}`;
  return filter === 'all' ? counted : `${counted} · ${filter.toLowerCase()}`;
}

export function emptyTitle(filter: StatusFilter): string {
  return filter === 'all' ? 'No runs yet' : `No ${filter.toLowerCase()} runs`;
}

export function prettyJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

/** The text of the delete confirmation for one row, or for all `count` rows when `row` is null. */
export function deleteQuestion(row: RunRow | null, count: number): string {
  if (row === null) {
    return (
      `Are you sure you want to permanently delete all ${count} ${count === 1 ? 'task' : 'tasks'}` +
      ' from history (including any active filters)? This action cannot be undone.'
    );
  }
  return `Are you sure you want to permanently delete task "${cut(row.instruction || row.id, 40)}"? This action cannot be undone.`;
}
