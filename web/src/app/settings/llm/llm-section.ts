import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { DesktopService } from '../../core/native/desktop.service';
import { MessageBox } from '../../transactions/message-box';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { errorText } from '../../chat/chat-rules';
import {
  LOCAL_TIERS,
  LocalTier,
  PROVIDERS,
  TIERS,
  TierId,
  TierRow,
  WEXO_PRO,
  keyField,
  maskKey,
  modelsOf,
  needsKey,
} from './llm-catalog';
import { LlmForm, TierForm, configToSave, emptyKey, formFromSettings, missingKeyError, startingForm } from './llm-form';

export type TestState = 'idle' | 'testing' | 'ok' | 'fail';

export const CLEARED_MS = 4_000;
export const SAVED_MS = 5_000;
export const TEST_SHOWN_MS = 8_000;
export const NO_KEY_SHOWN_MS = 6_000;
export const APPLIED_MS = 5_000;

/**
 * The "LLM Providers" section: a provider and model for each of the two
 * tiers, their API keys (typed keys stay in the page until "Save"; stored
 * ones are only ever shown masked) and a connection test per tier.
 */
@Component({
  selector: 'app-llm-section',
  imports: [HugeiconsIconComponent, IconPipe, Label, MessageBox],
  templateUrl: './llm-section.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../settings-sections.css', './llm-section.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LlmSection implements OnInit, OnDestroy {
  private readonly desktop = inject(DesktopService);

  protected readonly tiers = TIERS;
  protected readonly providers = PROVIDERS;
  protected readonly localTiers = LOCAL_TIERS;
  protected readonly modelsOf = modelsOf;
  protected readonly needsKey = needsKey;
  protected readonly wexoPro = WEXO_PRO;

  readonly form = signal<LlmForm>(startingForm());
  readonly tests = signal<Record<TierId, { state: TestState; message: string }>>({
    power: { state: 'idle', message: '' },
    balanced: { state: 'idle', message: '' },
  });
  readonly baseUrl = signal('');
  readonly loaded = signal(false);
  readonly saving = signal(false);
  readonly success = signal('');
  readonly error = signal('');

  readonly ramGb = signal(0);
  readonly recommendedTier = signal<LocalTier['id']>('standard');
  readonly selectedTier = signal<LocalTier['id']>('standard');
  readonly applying = signal(false);
  readonly localSuccess = signal('');
  readonly localError = signal('');
  readonly showLocalCard = computed(() => this.form().power.provider === 'ollama');

  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private successTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly testTimers: Partial<Record<TierId, ReturnType<typeof setTimeout>>> = {};

  async ngOnInit(): Promise<void> {
    await this.detectHardware();
    await this.load();
  }

  ngOnDestroy(): void {
    for (const timer of this.timers) clearTimeout(timer);
    clearTimeout(this.successTimer);
    for (const timer of Object.values(this.testTimers)) clearTimeout(timer);
  }

  // ---- loading -----------------------------------------------------------------------

  private async detectHardware(): Promise<void> {
    try {
      const info = (await this.desktop.getHardwareInfo()) as unknown as { ram_gb?: unknown; recommended_tier?: unknown };
      if (typeof info?.ram_gb === 'number') this.ramGb.set(info.ram_gb);
      const tier = LOCAL_TIERS.find((t) => t.id === info?.recommended_tier);
      if (tier) {
        this.recommendedTier.set(tier.id);
        this.selectedTier.set(tier.id);
      }
    } catch {
      // Nothing answers the hardware question here: no memory shown, "standard" stays.
    }
  }

  private async load(): Promise<void> {
    try {
      const settings = await this.desktop.invoke('load_llm_config', {});
      const { form, baseUrl } = formFromSettings(this.form(), settings);
      this.form.set(form);
      if (baseUrl) this.baseUrl.set(baseUrl);
    } catch (err) {
      console.warn('loadLlmConfig failed:', err);
    } finally {
      this.loaded.set(true);
    }
  }

  // ---- editing a tier ----------------------------------------------------------------

  private updateTier(id: TierId, change: Partial<TierForm>): void {
    this.form.update((form) => ({ ...form, [id]: { ...form[id], ...change } }));
  }

  async setProvider(id: TierId, provider: string): Promise<void> {
    this.updateTier(id, { provider, model: modelsOf(provider)[0]?.id ?? '', key: emptyKey() });
    this.setTest(id, 'idle', '');
    if (!needsKey(provider)) return;
    try {
      const { value } = await this.desktop.invoke('vault_get', { field_path: keyField(provider) });
      if (value && this.form()[id].provider === provider) {
        this.updateTier(id, { key: { ...this.form()[id].key, hasKey: true, masked: maskKey(value) } });
      }
    } catch {
      // No stored key can be read: the tier asks for one.
    }
  }

  setModel(id: TierId, model: string): void {
    this.updateTier(id, { model });
  }

  typeKey(id: TierId, key: string): void {
    this.updateTier(id, { key: { ...this.form()[id].key, key } });
  }

  toggleVisible(id: TierId): void {
    const key = this.form()[id].key;
    this.updateTier(id, { key: { ...key, visible: !key.visible } });
  }

  /** "Change": forgets the stored-key mark so that a new key can be typed. */
  changeKey(id: TierId): void {
    this.updateTier(id, { key: { ...this.form()[id].key, hasKey: false, key: '' } });
  }

  removeTier(tier: TierRow): void {
    this.updateTier(tier.id, { model: '', key: emptyKey() });
    this.setTest(tier.id, 'idle', '');
    this.showSuccess(`${tier.label} tier cleared. Save to persist.`, CLEARED_MS);
  }

  // ---- the connection test -------------------------------------------------------------

  async test(id: TierId): Promise<void> {
    const tier = this.form()[id];
    this.setTest(id, 'testing', '');
    let key = tier.key.key.trim();
    if (!key && tier.key.hasKey) {
      try {
        key = (await this.desktop.invoke('vault_get', { field_path: keyField(tier.provider) })).value ?? '';
      } catch {
        key = '';
      }
    }
    if (!key && needsKey(tier.provider)) {
      this.setTest(id, 'fail', 'No API key available', NO_KEY_SHOWN_MS);
      return;
    }
    try {
      await this.desktop.invoke('test_llm_connection', {
        provider: tier.provider,
        api_key: key,
        model: tier.model || modelsOf(tier.provider)[0]?.id || '',
        base_url: this.baseUrl() || null,
      });
      this.setTest(id, 'ok', 'Connected', TEST_SHOWN_MS);
    } catch (err) {
      this.setTest(id, 'fail', errorText(err, 'Connection failed'), TEST_SHOWN_MS);
    }
  }

  private setTest(id: TierId, state: TestState, message: string, backToIdleMs?: number): void {
    clearTimeout(this.testTimers[id]);
    this.tests.update((tests) => ({ ...tests, [id]: { state, message } }));
    if (backToIdleMs !== undefined) {
      this.testTimers[id] = setTimeout(() => this.setTest(id, 'idle', ''), backToIdleMs);
    }
  }

  // ---- saving ------------------------------------------------------------------------

  async save(): Promise<void> {
    if (this.saving()) return;
    this.success.set('');
    this.error.set('');
    const form = this.form();
    const missing = missingKeyError(form);
    if (missing) {
      this.error.set(missing);
      return;
    }
    this.saving.set(true);
    try {
      await this.desktop.invoke('save_llm_config', { config: configToSave(form, this.baseUrl()) });
      this.form.update((current) => {
        const next = { ...current };
        for (const { id } of TIERS) {
          const typed = current[id].key.key.trim();
          if (typed) next[id] = { ...current[id], key: { key: '', hasKey: true, masked: maskKey(typed), visible: false } };
        }
        return next;
      });
      this.showSuccess('LLM configuration saved.', SAVED_MS);
    } catch (err) {
      this.error.set(errorText(err, 'Failed to save LLM config.'));
    } finally {
      this.saving.set(false);
    }
  }

  private showSuccess(text: string, forMs: number): void {
    clearTimeout(this.successTimer);
    this.success.set(text);
    this.successTimer = setTimeout(() => this.success.set(''), forMs);
  }

  // ---- the local-model card -------------------------------------------------------------

  async applyLocalTier(): Promise<void> {
    const tier = LOCAL_TIERS.find((t) => t.id === this.selectedTier());
    if (!tier || this.applying()) return;
    this.applying.set(true);
    this.localError.set('');
    this.localSuccess.set('');
    const answer = (await this.desktop.applySetupConfig({
      tier: tier.id,
      agent_model: tier.agentModel,
      advisor_model: tier.advisorModel,
    })) as { error?: unknown } | null;
    this.applying.set(false);
    if (answer && typeof answer.error === 'string') {
      this.localError.set(answer.error);
      return;
    }
    this.localSuccess.set('Model tier applied successfully.');
    const timer = setTimeout(() => this.localSuccess.set(''), APPLIED_MS);
    this.timers.add(timer);
  }

  protected titleCase(id: string): string {
    return id.charAt(0).toUpperCase() + id.slice(1);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement).value;
  }
}
