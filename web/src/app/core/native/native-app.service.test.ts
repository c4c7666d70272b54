import { TestBed } from '@angular/core/testing';

import { NativeAppService } from './native-app.service';

describe('NativeAppService', () => {
  let sent: unknown[];
  let answers: Record<string, unknown>;
  let app: NativeAppService;

  beforeEach(() => {
    sent = [];
    answers = { 'plugin:app|version': '1.3.0', 'plugin:window|set_title': null };
    spyOn(window, 'fetch').and.callFake(async (_url: RequestInfo | URL, init?: RequestInit) => {
      const command = JSON.parse(String(init?.body)) as { cmd: string };
      sent.push(command);
      const found = Object.hasOwn(answers, command.cmd);
      return new Response(JSON.stringify(found ? answers[command.cmd] : `Command ${command.cmd} not found`), {
        status: found ? 200 : 400,
      });
    });
    app = TestBed.inject(NativeAppService);
  });

  it('reads the version from the app plugin', async () => {
    await expectAsync(app.version()).toBeResolvedTo('1.3.0');
    expect(sent).toEqual([{ cmd: 'plugin:app|version', args: {} }]);
  });

  it('sets the window title through the window plugin', async () => {
    await app.setWindowTitle('Wexo v1.3.0');
    expect(sent).toEqual([{ cmd: 'plugin:window|set_title', args: { value: 'Wexo v1.3.0' } }]);
  });

  it('rejects with the host refusal of the title', async () => {
    delete answers['plugin:window|set_title'];
    let caught: unknown;
    await app.setWindowTitle('x').catch((err: unknown) => (caught = err));
    expect(caught).toBe('Command plugin:window|set_title not found');
  });
});
