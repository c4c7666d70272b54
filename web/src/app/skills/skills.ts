/** The built-in agent skills of the skills catalogue and their categories. */

export interface SkillPermission {
  resource: string;
  scope: string;
  limit: number;
  /** Minutes as "30m", or whole hours from 60 minutes on as "1h". */
  duration: string;
}

export interface Skill {
  id: string;
  name: string;
  description: string;
  icon: string;
  category: string;
  version: string;
  permissions: readonly SkillPermission[];
  consent_highlight: string;
}

/** The window of `minutes` as a permission shows it. */
export function windowText(minutes: number): string {
  return minutes >= 60 ? `${Math.round(minutes / 60)}h` : `${minutes}m`;
}

const allow = (resource: string, scope: string, limit: number, minutes: number): SkillPermission => ({
  resource,
  scope,
  limit,
  duration: windowText(minutes),
});

export const SKILLS: readonly Skill[] = [
  {
    id: 'email_triage',
    name: 'Email Triage',
    description: 'Reads inbox, highlights important messages, drafts replies, unsubscribes from spam.',
    icon: 'mail',
    category: 'communication',
    version: '1.2.0',
    permissions: [allow('gmail', 'draft', 100, 30), allow('llm', 'execute', 500, 30)],
    consent_highlight: 'Reads auto · Sends need approval',
  },
  {
    id: 'email_composer',
    name: 'Email Composer',
    description: 'Composes and sends emails from brief instructions. Adjusts tone, length, formality.',
    icon: 'send',
    category: 'communication',
    version: '1.2.0',
    permissions: [allow('gmail', 'send', 30, 20), allow('llm', 'execute', 200, 20)],
    consent_highlight: 'Composes and sends emails',
  },
  {
    id: 'whatsapp_messenger',
    name: 'WhatsApp Messenger',
    description: 'Send WhatsApp messages to contacts via WhatsApp Web. Opens browser, finds contacts, sends messages.',
    icon: 'message-square',
    category: 'communication',
    version: '1.0.0',
    permissions: [allow('browser', 'execute', 50, 30), allow('llm', 'execute', 300, 30)],
    consent_highlight: 'Reads auto · Sends need approval',
  },
  {
    id: 'form_filler',
    name: 'Smart Form Fill',
    description: 'Fills web forms using your saved profile data.',
    icon: 'file-text',
    category: 'documents',
    version: '2.0.0',
    permissions: [allow('browser', 'execute', 50, 15), allow('vault', 'read', 100, 15), allow('llm', 'execute', 200, 15)],
    consent_highlight: 'Fills auto · Submits need approval',
  },
  {
    id: 'doc_summarizer',
    name: 'Document Summarizer',
    description: 'Reads PDFs, Word docs, web pages — concise summaries.',
    icon: 'align-left',
    category: 'documents',
    version: '1.0.0',
    permissions: [allow('filesystem', 'read', 20, 20), allow('llm', 'execute', 500, 20)],
    consent_highlight: 'Read-only · No changes',
  },
  {
    id: 'app_launcher',
    name: 'App Launcher',
    description:
      'Manages desktop windows, screenshots, clipboard, and interacts with native apps via mouse, keyboard, and drag.',
    icon: 'monitor',
    category: 'automation',
    version: '1.1.0',
    permissions: [allow('desktop', 'execute', 200, 60), allow('llm', 'execute', 300, 60)],
    consent_highlight: 'Reads auto · Clicks/typing/drag/clipboard-write need approval',
  },
];

export interface SkillCategory {
  id: string;
  label: string;
  icon: string;
}

export const SKILL_CATEGORIES: readonly SkillCategory[] = [
  { id: 'communication', label: 'Email & Comms', icon: 'mail' },
  { id: 'scheduling', label: 'Calendar & Scheduling', icon: 'calendar' },
  { id: 'research', label: 'Research & Web', icon: 'search' },
  { id: 'documents', label: 'Documents & Forms', icon: 'file-text' },
  { id: 'finance', label: 'Finance & Budget', icon: 'dollar-sign' },
  { id: 'productivity', label: 'Productivity', icon: 'check-square' },
  { id: 'developer', label: 'Developer Tools', icon: 'code' },
  { id: 'social', label: 'Social Media', icon: 'share-2' },
  { id: 'writing', label: 'Writing & Content', icon: 'pen-tool' },
  { id: 'health', label: 'Health & Life', icon: 'heart' },
  { id: 'learning', label: 'Learning', icon: 'graduation-cap' },
  { id: 'automation', label: 'Data & Automation', icon: 'bot' },
];

export function skillCategory(id: string): SkillCategory {
  return SKILL_CATEGORIES.find((c) => c.id === id) ?? { id, label: id, icon: 'sparkles' };
}
