/**
 * The feedback board's items and every change the board makes to them: pure
 * functions over plain records, so that the screen only shows and stores.
 */

export type FeedbackType = 'bug' | 'feature';
export type Severity = 'low' | 'medium' | 'high' | 'critical';
export type SortBy = 'votes' | 'newest';

export interface FeedbackComment {
  id: string;
  text: string;
  createdAt: string;
}

export interface FeedbackItem {
  id: string;
  type: FeedbackType;
  title: string;
  description: string;
  stepsToReproduce: string;
  useCase: string;
  /** Empty on the sample features; new items always carry one. */
  severity: Severity | '';
  tags: string[];
  status: string;
  votes: number;
  userVoted: boolean;
  comments: FeedbackComment[];
  createdAt: string;
}

/** The local-storage key of the whole board (one JSON array). */
export const FEEDBACK_STORAGE_KEY = 'wexo_feedback';

export const BUG_STATUSES = ['open', 'in-progress', 'resolved', 'closed'] as const;
export const FEATURE_STATUSES = ['open', 'planned', 'in-progress', 'completed', 'declined'] as const;

const STATUS_LABELS: Readonly<Record<string, string>> = {
  open: 'Open',
  'in-progress': 'In Progress',
  planned: 'Planned',
  resolved: 'Resolved',
  completed: 'Completed',
  declined: 'Declined',
  closed: 'Closed',
};

/** The badge colour class of each status; an unknown status looks like "open". */
const STATUS_TONES: Readonly<Record<string, string>> = {
  open: 'tone-success',
  'in-progress': 'tone-info',
  planned: 'tone-warning',
  resolved: 'tone-accent',
  completed: 'tone-accent',
  declined: 'tone-accent',
  closed: 'tone-muted',
};

export function statusLabel(status: string): string {
  return STATUS_LABELS[status] ?? status;
}

export function statusTone(status: string): string {
  return STATUS_TONES[status] ?? STATUS_TONES['open'];
}

export function sectionStatuses(type: FeedbackType): readonly string[] {
  return type === 'bug' ? BUG_STATUSES : FEATURE_STATUSES;
}

const HOUR_MS = 3_600_000;
const DAY_MS = 24 * HOUR_MS;

interface Sample {
  id: string;
  type: FeedbackType;
  title: string;
  description: string;
  stepsToReproduce?: string;
  useCase?: string;
  status: string;
  votes: number;
  severity: Severity | '';
  tags: string[];
  ageMs: number;
  comments: { id: string; text: string; ageMs: number }[];
}

const SAMPLES: readonly Sample[] = [
  {
    id: 'b1',
    type: 'bug',
    title: 'App hangs when running 3+ tasks simultaneously',
    description:
      'When I queue more than 3 tasks at once, the app becomes unresponsive for 10-15 seconds. The UI freezes and I cannot interact with anything until the first task finishes.',
    stepsToReproduce: [
      '1. Open Wexo',
      '2. Start task A (e.g. "check email")',
      '3. Immediately start task B',
      '4. Immediately start task C',
      '5. App freezes for 10-15s',
    ].join('\n'),
    status: 'open',
    votes: 24,
    severity: 'high',
    tags: ['performance', 'tasks'],
    ageMs: 5 * DAY_MS,
    comments: [
      { id: 'c1', text: 'Happening to me too, especially with browser tasks.', ageMs: 2 * DAY_MS },
      { id: 'c2', text: 'Confirmed on Windows 11. Seems like a threading issue in the executor.', ageMs: 5 * HOUR_MS },
    ],
  },
  {
    id: 'b2',
    type: 'bug',
    title: 'Desktop vision fails to find elements in VS Code',
    description:
      'The vision_act tool cannot locate UI elements reliably inside Visual Studio Code. It times out when extracting UIA elements from the editor window.',
    stepsToReproduce: [
      '1. Open VS Code',
      '2. Ask Wexo to "open a new file in VS Code"',
      '3. vision_act starts but fails after 2 seconds with timeout error',
    ].join('\n'),
    status: 'in-progress',
    votes: 18,
    severity: 'medium',
    tags: ['desktop', 'vision', 'vscode'],
    ageMs: 3 * DAY_MS,
    comments: [{ id: 'c3', text: 'Same issue. Works fine for Notepad but not VS Code.', ageMs: 12 * HOUR_MS }],
  },
  {
    id: 'b3',
    type: 'bug',
    title: 'Vault passphrase prompt reappears after unlock',
    description: 'After unlocking the vault once, the passphrase modal keeps appearing when switching between pages.',
    stepsToReproduce: [
      '1. Unlock vault',
      '2. Navigate to Settings',
      '3. Navigate back to Agent',
      '4. Vault prompt appears again unexpectedly',
    ].join('\n'),
    status: 'resolved',
    votes: 11,
    severity: 'medium',
    tags: ['vault', 'ui'],
    ageMs: 7 * DAY_MS,
    comments: [],
  },
  {
    id: 'f1',
    type: 'feature',
    title: 'Voice input for agent commands',
    description:
      'Allow users to speak commands instead of typing. Would make Wexo far more natural as a desktop assistant, especially for longer instructions.',
    useCase: `Hands-free operation: click mic button, speak "open my calendar and show today's meetings", Wexo executes.`,
    status: 'planned',
    votes: 47,
    severity: '',
    tags: ['voice', 'accessibility', 'ux'],
    ageMs: 10 * DAY_MS,
    comments: [
      { id: 'c4', text: 'This would be amazing! Especially for repetitive tasks.', ageMs: DAY_MS },
      { id: 'c5', text: 'Could integrate with Windows Speech Recognition or local Whisper.', ageMs: 8 * HOUR_MS },
      { id: 'c6', text: '+1, would use this constantly throughout my day.', ageMs: 2 * HOUR_MS },
    ],
  },
  {
    id: 'f2',
    type: 'feature',
    title: 'Global hotkey to open Wexo from anywhere',
    description:
      'A system-wide keyboard shortcut (like Alt+Space) to instantly summon a Wexo input overlay, similar to Spotlight or Alfred on Mac.',
    useCase: 'Press Alt+Space → floating input appears over any window → type command → press Enter → Wexo runs task in background.',
    status: 'open',
    votes: 38,
    severity: '',
    tags: ['hotkey', 'productivity'],
    ageMs: 8 * DAY_MS,
    comments: [{ id: 'c7', text: 'This is table stakes for a desktop agent. High priority!', ageMs: 6 * HOUR_MS }],
  },
  {
    id: 'f3',
    type: 'feature',
    title: 'Dark mode toggle in sidebar',
    description: 'A quick dark/light mode toggle directly in the sidebar, without navigating to Settings.',
    useCase: 'Click moon icon in sidebar → dark mode toggles instantly.',
    status: 'in-progress',
    votes: 22,
    severity: '',
    tags: ['ui', 'dark-mode'],
    ageMs: 4 * DAY_MS,
    comments: [],
  },
];

/** The six sample items, their ages counted back from `now`. */
export function sampleItems(now: Date): FeedbackItem[] {
  const at = (ageMs: number) => new Date(now.getTime() - ageMs).toISOString();
  return SAMPLES.map((s) => ({
    id: s.id,
    type: s.type,
    title: s.title,
    description: s.description,
    stepsToReproduce: s.stepsToReproduce ?? '',
    useCase: s.useCase ?? '',
    severity: s.severity,
    tags: [...s.tags],
    status: s.status,
    votes: s.votes,
    userVoted: false,
    comments: s.comments.map((c) => ({ id: c.id, text: c.text, createdAt: at(c.ageMs) })),
    createdAt: at(s.ageMs),
  }));
}

/** The stored board; a missing, unparsable or non-list value reads as an empty board. */
export function parseBoard(stored: string | null): FeedbackItem[] {
  if (!stored) return [];
  try {
    const value: unknown = JSON.parse(stored);
    return Array.isArray(value) ? (value as FeedbackItem[]) : [];
  } catch {
    return [];
  }
}

/** The items of one section, searched, filtered by status and sorted. */
export function shownItems(
  items: readonly FeedbackItem[],
  section: FeedbackType,
  search: string,
  status: string,
  sortBy: SortBy,
): FeedbackItem[] {
  const needle = search.trim().toLowerCase();
  const shown = items.filter(
    (item) =>
      item.type === section &&
      (!needle || item.title.toLowerCase().includes(needle) || item.description.toLowerCase().includes(needle)) &&
      (status === 'all' || item.status === status),
  );
  return sortBy === 'votes'
    ? shown.sort((a, b) => b.votes - a.votes)
    : shown.sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
}

/** Adds this user's vote, or takes it back when it was given. */
export function toggleVote(items: readonly FeedbackItem[], id: string): FeedbackItem[] {
  return items.map((item) =>
    item.id !== id
      ? item
      : { ...item, votes: item.votes + (item.userVoted ? -1 : 1), userVoted: !item.userVoted },
  );
}

/** Appends a comment; a blank one leaves the board unchanged (null). */
export function withComment(items: readonly FeedbackItem[], id: string, text: string, comment: { id: string; now: Date }): FeedbackItem[] | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  return items.map((item) =>
    item.id !== id
      ? item
      : { ...item, comments: [...item.comments, { id: comment.id, text: trimmed, createdAt: comment.now.toISOString() }] },
  );
}

/** The tags of the form's comma-separated text: trimmed, without a leading "#", empty ones dropped. */
export function parseTags(text: string): string[] {
  return text
    .split(',')
    .map((tag) => tag.trim().replace(/^#/, ''))
    .filter((tag) => tag !== '');
}

export interface NewItemForm {
  title: string;
  description: string;
  stepsToReproduce: string;
  useCase: string;
  severity: Severity | '';
  tagsInput: string;
}

export const EMPTY_FORM: NewItemForm = {
  title: '',
  description: '',
  stepsToReproduce: '',
  useCase: '',
  severity: 'medium',
  tagsInput: '',
};

/** A new item of the section from the form, with this user's vote; null when the title is blank. */
export function newItem(form: NewItemForm, type: FeedbackType, id: string, now: Date): FeedbackItem | null {
  const title = form.title.trim();
  if (!title) return null;
  return {
    id,
    type,
    title,
    description: form.description.trim(),
    stepsToReproduce: form.stepsToReproduce.trim(),
    useCase: form.useCase.trim(),
    severity: form.severity || 'medium',
    tags: parseTags(form.tagsInput),
    status: 'open',
    votes: 1,
    userVoted: true,
    comments: [],
    createdAt: now.toISOString(),
  };
}

const DAY_TEXT = new Intl.DateTimeFormat('en-US', { month: '2-digit', day: '2-digit', year: 'numeric' });

/** An item's or a comment's date as month/day/year; "" for an unreadable time. */
export function feedbackDate(iso: string): string {
  const ms = Date.parse(iso);
  return Number.isNaN(ms) ? '' : DAY_TEXT.format(new Date(ms));
}

/** "1 comment", "2 comments". */
export function countText(count: number, one: string): string {
  return `${count} ${one}${count === 1 ? '' : 's'}`;
}
