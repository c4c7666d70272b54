/** A built-in skill recognised by keywords in an instruction. */
export interface SkillMatch {
  id: string;
  label: string;
  icon: string;
  /** Colour class of the icon's tile, one per colour ("skill-blue", ...); the screens that show skills style it with the tokens. */
  iconBg: string;
}

export interface SkillKeywordEntry extends SkillMatch {
  /** Lower-case texts, each tested as a plain substring of the lower-cased instruction. */
  keywords: readonly string[];
}

/** Searched in this order; within an entry, keywords in their order. */
export const skillKeywordTable: readonly SkillKeywordEntry[] = [
  {
    id: 'email_triage',
    label: 'Email Triage',
    icon: 'mail',
    iconBg: 'skill-blue',
    keywords: [
      'email triage', 'triage email', 'triage inbox', 'triage my email', 'triage my inbox',
      'check email', 'check my email', 'check inbox',
    ],
  },
  {
    id: 'email_composer',
    label: 'Email Composer',
    icon: 'send',
    iconBg: 'skill-indigo',
    keywords: [
      'compose email', 'write email', 'send email', 'draft email', 'email compose', 'send a report',
      'send report', 'send digest', 'send a digest', 'compose digest', 'compose a digest', 'email someone',
    ],
  },
  {
    id: 'doc_summarizer',
    label: 'Doc Summarizer',
    icon: 'file-text',
    iconBg: 'skill-emerald',
    keywords: [
      'summarize', 'summary', 'summarise', 'summarize doc', 'summarize document', 'doc summary', 'document summary',
    ],
  },
  {
    id: 'form_filler',
    label: 'Form Filler',
    icon: 'clipboard',
    iconBg: 'skill-amber',
    keywords: ['fill form', 'form fill', 'form filler', 'fill out form', 'fill out the form', 'fill application'],
  },
  {
    id: 'app_launcher',
    label: 'App Launcher',
    icon: 'monitor',
    iconBg: 'skill-purple',
    keywords: ['launch app', 'app launch', 'open app', 'start app', 'app launcher', 'open application'],
  },
];

/**
 * The skill of the first table entry with a keyword that the text contains
 * (case-insensitive substring), or null when none does.
 */
export function matchSkillByKeywords(text: string): SkillMatch | null {
  const lower = text.toLowerCase();
  for (const { keywords, ...match } of skillKeywordTable) {
    if (keywords.some((keyword) => lower.includes(keyword))) return match;
  }
  return null;
}
