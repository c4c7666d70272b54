import {
  HEALTHY_SPENDING,
  RAW_STRUCTURED,
  firstNameOf,
  greeting,
  insightsMessage,
  isBankDataQuestion,
  llmConfigured,
  normaliseFinalContent,
  profileName,
  taskFailureText,
} from './chat-rules';

describe('chat rules', () => {
  it('tells bank-data questions by phrase, or by an asking word with a bank word', () => {
    const cases = [
      { text: 'How much is my account balance', bank: true },
      { text: 'What did I spend on groceries?', bank: true },
      { text: '  SHOW   my   transactions ', bank: true },
      { text: 'list the charges from Amazon', bank: true },
      { text: 'Show me something fun', bank: false },
      { text: 'How does my restaurant spending compare to last month?', bank: false },
      { text: 'Book a table for two', bank: false },
    ];
    for (const c of cases) expect(isBankDataQuestion(c.text)).withContext(c.text).toBe(c.bank);
  });

  it('lists the insights with whole-dollar savings and their total', () => {
    const text = insightsMessage({
      insights: [
        { title: 'Cut streaming', detail: 'Two services overlap.', action: 'Cancel one', potential_savings_monthly: 10.03, potential_savings_annual: 120.4 },
        { title: 'Coffee', detail: 'Daily lattes.', action: 'Brew at home', potential_savings_monthly: 4.97, potential_savings_annual: 59.6 },
      ] as never,
    });
    expect(text.startsWith('I found 2 ways you could save money:\n\n### 1. Cut streaming\nTwo services overlap.\n\n**Save ~$10/mo ($120/yr)**')).toBeTrue();
    expect(text).toContain('\n\n---\n\n### 2. Coffee');
    expect(text.endsWith('**Action:** Brew at home\n\n**Total potential savings: ~$180/year**')).toBeTrue();
    expect(insightsMessage({ insights: [{ title: 'One', detail: 'd', action: 'a', potential_savings_monthly: 0.5, potential_savings_annual: 2.5 }] as never })).toContain(
      'I found 1 way you could save money:',
    );
    expect(insightsMessage({ insights: [] })).toBe(HEALTHY_SPENDING);
  });

  it('normalises a finished task’s content', () => {
    const cases: { content: string | undefined; shown: string | null }[] = [
      { content: undefined, shown: null },
      { content: '   ', shown: null },
      { content: '[1, 2]', shown: RAW_STRUCTURED },
      { content: '{"a":1}', shown: RAW_STRUCTURED },
      { content: 'Done.<wexo_lesson id="1">\nkeep\n</WEXO_LESSON>\n\n\n\nBye', shown: 'Done.\n\nBye' },
    ];
    for (const c of cases) expect(normaliseFinalContent(c.content)).withContext(String(c.content)).toBe(c.shown);
  });

  it('words a task error by its first matching rule', () => {
    const cases = [
      { error: 'HTTP 529 from provider', text: 'The AI service is temporarily overloaded. Please try again in a moment.' },
      { error: 'request timed out', text: 'The task timed out. Please try again.' },
      { error: 'status 429', text: 'Rate limit reached. Please wait a moment and try again.' },
      { error: 'Insufficient CREDIT balance', text: 'Your AI provider account has insufficient credit. Check your billing settings.' },
      { error: 'tool gmail not found', text: 'A required connection is not set up. Check your Connections page and try again.' },
      { error: 'TypeError: Error: boom', text: 'Something went wrong: TypeError: Error: boom' },
      { error: 'anyhow::Error:   disk full', text: 'Something went wrong: disk full' },
    ];
    for (const c of cases) expect(taskFailureText(c.error)).withContext(c.error).toBe(c.text);
    expect(taskFailureText('x'.repeat(300)).length).toBe('Something went wrong: '.length + 200);
  });

  it('greets by the time of day and the first known first name', () => {
    const at = (hour: number) => new Date(2026, 0, 5, hour, 30);
    expect(greeting(at(9), 'Ana')).toBe('Good morning, Ana');
    expect(greeting(at(12), '')).toBe('Good afternoon');
    expect(greeting(at(17), 'Bo')).toBe('Good evening, Bo');
    const none = { profileName: '', storedName: '', accountName: '', storedEmail: '', accountEmail: '' };
    expect(firstNameOf({ ...none, profileName: ' Ana Lima ' })).toBe('Ana');
    expect(firstNameOf({ ...none, accountName: 'Bo Chen', storedName: '  ' })).toBe('Bo');
    expect(firstNameOf({ ...none, accountEmail: 'cy@example.com' })).toBe('cy');
    expect(profileName({ first_name: ' Ana ', last_name: '' })).toBe('Ana');
    expect(profileName({ name: ' Full Name ', first_name: 'x' })).toBe('Full Name');
    expect(profileName('not an object')).toBe('');
  });

  it('counts a model as set up when a tier’s provider needs no key or has one', () => {
    const cases = [
      { name: 'no settings', settings: null, configured: false },
      { name: 'only empty keys', settings: { provider_keys: { openai: '' }, tiers: { power: { provider: 'openai' } } }, configured: false },
      { name: 'local model', settings: { provider_keys: {}, tiers: { power: { provider: 'ollama' } } }, configured: true },
      { name: 'cloud tier', settings: { provider_keys: {}, tiers: { balanced: { provider: 'wexo_pro' } } }, configured: true },
      { name: 'key of a used provider', settings: { provider_keys: { anthropic: 'sk-a••••1234' }, tiers: { power: { provider: 'anthropic' } } }, configured: true },
      { name: 'key of an unused provider', settings: { provider_keys: { openai: 'sk-o••••1234' }, tiers: { power: { provider: 'anthropic' } } }, configured: false },
      { name: 'top-level provider only', settings: { provider_keys: { groq: 'gsk_••••' }, provider: 'groq' }, configured: true },
    ];
    for (const c of cases) expect(llmConfigured(c.settings as never)).withContext(c.name).toBe(c.configured);
  });
});
