import { ChangeDetectionStrategy, Component, OnInit, inject } from '@angular/core';
import { RouterOutlet } from '@angular/router';

import { BridgeService } from './core/native/bridge.service';
import { NativeAppService } from './core/native/native-app.service';

/** The root of the page: the router's outlet, and the start of the bridge. */
@Component({
  selector: 'app-root',
  imports: [RouterOutlet],
  template: '<router-outlet />',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class App implements OnInit {
  private readonly bridge = inject(BridgeService);
  private readonly nativeApp = inject(NativeAppService);

  ngOnInit(): void {
    void this.setWindowTitle();
    this.bridge.connect();
  }

  /** Titles the main window "Wexo v" and the application's version. */
  private async setWindowTitle(): Promise<void> {
    try {
      const version = await this.nativeApp.version();
      await this.nativeApp.setWindowTitle(`Wexo v${version}`);
    } catch (err) {
      console.warn('[App] could not set the window title:', err);
    }
  }
}
