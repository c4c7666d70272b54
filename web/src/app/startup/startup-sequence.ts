import { Signal, signal } from '@angular/core';
import { Observable, Subscription, filter, take } from 'rxjs';

import { ConnectionStatus, RpcResponse } from '../core/native/bridge-messages';
import { Step, StartupStep, connectionsDetail, connectionsOf, initialSteps, retrySteps, updateStep } from './startup-steps';

/** How long the page waits for the bridge's connection before it shows the error card. */
export const CONNECT_TIMEOUT_MS = 15_000;

/** How long the connections check may take before start-up goes on without its answer. */
export const CONNECTIONS_FALLBACK_MS = 5_000;

/** The error card's text when the bridge did not connect in time. */
export const CONNECT_TIMEOUT_ERROR =
  'Wexo could not reach the local backend API. In dev mode, start the full stack with `npm run wexo` or run `npm run wexo:backend` separately.';

/** The connection step's detail when the bridge did not connect in time. */
export const CONNECT_TIMEOUT_DETAIL = 'Wexo backend did not respond';

/** What finishing start-up does after the connections check, in the order it runs. */
export interface FinishingSteps {
  /** Starts the chat's conversation service, so that it follows the bridge from now on. */
  initChat(): void;
  /** Hands the identity files that the page keeps to the native side; never rejects, not awaited. */
  resendIdentityFiles(): void;
  /** Reports the start to the native side; its outcome is not awaited. */
  reportAppReady(): void;
  /** Looks for an update in the background. */
  checkForUpdates(): void;
  /** Sets up the cloud backup; true when it pulled new bank credentials. Never rejects. */
  bootstrapCloudBackup(): Promise<boolean>;
  /** The sign-in check. */
  checkAuth(): Promise<void>;
  /** Starts the periodic cloud-backup pull. */
  startPeriodicPull(): void;
  /** Reloads the shared finance data. */
  refreshAll(): void;
}

/** What the start-up sequence uses of the page. */
export interface StartupPorts {
  /** Starts a connection attempt of the bridge (does nothing while one runs). */
  connect(): void;
  /** The bridge's status; gives the current one to each new subscriber. */
  connectionStatus$: Observable<ConnectionStatus>;
  /** Sends `connections_status` through the bridge's `sendRpc`. */
  checkConnections(): void;
  /** Every "rpc_response" of the bridge. */
  rpcResponses$: Observable<RpcResponse>;
  finishing: FinishingSteps;
}

/**
 * The page's start-up, as the overlay shows it: connect the bridge (with a
 * 15-second time-out that shows the error card), check the connections (with
 * a 5-second fallback), then finish once: the app-ready report, the update
 * check, the cloud backup, the sign-in check, and the periodic pull.
 *
 * Everything runs on the page's event loop; the time-out, the first
 * "connected" status, the connections answer and the fallback race, and
 * whichever finishes first wins: finishing runs once.
 */
export class StartupSequence {
  private readonly stepsSignal = signal<StartupStep[]>(initialSteps());
  private readonly errorSignal = signal<string | null>(null);
  private readonly readySignal = signal(false);

  /** The overlay's step list. */
  readonly steps: Signal<StartupStep[]> = this.stepsSignal.asReadonly();
  /** The error card's text; while set it shows instead of the step list. */
  readonly startupError: Signal<string | null> = this.errorSignal.asReadonly();
  /** True once start-up has finished: the overlay goes and the routed screen shows. */
  readonly isReady: Signal<boolean> = this.readySignal.asReadonly();

  private connectTimeout: ReturnType<typeof setTimeout> | undefined;
  private connectionsFallback: ReturnType<typeof setTimeout> | undefined;
  private waitingForConnection: Subscription | undefined;
  private waitingForConnections: Subscription | undefined;
  /** Set when finishing has begun; a later trigger does nothing. */
  private finishing = false;
  private destroyed = false;

  constructor(private readonly ports: StartupPorts) {}

  /** Marks the backend started and connects the bridge. */
  start(): void {
    this.setStep(Step.Backend, { status: 'done' });
    this.setStep(Step.AgentEngine, { status: 'active' });
    this.waitForConnection();
    this.ports.connect();
  }

  /**
   * The error card's "Retry": the steps show the connection being tried
   * again and the bridge is asked to connect (an attempt that still runs
   * keeps running, and its success counts), with a new time-out.
   */
  retry(): void {
    if (this.finishing || this.destroyed) return;
    this.errorSignal.set(null);
    this.clearConnectTimeout();
    this.stepsSignal.set(retrySteps());
    this.ports.connect();
    this.waitForConnection();
  }

  /** Stops the timers and subscriptions; nothing of start-up runs after this. */
  destroy(): void {
    this.destroyed = true;
    this.clearConnectTimeout();
    clearTimeout(this.connectionsFallback);
    this.waitingForConnection?.unsubscribe();
    this.waitingForConnections?.unsubscribe();
  }

  private waitForConnection(): void {
    this.clearConnectTimeout();
    this.connectTimeout = setTimeout(() => this.connectTimedOut(), CONNECT_TIMEOUT_MS);
    this.waitingForConnection?.unsubscribe();
    this.waitingForConnection = this.ports.connectionStatus$
      .pipe(
        filter((status) => status === 'connected'),
        take(1),
      )
      .subscribe(() => this.connected());
  }

  private connectTimedOut(): void {
    this.connectTimeout = undefined;
    if (this.finishing || this.errorSignal() !== null) return;
    this.setStep(Step.Agent, { status: 'error', detail: CONNECT_TIMEOUT_DETAIL });
    this.errorSignal.set(CONNECT_TIMEOUT_ERROR);
  }

  private connected(): void {
    this.clearConnectTimeout();
    // A connection after the time-out still finishes start-up, so the error
    // card that said the backend is unreachable no longer holds.
    this.errorSignal.set(null);
    this.setStep(Step.AgentEngine, { status: 'done' });
    this.setStep(Step.Agent, { status: 'done', detail: undefined });
    this.setStep(Step.Connections, { status: 'active' });
    this.checkConnections();
  }

  private checkConnections(): void {
    this.waitingForConnections?.unsubscribe();
    // Whichever request it answers: the first result that holds connections counts.
    this.waitingForConnections = this.ports.rpcResponses$
      .pipe(
        filter((response) => connectionsOf(response.result) !== undefined),
        take(1),
      )
      .subscribe((response) => {
        const detail = connectionsDetail(response.result);
        if (detail !== undefined && !this.finishing) this.setStep(Step.Connections, { detail });
        void this.finish();
      });
    clearTimeout(this.connectionsFallback);
    this.connectionsFallback = setTimeout(() => {
      if (this.errorSignal() === null) void this.finish();
    }, CONNECTIONS_FALLBACK_MS);
    this.ports.checkConnections();
  }

  private async finish(): Promise<void> {
    if (this.finishing || this.destroyed) return;
    this.finishing = true;
    this.clearConnectTimeout();
    clearTimeout(this.connectionsFallback);
    this.waitingForConnections?.unsubscribe();
    this.setStep(Step.Connections, { status: 'done' });

    const steps = this.ports.finishing;
    steps.initChat();
    steps.resendIdentityFiles();
    steps.reportAppReady();
    steps.checkForUpdates();
    const pulled = await steps.bootstrapCloudBackup();

    this.setStep(Step.Account, { status: 'active' });
    try {
      await steps.checkAuth();
    } catch (err) {
      // The sign-in check ends signed out on its own failures; whatever
      // escapes it must not leave the overlay up for good.
      console.warn('[Startup] the sign-in check failed:', err);
    }
    this.setStep(Step.Account, { status: 'done' });
    this.readySignal.set(true);

    if (this.destroyed) return;
    steps.startPeriodicPull();
    if (pulled) steps.refreshAll();
  }

  private clearConnectTimeout(): void {
    clearTimeout(this.connectTimeout);
    this.connectTimeout = undefined;
  }

  private setStep(index: Step, change: Partial<Pick<StartupStep, 'status' | 'detail'>>): void {
    this.stepsSignal.update((steps) => updateStep(steps, index, change));
  }
}
