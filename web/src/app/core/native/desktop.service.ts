import { Injectable, NgZone, inject } from '@angular/core';

import { CommandArgs, CommandName, CommandResult } from './commands';
import { invoke, listen, transportAvailable } from './transport';

/** A file-type filter of the open dialog. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface PickFilesOptions {
  title?: string;
  multiple?: boolean;
  filters?: FileFilter[];
}

export type ReadFileResult = { content: string } | { error: string };

/**
 * The desktop-shell features that screens use directly: commands and events,
 * opening links with the system, picking and reading files.
 */
@Injectable({ providedIn: 'root' })
export class DesktopService {
  private readonly zone = inject(NgZone);
  private unlistenProtocol: (() => void) | undefined;

  /** True where the host's command and event transport is present. */
  readonly isDesktop = transportAvailable;

  /** Runs a native or plugin command, with no time-out; rejects with the native error string. */
  invoke<K extends CommandName>(cmd: K, args: CommandArgs<K>): Promise<CommandResult<K>> {
    return invoke(cmd, args);
  }

  /**
   * Subscribes to a native event; the callback receives each event's payload
   * inside Angular's zone, so views refresh after it. Resolves with the
   * function that ends the subscription.
   */
  listen<T = unknown>(event: string, callback: (payload: T) => void): Promise<() => void> {
    return listen<T>(event, (e) => this.zone.run(() => callback(e.payload)));
  }

  /** Listens to the product's protocol event; the service keeps the subscription. */
  async onWexoProtocol<T = unknown>(callback: (payload: T) => void): Promise<void> {
    const unlisten = await this.listen<T>('wexo_protocol', callback);
    this.unlistenProtocol?.();
    this.unlistenProtocol = unlisten;
  }

  /** Opens `url` with the system's handler. */
  openExternal(url: string): Promise<CommandResult<'open_external'>> {
    return this.invoke('open_external', { url });
  }

  /** Shows the open dialog; the chosen paths, or an empty list when cancelled. */
  async pickFiles(options: PickFilesOptions = {}): Promise<string[]> {
    const chosen: unknown = await this.invoke('plugin:dialog|open', {
      options: { title: options.title, multiple: options.multiple ?? false, filters: options.filters },
    });
    if (chosen === null || chosen === undefined) return [];
    // Taken as it comes: a dialog may answer entries that are objects with a path.
    const entries: unknown[] = Array.isArray(chosen) ? chosen : [chosen];
    return entries.map((entry: unknown) =>
      typeof entry === 'object' && entry !== null ? String((entry as { path?: unknown }).path ?? '') : String(entry),
    );
  }

  /** Reads a file through the file plugin as UTF-8 text; a failure is returned, not thrown. */
  async readFile(path: string): Promise<ReadFileResult> {
    try {
      const bytes = await this.invoke('plugin:fs|read_file', { path });
      const data = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : Uint8Array.from(bytes);
      return { content: new TextDecoder('utf-8').decode(data) };
    } catch (err) {
      // The plugin rejects with a bare string, which carries no message.
      return { error: (err instanceof Error && err.message) || 'Read failed' };
    }
  }

  /** No handler answers it in this program: it rejects with the host's refusal. */
  getHardwareInfo(): Promise<CommandResult<'get_hardware_info'>> {
    return this.invoke('get_hardware_info', {});
  }

  /** Applies a setup configuration; a failure is returned, not thrown. */
  async applySetupConfig(config: unknown): Promise<CommandResult<'apply_setup_config'> | { error: string }> {
    try {
      return await this.invoke('apply_setup_config', { config });
    } catch (err) {
      return { error: (err instanceof Error && err.message) || 'Failed to apply config' };
    }
  }
}
