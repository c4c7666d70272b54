import {
  ApplicationConfig,
  inject,
  provideAppInitializer,
  provideBrowserGlobalErrorListeners,
  provideZoneChangeDetection,
} from '@angular/core';
import { RouteReuseStrategy, provideRouter } from '@angular/router';

import { routes } from './app.routes';
import { installBridgeHandle } from './core/native/bridge-handle';
import { BridgeService } from './core/native/bridge.service';
import { DesktopService } from './core/native/desktop.service';
import { CachedScreensReuseStrategy } from './core/routing/cached-screens-reuse-strategy';

export const appConfig: ApplicationConfig = {
  providers: [
    provideBrowserGlobalErrorListeners(),
    provideZoneChangeDetection({ eventCoalescing: true }),
    provideRouter(routes),
    { provide: RouteReuseStrategy, useExisting: CachedScreensReuseStrategy },
    provideAppInitializer(() => installBridgeHandle(inject(BridgeService), inject(DesktopService))),
  ],
};
