import { Injectable } from '@angular/core';

import { invoke } from './transport';

/** The application and its main window, as the host's app and window plugins report and set them. */
@Injectable({ providedIn: 'root' })
export class NativeAppService {
  /** The application's version, e.g. "1.3.0". */
  version(): Promise<string> {
    return invoke('plugin:app|version', {});
  }

  /** Titles the main window; rejects with the host's error text. */
  async setWindowTitle(title: string): Promise<void> {
    await invoke('plugin:window|set_title', { value: title });
  }
}
