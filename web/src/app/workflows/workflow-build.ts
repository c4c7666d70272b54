/**
 * Workflows as the workflows screen builds and reads them: the skills a step
 * may use, a workflow read from one plain-language sentence, the request
 * made from the step-by-step builder, and the answers read field by field.
 */
import { TriggerType, cleanInstruction, detectTriggerType, matchSkillByKeywords, splitSequentialSteps } from '../shared/instruction-phrases';

export interface SkillOption {
  id: string;
  label: string;
  icon: string;
}

/** The skills a step can use. */
export const WORKFLOW_SKILLS: readonly SkillOption[] = [
  { id: 'email_triage', label: 'Email Triage', icon: 'mail' },
  { id: 'email_composer', label: 'Email Composer', icon: 'send' },
  { id: 'doc_summarizer', label: 'Doc Summarizer', icon: 'file-text' },
  { id: 'form_filler', label: 'Form Filler', icon: 'clipboard' },
  { id: 'app_launcher', label: 'App Launcher', icon: 'monitor' },
];

/** A known skill's label and icon; any other id shows as itself with the branch icon, in grey. */
export function skillInfo(id: string): SkillOption & { known: boolean } {
  const skill = WORKFLOW_SKILLS.find((s) => s.id === id);
  return skill ? { ...skill, known: true } : { id, label: id, icon: 'git-branch', known: false };
}

export const SCHEDULE_PRESETS: readonly { label: string; cron: string }[] = [
  { label: 'Every morning at 9 AM', cron: '0 9 * * *' },
  { label: 'Every weekday at 9 AM', cron: '0 9 * * 1-5' },
  { label: 'Every Monday at 9 AM', cron: '0 9 * * 1' },
  { label: 'Every hour', cron: '0 * * * *' },
  { label: 'Every 6 hours', cron: '0 */6 * * *' },
];
/** The preset list's value for a typed expression. */
export const CUSTOM_PRESET = 'custom';
export const DEFAULT_PRESET = '0 9 * * 1-5';

export type TriggerKind = 'manual' | 'cron' | 'webhook';

export const TRIGGER_KINDS: readonly { value: TriggerKind; label: string; icon: string }[] = [
  { value: 'manual', label: 'Manual', icon: 'play' },
  { value: 'cron', label: 'Scheduled', icon: 'clock' },
  { value: 'webhook', label: 'Webhook', icon: 'zap' },
];

export interface WorkflowTrigger {
  type: TriggerKind;
  cron?: string;
}

/** One step as the workflow commands take it. */
export interface SentStep {
  id: string;
  skill: string;
  input: Record<string, unknown>;
  output_key: string;
  approval_gate: boolean;
}

export interface CreateRequest {
  name: string;
  steps: SentStep[];
  trigger: WorkflowTrigger;
  on_error: 'stop' | 'skip';
}

export interface SentencePreview {
  trigger: TriggerType;
  steps: { skill: SkillOption & { known: boolean }; instruction: string }[];
  name: string;
}

export const NO_SKILL_ERROR =
  'No skills recognized. Try phrases like "triage email", "summarize docs", or "send email".';

/** A workflow read from one sentence, or the parse error when no part names a skill. */
export function parseSentence(sentence: string): SentencePreview | { error: string } {
  const text = sentence.trim();
  const trigger = detectTriggerType(text);
  const steps = splitSequentialSteps(text).flatMap((part) => {
    const skill = matchSkillByKeywords(part);
    return skill ? [{ skill: skillInfo(skill.id), instruction: cleanInstruction(part) }] : [];
  });
  if (steps.length === 0) return { error: NO_SKILL_ERROR };
  return { trigger, steps, name: steps.map((s) => s.skill.label).join(' → ') };
}

const stepId = (index: number) => `step_${index + 1}`;

/** The create request of a sentence's preview, under the (edited) name. */
export function sentenceRequest(preview: SentencePreview, name: string): CreateRequest {
  const trigger: WorkflowTrigger = { type: preview.trigger.type ?? 'manual' };
  if (preview.trigger.type === 'cron' && preview.trigger.cron) trigger.cron = preview.trigger.cron;
  return {
    name,
    steps: preview.steps.map((step, i) => ({
      id: stepId(i),
      skill: step.skill.id,
      input: { instruction: step.instruction },
      output_key: stepId(i),
      approval_gate: false,
    })),
    trigger,
    on_error: 'stop',
  };
}

/** One step of the builder as the user edits it. */
export interface BuilderStep {
  /** Tracks the step in the view across moves; never sent. */
  key: number;
  skill: string;
  instruction: string;
  outputKey: string;
  approvalGate: boolean;
  jsonOverride: string;
  expanded: boolean;
}

export interface BuilderState {
  name: string;
  trigger: TriggerKind;
  preset: string;
  customCron: string;
  onError: 'stop' | 'skip';
  steps: BuilderStep[];
}

export const EMPTY_BUILDER: BuilderState = {
  name: '',
  trigger: 'manual',
  preset: DEFAULT_PRESET,
  customCron: '',
  onError: 'stop',
  steps: [],
};

/** The builder may create when it has a name, at least one step, and a skill in every step. */
export function canCreate(state: BuilderState): boolean {
  return state.name.trim() !== '' && state.steps.length > 0 && state.steps.every((s) => s.skill !== '');
}

/** A step's input: the instruction when given, then a JSON override's keys merged over it (one that does not parse is ignored). */
export function stepInput(step: Pick<BuilderStep, 'instruction' | 'jsonOverride'>): Record<string, unknown> {
  const input: Record<string, unknown> = {};
  if (step.instruction.trim()) input['instruction'] = step.instruction;
  if (step.jsonOverride.trim()) {
    try {
      const override: unknown = JSON.parse(step.jsonOverride);
      if (override !== null && typeof override === 'object' && !Array.isArray(override)) Object.assign(input, override);
    } catch {
      // Not JSON: the override is left out.
    }
  }
  return input;
}

/** The create request of the builder; the name goes as typed. */
export function builderRequest(state: BuilderState): CreateRequest {
  const trigger: WorkflowTrigger = { type: state.trigger };
  if (state.trigger === 'cron') trigger.cron = state.preset === CUSTOM_PRESET ? state.customCron : state.preset;
  return {
    name: state.name,
    steps: state.steps.map((step, i) => ({
      id: stepId(i),
      skill: step.skill,
      input: stepInput(step),
      output_key: step.outputKey.trim() || stepId(i),
      approval_gate: step.approvalGate,
    })),
    trigger,
    on_error: state.onError,
  };
}

/** The steps with a new, expanded, empty step of the skill at `at` (0 for the top). */
export function insertStep(steps: readonly BuilderStep[], at: number, skill: string, key: number): BuilderStep[] {
  const step: BuilderStep = { key, skill, instruction: '', outputKey: '', approvalGate: false, jsonOverride: '', expanded: true };
  return [...steps.slice(0, at), step, ...steps.slice(at)];
}

/** The steps with the one at `index` moved by `by` places; unchanged at the ends. */
export function moveStep(steps: readonly BuilderStep[], index: number, by: -1 | 1): BuilderStep[] {
  const to = index + by;
  if (to < 0 || to >= steps.length) return [...steps];
  const next = [...steps];
  [next[index], next[to]] = [next[to], next[index]];
  return next;
}

// ---- answers ---------------------------------------------------------------

export interface Workflow {
  id: string;
  name: string;
  steps: { skill: string }[];
  trigger: WorkflowTrigger;
  on_error: string;
  last_run_at: unknown;
}

export interface WorkflowRun {
  run_id: string;
  status: string;
  started_at: unknown;
  steps_completed: number;
  steps_total: number;
  error: string;
}

type Row = Record<string, unknown>;

function record(value: unknown): Row {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Row) : {};
}

function list(value: unknown): Row[] {
  return Array.isArray(value) ? value.map(record) : [];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

/** The `workflows` list of a `workflow_list` answer (empty when absent). */
export function workflowsFrom(answer: unknown): Workflow[] {
  return list(record(answer)['workflows']).map((w) => {
    const trigger = record(w['trigger']);
    const type = trigger['type'] === 'cron' || trigger['type'] === 'webhook' ? trigger['type'] : 'manual';
    return {
      id: text(w['id']),
      name: text(w['name']),
      steps: list(w['steps']).map((s) => ({ skill: text(s['skill']) })),
      trigger: type === 'cron' ? { type, cron: text(trigger['cron']) } : { type },
      on_error: text(w['on_error']),
      last_run_at: w['last_run_at'],
    };
  });
}

/** The `runs` list of a `workflow_history` answer (empty when absent). */
export function runsFrom(answer: unknown): WorkflowRun[] {
  return list(record(answer)['runs']).map((r) => ({
    run_id: text(r['run_id']),
    status: text(r['status']),
    started_at: r['started_at'],
    steps_completed: typeof r['steps_completed'] === 'number' ? r['steps_completed'] : 0,
    steps_total: typeof r['steps_total'] === 'number' ? r['steps_total'] : 0,
    error: text(r['error']),
  }));
}

/** The icon and tone of a run's status. */
export function runLook(status: string): { icon: string; tone: string } {
  switch (status) {
    case 'completed':
      return { icon: 'check-circle', tone: 'tone-success' };
    case 'error':
      return { icon: 'x-circle', tone: 'tone-error' };
    case 'cancelled':
      return { icon: 'alert-circle', tone: 'tone-warning' };
    case 'running':
      return { icon: 'loader-2', tone: 'tone-info' };
    default:
      return { icon: 'clock', tone: 'tone-muted' };
  }
}
