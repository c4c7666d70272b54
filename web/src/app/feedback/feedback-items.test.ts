import {
  EMPTY_FORM,
  FeedbackItem,
  countText,
  newItem,
  parseBoard,
  parseTags,
  sampleItems,
  shownItems,
  statusLabel,
  statusTone,
  toggleVote,
  withComment,
} from './feedback-items';

describe('feedback board items', () => {
  const now = new Date('2024-06-10T12:00:00Z');
  const ids = (items: FeedbackItem[]) => items.map((item) => item.id);

  it('seeds six samples aged from the moment of seeding', () => {
    const samples = sampleItems(now);
    expect(ids(samples)).toEqual(['b1', 'b2', 'b3', 'f1', 'f2', 'f3']);
    expect(samples[0].createdAt).toBe('2024-06-05T12:00:00.000Z');
    expect(samples[0].comments.map((c) => c.createdAt)).toEqual(['2024-06-08T12:00:00.000Z', '2024-06-10T07:00:00.000Z']);
    expect(samples[3].comments.length).toBe(3);
    expect(samples.every((s) => !s.userVoted)).toBeTrue();
    expect(samples[0].stepsToReproduce.split('\n')[1]).toBe('2. Start task A (e.g. "check email")');
    expect(samples[3].severity).toBe('');
  });

  it('reads a missing, unparsable or non-list board as empty', () => {
    for (const stored of [null, '', '{not json', '{"a":1}']) expect(parseBoard(stored)).withContext(String(stored)).toEqual([]);
    expect(ids(parseBoard(JSON.stringify(sampleItems(now))))).toEqual(['b1', 'b2', 'b3', 'f1', 'f2', 'f3']);
  });

  it('shows one section, searched, filtered and sorted', () => {
    const samples = sampleItems(now);
    const cases: [string, Parameters<typeof shownItems>, string[]][] = [
      ['bugs by votes', [samples, 'bug', '', 'all', 'votes'], ['b1', 'b2', 'b3']],
      ['bugs newest first', [samples, 'bug', '', 'all', 'newest'], ['b2', 'b1', 'b3']],
      ['features newest first', [samples, 'feature', '', 'all', 'newest'], ['f3', 'f2', 'f1']],
      ['features by votes', [samples, 'feature', '', 'all', 'votes'], ['f1', 'f2', 'f3']],
      ['search in any letter case', [samples, 'bug', 'vs CODE', 'all', 'votes'], ['b2']],
      ['search finds no feature', [samples, 'feature', 'vs code', 'all', 'votes'], []],
      ['search in descriptions', [samples, 'bug', 'passphrase modal', 'all', 'votes'], ['b3']],
      ['status filter', [samples, 'feature', '', 'planned', 'votes'], ['f1']],
      ['blank search ignored', [samples, 'bug', '   ', 'resolved', 'votes'], ['b3']],
    ];
    for (const [name, args, expected] of cases) expect(ids(shownItems(...args))).withContext(name).toEqual(expected);
  });

  it('a second vote takes the first back', () => {
    const once = toggleVote(sampleItems(now), 'b2');
    expect(once[1]).toEqual(jasmine.objectContaining({ votes: 19, userVoted: true }));
    const twice = toggleVote(once, 'b2');
    expect(twice[1]).toEqual(jasmine.objectContaining({ votes: 18, userVoted: false }));
    expect(twice[0].votes).toBe(24);
  });

  it('appends a trimmed comment and ignores a blank one', () => {
    const samples = sampleItems(now);
    expect(withComment(samples, 'b3', '   ', { id: 'x', now })).toBeNull();
    const next = withComment(samples, 'b3', '  me too ', { id: 'x', now })!;
    expect(next[2].comments).toEqual([{ id: 'x', text: 'me too', createdAt: now.toISOString() }]);
    expect(next[0]).toBe(samples[0]);
  });

  it('splits tags at commas, trimmed, without "#", empty ones dropped', () => {
    const cases: [string, string[]][] = [
      ['#crash, ui,, #perf ', ['crash', 'ui', 'perf']],
      ['', []],
      [' , ,', []],
      ['##double', ['#double']],
    ];
    for (const [text, tags] of cases) expect(parseTags(text)).withContext(text).toEqual(tags);
  });

  it('makes a new item with one own vote, and none without a title', () => {
    expect(newItem({ ...EMPTY_FORM, title: '   ' }, 'bug', 'id', now)).toBeNull();
    const item = newItem({ ...EMPTY_FORM, title: ' Crash ', description: ' boom ', severity: '', tagsInput: '#a, b' }, 'feature', 'id', now);
    expect(item).toEqual({
      id: 'id',
      type: 'feature',
      title: 'Crash',
      description: 'boom',
      stepsToReproduce: '',
      useCase: '',
      severity: 'medium',
      tags: ['a', 'b'],
      status: 'open',
      votes: 1,
      userVoted: true,
      comments: [],
      createdAt: now.toISOString(),
    });
  });

  it('labels and colours statuses, an unknown one as itself in the colour of open', () => {
    expect(statusLabel('in-progress')).toBe('In Progress');
    expect(statusLabel('weird')).toBe('weird');
    expect(statusTone('weird')).toBe(statusTone('open'));
    expect(statusTone('closed')).toBe('tone-muted');
    expect([countText(1, 'comment'), countText(0, 'comment'), countText(3, 'comment')]).toEqual(['1 comment', '0 comments', '3 comments']);
  });
});
