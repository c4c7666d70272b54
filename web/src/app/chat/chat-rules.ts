/**
 * The chat's plain-text rules: which questions go to the bank-data engine,
 * how answers and failures read, the greeting, and whether a language model
 * is set up. Pure functions over text; no Angular.
 */
import { InsightsResult } from '../core/finance/finance-results';
import { LlmSettings } from '../core/native/commands';

// ---- bank-data questions --------------------------------------------------------

const BANK_PHRASES = [
  'what did i spend',
  'what did i pay',
  'show my transactions',
  'list my transactions',
  'show my spending',
  'how much did i spend',
  'how much did i pay',
  'show my subscriptions',
  'recurring charges',
  'upcoming bills',
  'bills due',
  'where is my money going',
  'account balance',
  'show my balance',
];
const ASKING_WORDS = ['show', 'list', 'find', 'calculate', 'summarize', 'did i', 'what', 'how much', 'where', 'analyze'];
const BANK_WORDS = [
  'transaction',
  'transactions',
  'spending',
  'spent',
  'expense',
  'expenses',
  'subscription',
  'subscriptions',
  'recurring',
  'bill',
  'bills',
  'payment',
  'charge',
  'charges',
  'deposit',
  'income',
  'budget',
  'category',
  'merchant',
  'account',
  'accounts',
  'balance',
  'credit card',
  'debit card',
];

/**
 * True when `text` asks about the user's own bank data: one of the bank
 * phrases, or an asking word together with a bank word (plain substring
 * tests on the lower-cased text with runs of white space made one blank).
 */
export function isBankDataQuestion(text: string): boolean {
  const lower = text.toLowerCase().replace(/\s+/g, ' ').trim();
  const has = (words: readonly string[]) => words.some((word) => lower.includes(word));
  return has(BANK_PHRASES) || (has(ASKING_WORDS) && has(BANK_WORDS));
}

// ---- answers ---------------------------------------------------------------------

/** The marker answer of `teller_chat` that asks the page to show the insights instead. */
export const INSIGHTS_MARKER = '__insights__';

export const HEALTHY_SPENDING =
  'Your spending looks healthy — no significant savings opportunities found right now. Check back next month!';

/** Whole units, halves away from zero. */
export function wholeUnits(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/** The system entry that lists the insights; the healthy-spending text when there are none. */
export function insightsMessage(result: InsightsResult | null | undefined): string {
  const insights = result?.insights ?? [];
  if (insights.length === 0) return HEALTHY_SPENDING;
  const amount = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  const blocks = insights.map(
    (insight, i) =>
      `### ${i + 1}. ${insight.title}\n${insight.detail}\n\n` +
      `**Save ~$${wholeUnits(amount(insight.potential_savings_monthly))}/mo ($${wholeUnits(amount(insight.potential_savings_annual))}/yr)**\n\n` +
      `**Action:** ${insight.action}`,
  );
  const total = insights.reduce((sum, insight) => sum + amount(insight.potential_savings_annual), 0);
  const ways = insights.length > 1 ? 'ways' : 'way';
  return (
    `I found ${insights.length} ${ways} you could save money:\n\n` +
    blocks.join('\n\n---\n\n') +
    `\n\n**Total potential savings: ~$${wholeUnits(total)}/year**`
  );
}

/** The text of an error as the native side or a bridge route gives it. */
export function errorText(err: unknown, fallback = ''): string {
  if (typeof err === 'string') return err || fallback;
  if (err instanceof Error) return err.message || fallback;
  if (err && typeof err === 'object') {
    const message = (err as { message?: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return fallback;
}

// ---- agent-task outcomes -----------------------------------------------------------

export const RAW_STRUCTURED =
  'The task completed, but the model returned raw structured data instead of a user-facing answer.';

/** A task's final content as the conversation shows it; null when there is none. */
export function normaliseFinalContent(content: string | null | undefined): string | null {
  const trimmed = (content ?? '').trim();
  if (!trimmed) return null;
  if ((trimmed.startsWith('{') && trimmed.endsWith('}')) || (trimmed.startsWith('[') && trimmed.endsWith(']'))) {
    return RAW_STRUCTURED;
  }
  const cleaned = trimmed
    .replace(/<wexo_lesson[\s\S]*?<\/wexo_lesson\s*>/gi, '')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
  return cleaned || null;
}

/** The failure texts of a task error, first match wins (tests on the lower-cased error). */
const FAILURE_TEXTS: readonly { matches: (lower: string) => boolean; text: string }[] = [
  {
    matches: (e) => e.includes('529') || e.includes('overloaded'),
    text: 'The AI service is temporarily overloaded. Please try again in a moment.',
  },
  { matches: (e) => e.includes('timed out') || e.includes('timeout'), text: 'The task timed out. Please try again.' },
  {
    matches: (e) => e.includes('rate limit') || e.includes('429'),
    text: 'Rate limit reached. Please wait a moment and try again.',
  },
  {
    matches: (e) => e.includes('local model is not installed') || e.includes('functiongemma.gguf'),
    text: 'Local model is not installed. Put functiongemma.gguf in ~/.wexo/models and restart Wexo.',
  },
  {
    matches: (e) => e.includes('insufficient') && e.includes('credit'),
    text: 'Your AI provider account has insufficient credit. Check your billing settings.',
  },
  {
    matches: (e) => e.includes('tool') && e.includes('not found'),
    text: 'A required connection is not set up. Check your Connections page and try again.',
  },
];

/** What the conversation says for a failed task's error. */
export function taskFailureText(error: string): string {
  const lower = error.toLowerCase();
  const known = FAILURE_TEXTS.find((entry) => entry.matches(lower));
  if (known) return known.text;
  const bare = error.replace(/^\s*(?:[\w.]+::)?error:\s*/i, '');
  return `Something went wrong: ${bare.slice(0, 200)}`;
}

/** Agent entries that only report progress and do not count as an answer. */
export function isProgressNote(content: string): boolean {
  const lower = content.toLowerCase();
  return ['continuing your task', 'browser connected', 'verification was uncertain'].some((p) => lower.includes(p));
}

// ---- the greeting and the profile name --------------------------------------------

/** "Good morning" before 12:00, "Good afternoon" before 17:00, else "Good evening". */
export function greeting(now: Date, firstName: string): string {
  const hour = now.getHours();
  const part = hour < 12 ? 'Good morning' : hour < 17 ? 'Good afternoon' : 'Good evening';
  return firstName ? `${part}, ${firstName}` : part;
}

/** The name of a `get_user_profile` answer: `name`, else first and last name; "" without either. */
export function profileName(profile: unknown): string {
  if (!profile || typeof profile !== 'object') return '';
  const record = profile as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
  return text(record['name']) || [text(record['first_name']), text(record['last_name'])].filter(Boolean).join(' ');
}

/** The first word of the first name that is known. */
export function firstNameOf(candidates: {
  profileName: string;
  storedName: string;
  accountName: string;
  storedEmail: string;
  accountEmail: string;
}): string {
  const beforeAt = (email: string) => email.trim().split('@')[0] ?? '';
  const name =
    candidates.profileName.trim() ||
    candidates.storedName.trim() ||
    candidates.accountName.trim() ||
    beforeAt(candidates.storedEmail) ||
    beforeAt(candidates.accountEmail);
  return name.split(/\s+/)[0] ?? '';
}

// ---- is a language model set up ----------------------------------------------------

/** Providers that work without a key: the local server and the cloud's own. */
export const KEYLESS_PROVIDERS: ReadonlySet<string> = new Set(['ollama', 'wexo_pro']);

/**
 * True when some tier can reach a model: its provider needs no key, or the
 * settings hold a key for it. Settings without tiers judge the top-level
 * provider the same way.
 */
export function llmConfigured(settings: LlmSettings | null | undefined): boolean {
  if (!settings) return false;
  const keys = settings.provider_keys ?? {};
  const hasKey = (provider: string) => {
    const key = keys[provider];
    return typeof key === 'string' && key.trim() !== '';
  };
  const providers: string[] = [];
  const tiers = settings['tiers'];
  if (tiers && typeof tiers === 'object') {
    for (const tier of Object.values(tiers as Record<string, unknown>)) {
      const provider = tier && typeof tier === 'object' ? (tier as { provider?: unknown }).provider : undefined;
      if (typeof provider === 'string' && provider) providers.push(provider);
    }
  }
  const top = settings['provider'];
  if (providers.length === 0 && typeof top === 'string' && top) providers.push(top);
  return providers.some((provider) => KEYLESS_PROVIDERS.has(provider) || hasKey(provider));
}
