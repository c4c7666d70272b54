import {
  NO_SKILL_TEXT,
  historyFrom,
  previewFromSentence,
  verdictView,
  wasCreated,
  wasDeleted,
  webhookUrl,
  webhooksFrom,
} from './webhook-shapes';

describe('webhook shapes', () => {
  it('reads webhooks with their defaults', () => {
    const [bare, full] = webhooksFrom({
      webhooks: [{ hook_id: 'h1' }, { hook_id: 'h2', name: 'Docs', enabled: false, total_received: 4, last_triggered: '2026-01-01T00:00:00Z' }],
    });
    expect(bare).toEqual({
      hook_id: 'h1',
      name: '',
      skill_id: '',
      enabled: true,
      instruction_template: '',
      secret: '',
      total_received: 0,
      total_blocked: 0,
      last_triggered: null,
    });
    expect([full.enabled, full.total_received, full.last_triggered]).toEqual([false, 4, '2026-01-01T00:00:00Z']);
    expect(webhooksFrom({ status: 'ok' })).toEqual([]);
  });

  it('names each verdict of the history', () => {
    const events = historyFrom({ history: [{ verdict: 'SAFE' }, { verdict: 'SUSPICIOUS' }, { verdict: 'MALICIOUS' }, {}] });
    expect(events.map((e) => [e.verdict, verdictView(e.verdict).label, verdictView(e.verdict).tone])).toEqual([
      ['SAFE', 'Allowed', 'green'],
      ['SUSPICIOUS', 'Blocked', 'amber'],
      ['MALICIOUS', 'Rejected', 'accent'],
      ['UNKNOWN', 'Pending', 'grey'],
    ]);
    expect(historyFrom(null)).toEqual([]);
  });

  it('previews the webhook a sentence asks for', () => {
    const result = previewFromSentence('Summarize incoming docs');
    expect('preview' in result && result.preview.name).toBe('Doc Summarizer Webhook');
    expect('preview' in result && result.preview.skill_id).toBe('doc_summarizer');
    expect(previewFromSentence('Order a pizza')).toEqual({ error: NO_SKILL_TEXT });
  });

  it('reads which answers mean created and deleted', () => {
    const created: [unknown, boolean][] = [[{ hook_id: 'h' }, true], [{ status: 'ok' }, true], [{ status: 'error' }, false], [null, false]];
    for (const [answer, yes] of created) expect(wasCreated(answer)).withContext(JSON.stringify(answer)).toBe(yes);
    const deleted: [unknown, boolean][] = [[{ status: 'ok' }, true], [{ status: 'deleted' }, true], [{}, false]];
    for (const [answer, yes] of deleted) expect(wasDeleted(answer)).withContext(JSON.stringify(answer)).toBe(yes);
    expect(webhookUrl('h-1')).toBe('https://api.wexo.app/webhook/USER_ID/h-1');
  });
});
