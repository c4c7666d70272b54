import { Step, connectionsDetail, initialSteps, retrySteps, updateStep } from './startup-steps';

describe('startup steps', () => {
  describe('connectionsDetail', () => {
    const cases: { name: string; result: unknown; detail: string | undefined }[] = [
      { name: 'the ready names, capitalised, in order', result: { connections: { gmail: true, slack: false, github: true } }, detail: 'Gmail, Github ready' },
      { name: 'one ready', result: { connections: { notion: true } }, detail: 'Notion ready' },
      { name: 'only true counts', result: { connections: { a: 'true', b: 1, c: false } }, detail: undefined },
      { name: 'an empty map', result: { connections: {} }, detail: undefined },
      { name: 'no connections object', result: { tasks: {} }, detail: undefined },
      { name: 'no result', result: null, detail: undefined },
    ];
    for (const c of cases) {
      it(c.name, () => expect(connectionsDetail(c.result)).withContext(c.name).toBe(c.detail));
    }
  });

  it('updateStep changes one step and keeps the rest', () => {
    const before = initialSteps();
    const after = updateStep(before, Step.Connections, { status: 'done', detail: 'x' });
    expect(after[Step.Connections]).toEqual({ label: 'Checking connections', status: 'done', detail: 'x' });
    expect(after.filter((_, i) => i !== Step.Connections)).toEqual(before.filter((_, i) => i !== Step.Connections));
    expect(before[Step.Connections].status).toBe('pending');
  });

  it('the retry list has the first two done and the connection active', () => {
    expect(retrySteps().map((s) => s.status)).toEqual(['done', 'done', 'active', 'pending', 'pending']);
  });
});
