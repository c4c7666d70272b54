import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { RouterOutlet } from '@angular/router';

import { resendIdentityFiles } from './account/my-info/identity-files';
import { ChatStateService } from './chat/chat-state.service';
import { AuthService } from './core/auth/auth.service';
import { BudgetCacheService, StoredDashboardRequest } from './core/finance/budget-cache.service';
import { BridgeService } from './core/native/bridge.service';
import { DesktopService } from './core/native/desktop.service';
import { NativeAppService } from './core/native/native-app.service';
import { ThemeService } from './core/theme/theme.service';
import { MerchantIconService } from './shared/merchant-icon/merchant-icon.service';
import { appReadyReport } from './startup/app-ready-report';
import { CloudBackupPull } from './startup/backup-pull';
import { acceptSignInLink, signInLinks } from './startup/launch-link';
import { StartupOverlay } from './startup/startup-overlay';
import { StartupSequence } from './startup/startup-sequence';
import { installAvailableUpdate, updateCheckRuns } from './startup/update-check';
import { UpdateOverlay } from './startup/update-overlay';

/**
 * The root of the page: the start-up overlay until start-up has finished,
 * then the router's outlet; the cloud-backup pull while the page runs; and
 * the update overlay once an update is installed.
 */
@Component({
  selector: 'app-root',
  imports: [RouterOutlet, StartupOverlay, UpdateOverlay],
  templateUrl: './app.html',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class App implements OnInit, OnDestroy {
  /** When the page started, for the app-ready report. */
  private readonly startedAt = Date.now();

  private readonly bridge = inject(BridgeService);
  private readonly desktop = inject(DesktopService);
  private readonly nativeApp = inject(NativeAppService);
  private readonly auth = inject(AuthService);
  private readonly cache = inject(BudgetCacheService);
  private readonly chat = inject(ChatStateService);
  private readonly icons = inject(MerchantIconService);

  constructor() {
    // Created now so that the saved theme applies before any screen shows.
    inject(ThemeService);
  }

  /** True once an update has been downloaded and installed. */
  readonly updateReady = signal(false);

  private readonly backupPull = new CloudBackupPull({
    ensureKey: () => this.desktop.invoke('vault_ensure_key', {}),
    backfill: () => this.desktop.invoke('vault_sync_backfill', {}),
    autoPull: () => this.desktop.invoke('vault_sync_auto_pull', {}),
    purgeAllCaches: () => this.cache.purgeAllCaches(),
    refreshAll: () => void this.cache.refreshAll(),
  });

  readonly startup = new StartupSequence({
    connect: () => this.bridge.connect(),
    connectionStatus$: this.bridge.connectionStatus$,
    checkConnections: () => void this.bridge.sendRpc('connections_status', {}),
    rpcResponses$: this.bridge.onPayload('rpc_response'),
    finishing: {
      initChat: () => this.chat.init(),
      resendIdentityFiles: () => void resendIdentityFiles(this.bridge, this.desktop),
      reportAppReady: () => this.reportAppReady(),
      checkForUpdates: () => void this.checkForUpdates(),
      bootstrapCloudBackup: () => this.backupPull.bootstrap(),
      checkAuth: () => this.auth.checkAuth(this.takeStoredDashboard()),
      startPeriodicPull: () => this.backupPull.startPeriodic(),
      refreshAll: () => void this.cache.refreshAll(),
    },
  });

  /**
   * The stored dashboard, asked for as the page starts: its answer (a large
   * one over a long history) is on its way while the connection, backup and
   * sign-in checks run one after another. The sign-in check takes it once.
   */
  private storedDashboard: StoredDashboardRequest | undefined;

  ngOnInit(): void {
    this.storedDashboard = this.cache.requestStoredDashboard();
    // The merchant icons' manifest, read before a list screen builds its rows, spares it a second pass over them.
    void this.icons.init();
    void this.setWindowTitle();
    void this.signInFromLaunchLinks();
    this.startup.start();
  }

  ngOnDestroy(): void {
    this.startup.destroy();
    this.backupPull.stop();
  }

  private takeStoredDashboard(): StoredDashboardRequest | undefined {
    const request = this.storedDashboard;
    this.storedDashboard = undefined;
    return request;
  }

  /** The update overlay's button: restarts into the installed version. */
  restartToUpdate(): void {
    this.desktop
      .invoke('plugin:process|restart', {})
      .catch((err: unknown) => console.error('[Updater] restart failed:', err));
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

  /** Signs in with a "wexo://auth/callback" link that launched the program, if any. */
  private async signInFromLaunchLinks(): Promise<void> {
    let links: unknown;
    try {
      links = await this.desktop.invoke('plugin:deep-link|get_current', {});
    } catch (err) {
      console.warn('[Auth] could not read the launch links:', err);
      return;
    }
    for (const link of signInLinks(links)) {
      acceptSignInLink(link, (access, refresh, state) => this.auth.handleOAuthCallback(access, refresh, state));
    }
  }

  /** Tells the native side that the page has started; its answer and failures are ignored. */
  private reportAppReady(): void {
    const report = appReadyReport(
      Date.now() - this.startedAt,
      document.documentElement.classList.contains('dark'),
      window.screen.width,
    );
    // Ignored on purpose: the report is for the native side, and nothing of start-up depends on it.
    this.desktop.invoke('telemetry_track_app_ready', report).catch(() => undefined);
  }

  private async checkForUpdates(): Promise<void> {
    if (!updateCheckRuns(this.desktop.isDesktop, window.location.hostname)) return;
    const installed = await installAvailableUpdate({
      check: () => this.desktop.invoke('plugin:updater|check', {}),
      downloadAndInstall: (update) => this.desktop.invoke('plugin:updater|download_and_install', { rid: update.rid }),
    });
    if (installed) this.updateReady.set(true);
  }
}
