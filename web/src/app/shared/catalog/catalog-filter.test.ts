import { SKILLS, skillCategory, windowText } from '../../skills/skills';
import { TEMPLATES, templateCategory } from '../../use-cases/templates';
import { categoryEntries, countText, filterRecords } from './catalog-filter';

describe('catalogue filter', () => {
  const skillTexts = (s: (typeof SKILLS)[number]) => [s.name, s.description, s.category];
  const templateTexts = (t: (typeof TEMPLATES)[number]) => [t.title, t.description, t.prompt];

  it('lists the skills’ categories in the order they are first used', () => {
    expect(categoryEntries(SKILLS, 'All Skills', skillCategory).map((c) => [c.label, c.count])).toEqual([
      ['All Skills', 6],
      ['Email & Comms', 3],
      ['Documents & Forms', 2],
      ['Data & Automation', 1],
    ]);
    expect(filterRecords(SKILLS, 'all', 'email', skillTexts).map((s) => s.id)).toEqual(['email_triage', 'email_composer']);
    expect(countText(1, 'skill')).toBe('1 skill');
    expect(countText(2, 'skill')).toBe('2 skills');
    expect([windowText(60), windowText(30)]).toEqual(['1h', '30m']);
  });

  it('holds 118 templates with their ids, and finds by title, description or prompt', () => {
    expect(TEMPLATES.length).toBe(118);
    expect(new Set(TEMPLATES.map((t) => t.id)).size).toBe(118);
    expect(TEMPLATES.find((t) => t.id === 'bk_search_4')?.title).toBe('Duplicate Charges');
    expect(TEMPLATES.find((t) => t.id === 'bk_trend_2')?.prompt).toBe('Do I spend more on weekdays or weekends? Show the comparison.');
    expect(filterRecords(TEMPLATES, 'all', 'weekend', templateTexts).map((t) => t.title)).toEqual([
      'Weekend Spending',
      'Weekday vs Weekend',
      'Weekend Purchases Only',
    ]);
    expect(filterRecords(TEMPLATES, 'food', '', templateTexts).length).toBe(10);
    const entries = categoryEntries(TEMPLATES, 'All Templates', templateCategory);
    expect(entries.map((e) => e.count)).toEqual([118, 10, 10, 12, 10, 8, 8, 10, 10, 10, 10, 10, 10]);
    expect(entries[3].icon).toBe('folder');
  });
});
