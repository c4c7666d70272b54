import {
  RunRow,
  afterTaskFinished,
  afterTaskResumed,
  confidenceText,
  costText,
  deleteQuestion,
  emptyTitle,
  rowAction,
  rowsUnderFilter,
  runCountText,
  runRowsFrom,
  stateText,
  stateTone,
  suspendedIdsFrom,
  tokensText,
  withDetail,
} from './run-rows';

const NOW = '2026-12-17T06:00:00.000Z';
const none = new Set<string>();

describe('run rows', () => {
  it('shapes history items with their defaults, and lists an item without id under its task_id', () => {
    const rows = runRowsFrom(
      {
        tasks: [
          { task_id: 't-2', instruction: 'Triage my inbox' },
          {
            id: 7,
            instruction: 'Summarize docs',
            type: 'doc_summarizer',
            risk_level: 'HIGH',
            state: 'COMPLETED',
            created_at: '2026-12-01T10:00:00Z',
            audit_trail: [{ action: 'started' }],
            usage: { provider: 'anthropic', model: 'claude', total_tokens: 1234, cost_usd: 0.004 },
            trace_run_id: 'tr-1',
            verification: { status: 'verified', confidence: 0.876, missing_checks: ['a', 'b'] },
            result_summary: 'Done',
          },
        ],
      },
      none,
      NOW,
    )!;
    expect(rows.map((r) => [r.id, r.type, r.riskLevel, r.state, r.createdAt])).toEqual([
      ['t-2', 'GENERAL', 'LOW', 'UNKNOWN', NOW],
      ['7', 'DOC_SUMMARIZER', 'HIGH', 'COMPLETED', '2026-12-01T10:00:00Z'],
    ]);
    expect(stateTone(rows[0].state)).toBe('grey');
    const full = rows[1];
    expect(full.auditTrail).toEqual([{ timestamp: '', action: 'started', details: '' }]);
    expect([tokensText(full.usage), costText(full.usage)]).toEqual(['1,234', '<$0.01']);
    expect(full.verification).toEqual({ status: 'verified', mode: '', confidence: 0.876, summary: '', missing_checks: ['a', 'b'], evidence: [] });
    expect(confidenceText(full.verification!.confidence)).toBe('88%');
    expect([full.traceRunId, full.resultSummary]).toEqual(['tr-1', 'Done']);
  });

  it('reads the camel-case spellings of the creation time, risk and audit trail', () => {
    const [row] = runRowsFrom({ tasks: [{ id: 'a', createdAt: 'then', riskLevel: 'MEDIUM', auditTrail: [{ action: 'x', details: 'y' }] }] }, none, NOW)!;
    expect([row.createdAt, row.riskLevel, row.auditTrail[0].details]).toEqual(['then', 'MEDIUM', 'y']);
  });

  it('shows a suspended task as waiting for a dependency whatever its own state', () => {
    const suspended = suspendedIdsFrom([{ task_id: 'a' }, { other: 1 }]);
    const [row] = runRowsFrom({ tasks: [{ id: 'a', state: 'COMPLETED' }] }, suspended, NOW)!;
    expect(row.state).toBe('WAITING_FOR_DEPENDENCY');
    expect(stateText(row.state)).toBe('WAITING FOR DEPENDENCY');
    expect(rowAction(row.state)).toEqual({ label: 'Resume', icon: 'play' });
    expect(suspendedIdsFrom({ tasks: [] }).size).toBe(0);
  });

  it('has no rows for an answer without a tasks list', () => {
    expect(runRowsFrom({ tasks: [], total: 0 }, none, NOW)).toEqual([]);
    expect(runRowsFrom({ total: 0 }, none, NOW)).toBeNull();
    expect(runRowsFrom(null, none, NOW)).toBeNull();
  });

  it('formats costs, tokens and confidence', () => {
    const cases: [cost: number | null, text: string][] = [[null, 'Free'], [0, 'Free'], [0.004, '<$0.01'], [0.01, '$0.01'], [1.5, '$1.50']];
    for (const [cost, expected] of cases) {
      expect(costText({ provider: '', model: '', total_tokens: null, cost_usd: cost })).withContext(String(cost)).toBe(expected);
    }
    expect(costText(null)).toBe('Free');
    expect(tokensText(null)).toBe('0');
    expect(confidenceText(null)).toBe('n/a');
  });

  it('names the row action, the badge colour and the counts by state and filter', () => {
    const cases: [state: string, label: string, tone: string][] = [
      ['WAITING_FOR_INPUT', 'Continue', 'amber'],
      ['COMPLETED', 'Replay', 'green'],
      ['FAILED', 'Replay', 'red'],
      ['CANCELLED', 'Replay', 'red'],
      ['REJECTED', 'Replay', 'red'],
      ['RUNNING', 'Open', 'blue'],
      ['PENDING', 'Open', 'amber'],
      ['UNKNOWN', 'Open', 'grey'],
    ];
    for (const [state, label, tone] of cases) {
      expect([rowAction(state).label, stateTone(state)]).withContext(state).toEqual([label, tone]);
    }
    expect([runCountText(1, 'all'), runCountText(3, 'all'), runCountText(2, 'FAILED')]).toEqual(['1 run', '3 runs', '2 runs · failed']);
    expect([emptyTitle('all'), emptyTitle('FAILED')]).toEqual(['No runs yet', 'No failed runs']);
  });

  it('follows task events', () => {
    const rows = runRowsFrom({ tasks: [{ id: 'a', state: 'RUNNING' }] }, none, NOW)!;
    rows[0].actionPending = true;
    const finished = afterTaskFinished(rows, { task_id: 'a', state: 'COMPLETED' }, NOW);
    expect([finished[0].state, finished[0].actionPending]).toEqual(['COMPLETED', false]);
    const added = afterTaskFinished(finished, { task_id: 'b', state: 'FAILED', skill_name: 'email_triage' }, NOW);
    expect(added.map((r) => [r.id, r.type, r.instruction, r.state, r.riskLevel])).toEqual([
      ['b', 'EMAIL_TRIAGE', 'Task completed', 'FAILED', 'LOW'],
      ['a', 'GENERAL', '', 'COMPLETED', 'LOW'],
    ]);
    expect(afterTaskResumed(added, { task_id: 'b' })[0].state).toBe('RUNNING');
    expect(rowsUnderFilter(added, 'FAILED').map((r) => r.id)).toEqual(['b']);
  });

  it('takes a run detail, keeping the row\'s trace and usage where the detail has none', () => {
    const [row] = runRowsFrom({ tasks: [{ id: 'a', trace_run_id: 'tr', usage: { total_tokens: 5 } }] }, none, NOW)!;
    const detailed = withDetail({ ...row, detailLoading: true } as RunRow, { audit_trail: [{ action: 'done' }], task_contract: { goal: 1 } });
    expect(detailed.auditTrail.map((e) => e.action)).toEqual(['done']);
    expect([detailed.taskContract, detailed.promptVersions, detailed.traceRunId, detailed.usage?.total_tokens]).toEqual([{ goal: 1 }, null, 'tr', 5]);
    expect([detailed.detailLoaded, detailed.detailLoading]).toEqual([true, false]);
  });

  it('asks before deleting one row or all of them', () => {
    const [row] = runRowsFrom({ tasks: [{ id: 'a', instruction: 'x'.repeat(45) }] }, none, NOW)!;
    expect(deleteQuestion(row, 1)).toBe(`Are you sure you want to permanently delete task "${'x'.repeat(40)}..."? This action cannot be undone.`);
    expect(deleteQuestion({ ...row, instruction: '' }, 1)).toContain('task "a"?');
    expect(deleteQuestion(null, 1)).toBe(
      'Are you sure you want to permanently delete all 1 task from history (including any active filters)? This action cannot be undone.',
    );
    expect(deleteQuestion(null, 3)).toContain('all 3 tasks from history');
  });
});
