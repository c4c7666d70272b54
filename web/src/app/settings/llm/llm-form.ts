/**
 * The LLM settings form as plain data: each tier's provider, model and key
 * state, what a stored settings document sets in it, the key check before a
 * save and the document that the save sends.
 */
import { LlmSettings } from '../../core/native/commands';
import { STARTING_PROVIDER, TIERS, TierId, needsKey } from './llm-catalog';

export interface KeyState {
  /** The key as typed; "" when none. */
  key: string;
  /** A key is stored in the vault for this tier's provider. */
  hasKey: boolean;
  masked: string;
  /** The typed key shows in clear. */
  visible: boolean;
}

export interface TierForm {
  provider: string;
  model: string;
  key: KeyState;
}

export type LlmForm = Record<TierId, TierForm>;

export const emptyKey = (): KeyState => ({ key: '', hasKey: false, masked: '', visible: false });

export function startingForm(): LlmForm {
  return {
    power: { provider: STARTING_PROVIDER, model: '', key: emptyKey() },
    balanced: { provider: STARTING_PROVIDER, model: '', key: emptyKey() },
  };
}

/** The form after loading `settings`, and the base URL it names ("" for none). */
export function formFromSettings(form: LlmForm, settings: LlmSettings): { form: LlmForm; baseUrl: string } {
  const next: LlmForm = { power: { ...form.power }, balanced: { ...form.balanced } };
  const tiers = settings['tiers'];
  if (tiers && typeof tiers === 'object') {
    for (const { id } of TIERS) {
      const stored = (tiers as Record<string, unknown>)[id];
      if (!stored || typeof stored !== 'object') continue;
      const { provider, model } = stored as { provider?: unknown; model?: unknown };
      next[id] = {
        ...next[id],
        provider: typeof provider === 'string' && provider ? provider : next[id].provider,
        model: typeof model === 'string' ? model : '',
      };
    }
  }
  for (const [provider, masked] of Object.entries(settings.provider_keys ?? {})) {
    if (typeof masked !== 'string' || masked === '') continue;
    for (const { id } of TIERS) {
      if (next[id].provider === provider) next[id] = { ...next[id], key: { ...next[id].key, hasKey: true, masked } };
    }
  }
  const baseUrl = typeof settings['base_url'] === 'string' ? (settings['base_url'] as string) : '';
  return { form: next, baseUrl };
}

/** The error that stops a save: a provider in use that needs a key and has none typed or stored. */
export function missingKeyError(form: LlmForm): string | null {
  const checked = new Set<string>();
  for (const { id } of TIERS) {
    const provider = form[id].provider;
    if (!needsKey(provider) || checked.has(provider)) continue;
    checked.add(provider);
    const covered = TIERS.some(({ id: other }) => {
      const tier = form[other];
      return tier.provider === provider && (tier.key.key.trim() !== '' || tier.key.hasKey);
    });
    if (!covered) return `API key required for ${provider}. Enter it in any ${provider} tier.`;
  }
  return null;
}

/** The `config` of `save_llm_config`: the power tier on top, both tiers, and the typed keys. */
export function configToSave(form: LlmForm, baseUrl: string): Record<string, unknown> {
  const providerKeys: Record<string, string> = {};
  for (const { id } of TIERS) {
    const typed = form[id].key.key.trim();
    if (typed) providerKeys[form[id].provider] = typed;
  }
  return {
    provider: form.power.provider,
    model: form.power.model,
    base_url: baseUrl,
    tiers: {
      power: { provider: form.power.provider, model: form.power.model },
      balanced: { provider: form.balanced.provider, model: form.balanced.model },
    },
    provider_keys: providerKeys,
  };
}
