import { maskKey, modelsOf, needsKey } from './llm-catalog';
import { configToSave, formFromSettings, missingKeyError, startingForm } from './llm-form';

describe('LLM settings form', () => {
  it('masks keys as the native side does', () => {
    expect(maskKey('sk-abcdefghijkl')).toBe('sk-a••••ijkl');
    expect(maskKey('12345678')).toBe('••••');
    expect(maskKey('')).toBe('');
  });

  it('loads tiers and marks the tiers whose provider has a stored key', () => {
    const { form, baseUrl } = formFromSettings(startingForm(), {
      provider_keys: { openai: 'sk-o••••wxyz', anthropic: '' },
      tiers: { power: { provider: 'openai', model: 'gpt-4.1' }, balanced: { provider: '', model: 'x' } },
      base_url: 'https://proxy.example/v1',
    });
    expect(form.power).toEqual({ provider: 'openai', model: 'gpt-4.1', key: { key: '', hasKey: true, masked: 'sk-o••••wxyz', visible: false } });
    // An empty provider keeps the current one; the stored key of another provider does not apply.
    expect(form.balanced.provider).toBe('anthropic');
    expect(form.balanced.key.hasKey).toBeFalse();
    expect(baseUrl).toBe('https://proxy.example/v1');
  });

  it('refuses a save while a used provider has no key, checking each provider once', () => {
    const form = startingForm();
    expect(missingKeyError(form)).toBe('API key required for anthropic. Enter it in any anthropic tier.');

    form.power = { ...form.power, provider: 'openai' };
    form.balanced = { ...form.balanced, provider: 'openai', key: { ...form.balanced.key, key: 'sk-typed' } };
    expect(missingKeyError(form)).toBeNull();
    expect(configToSave(form, '')).toEqual({
      provider: 'openai',
      model: '',
      base_url: '',
      tiers: { power: { provider: 'openai', model: '' }, balanced: { provider: 'openai', model: '' } },
      provider_keys: { openai: 'sk-typed' },
    });

    form.power = { ...form.power, provider: 'ollama' };
    form.balanced = { ...form.balanced, provider: 'wexo_pro', key: { ...form.balanced.key, key: '' } };
    expect(missingKeyError(form)).toBeNull();
  });

  it('offers each provider’s models with the first as its default', () => {
    expect(modelsOf('mistral')[0].id).toBe('mistral-large-latest');
    expect(modelsOf('wexo_pro').length).toBe(8);
    expect(modelsOf('unknown')).toEqual([]);
    expect([needsKey('ollama'), needsKey('wexo_pro'), needsKey('groq')]).toEqual([false, false, true]);
  });
});
