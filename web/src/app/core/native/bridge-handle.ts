import { BridgeService } from './bridge.service';
import { CommandArgs, CommandName } from './commands';
import { DesktopService } from './desktop.service';

/** The read-only handle that `installBridgeHandle` puts on the window. */
export interface BridgeHandle {
  /** The bridge's connection status. */
  status(): string;
  /** The page's invoke, as screens call it, for any command name. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The page's event listen, as screens call it; resolves with the unsubscribe function. */
  listen(event: string, callback: (payload: unknown) => void): Promise<() => void>;
}

/**
 * Puts a frozen, non-writable `window.__wexoBridge` on the page.
 *
 * Why it exists: the browser tests drive the real program, which embeds the
 * production build, and there the bridge lives in module scope where a test
 * cannot reach it; through this handle they check the bridge itself rather
 * than a copy of it. It opens no new door: any script of the page's origin can
 * already post to the host's invoke address with the session cookie, and the
 * page's content-security policy runs no script but the page's own.
 */
export function installBridgeHandle(bridge: BridgeService, desktop: DesktopService): void {
  const handle: BridgeHandle = Object.freeze({
    status: () => bridge.status(),
    // The tests call from outside the page's types, and also with names that
    // no command has, to see the host refuse them: the name and arguments
    // pass unchecked and the host decides.
    invoke: (cmd: string, args: Record<string, unknown> = {}) =>
      desktop.invoke(cmd as CommandName, args as CommandArgs<CommandName>),
    listen: (event: string, callback: (payload: unknown) => void) => desktop.listen(event, callback),
  });
  Object.defineProperty(window, '__wexoBridge', { value: handle, writable: false, configurable: false });
}
