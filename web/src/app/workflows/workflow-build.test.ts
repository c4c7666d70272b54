import {
  BuilderStep,
  EMPTY_BUILDER,
  NO_SKILL_ERROR,
  builderRequest,
  canCreate,
  insertStep,
  moveStep,
  parseSentence,
  runsFrom,
  sentenceRequest,
  skillInfo,
  stepInput,
  workflowsFrom,
} from './workflow-build';

const step = (skill: string, extra: Partial<BuilderStep> = {}): BuilderStep => ({
  key: 0,
  skill,
  instruction: '',
  outputKey: '',
  approvalGate: false,
  jsonOverride: '',
  expanded: true,
  ...extra,
});

describe('workflow building', () => {
  it('reads a sentence into steps, dropping parts without a skill and renumbering', () => {
    const parsed = parseSentence('Triage email then water the plants then send email to Bob');
    if ('error' in parsed) throw new Error(parsed.error);
    expect(parsed.steps.map((s) => s.skill.id)).toEqual(['email_triage', 'email_composer']);
    expect(parsed.name).toBe('Email Triage → Email Composer');
    expect(parsed.trigger.type).toBe('manual');
    const request = sentenceRequest(parsed, 'Mine');
    expect(request.name).toBe('Mine');
    expect(request.steps.map((s) => [s.id, s.output_key, s.approval_gate])).toEqual([
      ['step_1', 'step_1', false],
      ['step_2', 'step_2', false],
    ]);
    expect(request.on_error).toBe('stop');
    expect(request.trigger).toEqual({ type: 'manual' });
  });

  it('sends a scheduled sentence with its cron', () => {
    const parsed = parseSentence('Every morning, check email then summarize docs');
    if ('error' in parsed) throw new Error(parsed.error);
    const trigger = sentenceRequest(parsed, parsed.name).trigger;
    expect(trigger.type).toBe('cron');
    expect(trigger.cron).toMatch(/^\d+ \d+ \* \* \*$/);
  });

  it('gives the parse error when no part names a skill', () => {
    expect(parseSentence('water the plants')).toEqual({ error: NO_SKILL_ERROR });
    expect(NO_SKILL_ERROR).toBe('No skills recognized. Try phrases like "triage email", "summarize docs", or "send email".');
  });

  it('merges a JSON override over the instruction, ignoring one that does not parse', () => {
    const cases: [string, string, Record<string, unknown>][] = [
      ['triage', '{"priority": "high"}', { instruction: 'triage', priority: 'high' }],
      ['triage', 'not json', { instruction: 'triage' }],
      ['  ', '{"a": 1}', { a: 1 }],
      ['triage', '{"instruction": "other"}', { instruction: 'other' }],
      ['triage', '[1]', { instruction: 'triage' }],
      ['', '', {}],
    ];
    for (const [instruction, jsonOverride, input] of cases) {
      expect(stepInput({ instruction, jsonOverride })).withContext(jsonOverride).toEqual(input);
    }
  });

  it('builds the request of the builder', () => {
    const state = {
      ...EMPTY_BUILDER,
      name: ' Morning ',
      trigger: 'cron' as const,
      preset: 'custom',
      customCron: '',
      onError: 'skip' as const,
      steps: [step('email_triage', { instruction: 'go', outputKey: 'inbox', approvalGate: true }), step('doc_summarizer')],
    };
    const request = builderRequest(state);
    expect(request.name).toBe(' Morning ');
    expect(request.trigger).toEqual({ type: 'cron', cron: '' });
    expect(request.on_error).toBe('skip');
    expect(request.steps).toEqual([
      { id: 'step_1', skill: 'email_triage', input: { instruction: 'go' }, output_key: 'inbox', approval_gate: true },
      { id: 'step_2', skill: 'doc_summarizer', input: {}, output_key: 'step_2', approval_gate: false },
    ]);
    expect(builderRequest({ ...state, preset: '0 9 * * 1' }).trigger).toEqual({ type: 'cron', cron: '0 9 * * 1' });
    expect(builderRequest({ ...state, trigger: 'webhook' }).trigger).toEqual({ type: 'webhook' });
  });

  it('enables creating only with a name and steps that all have a skill', () => {
    const cases: [string, Parameters<typeof canCreate>[0], boolean][] = [
      ['complete', { ...EMPTY_BUILDER, name: 'a', steps: [step('x')] }, true],
      ['blank name', { ...EMPTY_BUILDER, name: '  ', steps: [step('x')] }, false],
      ['no steps', { ...EMPTY_BUILDER, name: 'a' }, false],
      ['a step without skill', { ...EMPTY_BUILDER, name: 'a', steps: [step('x'), step('')] }, false],
    ];
    for (const [name, state, ok] of cases) expect(canCreate(state)).withContext(name).toBe(ok);
  });

  it('inserts and moves steps', () => {
    const steps = insertStep(insertStep([], 0, 'a', 1), 1, 'b', 2);
    expect(insertStep(steps, 1, 'c', 3).map((s) => s.skill)).toEqual(['a', 'c', 'b']);
    expect(insertStep(steps, 0, 'c', 3).map((s) => s.skill)).toEqual(['c', 'a', 'b']);
    expect(moveStep(steps, 0, 1).map((s) => s.skill)).toEqual(['b', 'a']);
    expect(moveStep(steps, 0, -1).map((s) => s.skill)).toEqual(['a', 'b']);
    expect(moveStep(steps, 1, 1).map((s) => s.skill)).toEqual(['a', 'b']);
  });

  it('reads answers field by field and labels unknown skills by their id', () => {
    expect(workflowsFrom(undefined)).toEqual([]);
    const [w] = workflowsFrom({ workflows: [{ id: 'w1', name: 'N', steps: [{ skill: 'x' }], trigger: { type: 'cron', cron: '0 9 * * *' } }] });
    expect(w.trigger).toEqual({ type: 'cron', cron: '0 9 * * *' });
    expect(w.steps).toEqual([{ skill: 'x' }]);
    expect(runsFrom({})).toEqual([]);
    expect(runsFrom({ runs: [{ status: 'error', steps_total: 3 }] })[0]).toEqual(
      jasmine.objectContaining({ status: 'error', steps_completed: 0, steps_total: 3, error: '' }),
    );
    expect(skillInfo('x')).toEqual({ id: 'x', label: 'x', icon: 'git-branch', known: false });
    expect(skillInfo('form_filler').icon).toBe('clipboard');
  });
});
