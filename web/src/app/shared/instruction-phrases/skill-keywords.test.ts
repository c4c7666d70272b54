import { matchSkillByKeywords, skillKeywordTable } from './skill-keywords';

const cases: [text: string, id: string | null][] = [
  ['summarize my week', 'doc_summarizer'],
  ['Give me a SUMMARY', 'doc_summarizer'],
  ['summarise the statement', 'doc_summarizer'],
  ['Check My Email please', 'email_triage'],
  ['triage my inbox', 'email_triage'],
  ['recheck emails', 'email_triage'],
  ['check my email and summarize it', 'email_triage'],
  ['send email summary', 'email_composer'],
  ['send a digest of spending', 'email_composer'],
  ['email someone about rent', 'email_composer'],
  ['fill out the form for the loan', 'form_filler'],
  ['fill application', 'form_filler'],
  ['open application settings', 'app_launcher'],
  ['please launch app', 'app_launcher'],
  ['pay my rent', null],
  ['', null],
];

describe('matchSkillByKeywords', () => {
  for (const [text, id] of cases) {
    it(`matches "${text}" to ${id}`, () => {
      expect(matchSkillByKeywords(text)?.id ?? null).toBe(id);
    });
  }

  it('answers the entry without its keywords', () => {
    expect(matchSkillByKeywords('fill form')).toEqual({
      id: 'form_filler',
      label: 'Form Filler',
      icon: 'clipboard',
      iconBg: 'skill-amber',
    });
  });

  it('keeps the table in its search order with one colour class each', () => {
    expect(skillKeywordTable.map((entry) => [entry.id, entry.label, entry.icon, entry.iconBg])).toEqual([
      ['email_triage', 'Email Triage', 'mail', 'skill-blue'],
      ['email_composer', 'Email Composer', 'send', 'skill-indigo'],
      ['doc_summarizer', 'Doc Summarizer', 'file-text', 'skill-emerald'],
      ['form_filler', 'Form Filler', 'clipboard', 'skill-amber'],
      ['app_launcher', 'App Launcher', 'monitor', 'skill-purple'],
    ]);
    for (const entry of skillKeywordTable) {
      for (const keyword of entry.keywords) expect(keyword).toBe(keyword.toLowerCase());
    }
  });
});
