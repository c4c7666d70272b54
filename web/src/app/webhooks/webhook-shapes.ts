// The webhooks screen's pure parts: the answers as webhooks and events, the
// preview that a typed sentence gives, and the address of a webhook.

import { answerFields } from '../core/native/rpc-answer';
import { cleanInstruction, matchSkillByKeywords } from '../shared/instruction-phrases';

export interface Webhook {
  hook_id: string;
  name: string;
  skill_id: string;
  enabled: boolean;
  instruction_template: string;
  secret: string;
  total_received: number;
  total_blocked: number;
  last_triggered: string | null;
}

export interface WebhookEvent {
  timestamp: string;
  verdict: string;
  reason: string;
  payload_preview: string;
}

export interface WebhookPreview {
  name: string;
  skill_id: string;
  skill_label: string;
  skill_icon: string;
  instruction_template: string;
}

/** The skills of the manual form, as their ids. */
export const WEBHOOK_SKILLS = ['email_triage', 'email_composer', 'doc_summarizer', 'form_filler', 'app_launcher'] as const;

/** The sentences offered under the input. */
export const WEBHOOK_EXAMPLES = ['Summarize incoming docs', 'Triage email when triggered', 'Fill out form from webhook data'] as const;

/** Where the cloud receives webhooks; the user's id is filled in by the cloud. */
export const WEBHOOK_BASE = 'https://api.wexo.app';

export const NO_SKILL_TEXT =
  'Could not detect a skill. Try mentioning a skill like "email triage", "summarize docs", or "fill form". Or use the manual form below.';

const text = (value: unknown): string => (value === undefined || value === null ? '' : String(value));
const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function webhookFrom(value: unknown): Webhook {
  const f = answerFields(value);
  const last = f['last_triggered'];
  return {
    hook_id: text(f['hook_id']),
    name: text(f['name']),
    skill_id: text(f['skill_id']),
    enabled: f['enabled'] !== false,
    instruction_template: text(f['instruction_template']),
    secret: text(f['secret']),
    total_received: count(f['total_received']),
    total_blocked: count(f['total_blocked']),
    last_triggered: last === undefined || last === null ? null : text(last),
  };
}

/** The `webhooks` list of a `webhook_list` answer; empty when absent. */
export function webhooksFrom(answer: unknown): Webhook[] {
  const list = answerFields(answer)['webhooks'];
  return Array.isArray(list) ? list.map(webhookFrom) : [];
}

/** The `history` list of a `webhook_history` answer; empty when absent. */
export function historyFrom(answer: unknown): WebhookEvent[] {
  const list = answerFields(answer)['history'];
  if (!Array.isArray(list)) return [];
  return list.map((item) => {
    const f = answerFields(item);
    return { timestamp: text(f['timestamp']), verdict: text(f['verdict']) || 'UNKNOWN', reason: text(f['reason']), payload_preview: text(f['payload_preview']) };
  });
}

/** A verdict as the history dialog shows it. */
export function verdictView(verdict: string): { label: string; tone: 'green' | 'amber' | 'accent' | 'grey' } {
  if (verdict === 'SAFE') return { label: 'Allowed', tone: 'green' };
  if (verdict === 'SUSPICIOUS') return { label: 'Blocked', tone: 'amber' };
  if (verdict === 'MALICIOUS') return { label: 'Rejected', tone: 'accent' };
  return { label: 'Pending', tone: 'grey' };
}

/** The webhook that a sentence asks for, or the text saying that no skill was recognised. */
export function previewFromSentence(sentence: string): { preview: WebhookPreview } | { error: string } {
  const skill = matchSkillByKeywords(sentence);
  if (!skill) return { error: NO_SKILL_TEXT };
  return {
    preview: {
      name: `${skill.label} Webhook`,
      skill_id: skill.id,
      skill_label: skill.label,
      skill_icon: skill.icon,
      instruction_template: cleanInstruction(sentence),
    },
  };
}

/** True when a `webhook_create` answer says the webhook was made. */
export function wasCreated(answer: unknown): boolean {
  const f = answerFields(answer);
  return f['hook_id'] !== undefined || f['status'] === 'ok';
}

/** True when a `webhook_delete` answer says the webhook is gone. */
export function wasDeleted(answer: unknown): boolean {
  const status = answerFields(answer)['status'];
  return status === 'ok' || status === 'deleted';
}

export function webhookUrl(hookId: string): string {
  return `${WEBHOOK_BASE}/webhook/USER_ID/${hookId}`;
}
