/**
 * What the LLM settings offer: the two tiers, the providers with their
 * models, and the local model tiers. The first model of a provider is the
 * one chosen when the provider is picked.
 */

export type TierId = 'power' | 'balanced';

export interface TierRow {
  id: TierId;
  label: string;
  description: string;
}

/** In this order; the first tier's provider decides whether the local-model card shows. */
export const TIERS: readonly TierRow[] = [
  { id: 'power', label: 'Power', description: 'Planning, complex reasoning, multi-step tasks' },
  { id: 'balanced', label: 'Balanced', description: 'Standard tasks, browser automation, tool calls' },
];

export const STARTING_PROVIDER = 'anthropic';

export interface Choice {
  id: string;
  label: string;
}

/** The providers of each tier's list; `wexo_pro` may come from stored settings but has no entry. */
export const PROVIDERS: readonly Choice[] = [
  { id: 'anthropic', label: 'Anthropic' },
  { id: 'openai', label: 'OpenAI' },
  { id: 'google', label: 'Google' },
  { id: 'deepseek', label: 'DeepSeek' },
  { id: 'mistral', label: 'Mistral' },
  { id: 'xai', label: 'xAI (Grok)' },
  { id: 'groq', label: 'Groq' },
  { id: 'cohere', label: 'Cohere' },
  { id: 'openrouter', label: 'OpenRouter' },
  { id: 'ollama', label: 'Ollama (Local)' },
];

export const WEXO_PRO = 'wexo_pro';

const models = (...pairs: [string, string][]): Choice[] => pairs.map(([id, label]) => ({ id, label }));

export const MODELS: Readonly<Record<string, readonly Choice[]>> = {
  anthropic: models(
    ['claude-opus-4-20250514', 'Claude Opus 4'],
    ['claude-sonnet-4-20250514', 'Claude Sonnet 4'],
    ['claude-haiku-4-5-20251001', 'Claude Haiku 4.5'],
    ['claude-3-5-sonnet-20241022', 'Claude 3.5 Sonnet'],
  ),
  openai: models(
    ['gpt-4.1', 'GPT-4.1'],
    ['gpt-4.1-mini', 'GPT-4.1 Mini'],
    ['gpt-4.1-nano', 'GPT-4.1 Nano'],
    ['gpt-4o', 'GPT-4o'],
    ['gpt-4o-mini', 'GPT-4o Mini'],
    ['o3', 'o3'],
    ['o3-mini', 'o3 Mini'],
    ['o4-mini', 'o4 Mini'],
  ),
  google: models(['gemini-2.5-pro', 'Gemini 2.5 Pro'], ['gemini-2.5-flash', 'Gemini 2.5 Flash'], ['gemini-2.0-flash', 'Gemini 2.0 Flash']),
  deepseek: models(['deepseek-chat', 'DeepSeek V3'], ['deepseek-reasoner', 'DeepSeek R1']),
  mistral: models(
    ['mistral-large-latest', 'Mistral Large'],
    ['mistral-medium-latest', 'Mistral Medium'],
    ['mistral-small-latest', 'Mistral Small'],
    ['codestral-latest', 'Codestral'],
    ['pixtral-large-latest', 'Pixtral Large'],
  ),
  xai: models(['grok-3', 'Grok 3'], ['grok-3-mini', 'Grok 3 Mini'], ['grok-2-latest', 'Grok 2']),
  groq: models(
    ['llama-3.3-70b-versatile', 'Llama 3.3 70B'],
    ['llama-3.1-70b-versatile', 'Llama 3.1 70B'],
    ['mixtral-8x7b-32768', 'Mixtral 8x7B'],
    ['gemma2-9b-it', 'Gemma 2 9B'],
  ),
  cohere: models(['command-a-03-2025', 'Command A'], ['command-r-plus', 'Command R+'], ['command-r', 'Command R']),
  openrouter: models(
    ['anthropic/claude-sonnet-4', 'Claude Sonnet 4'],
    ['anthropic/claude-haiku-4.5', 'Claude Haiku 4.5'],
    ['openai/gpt-4o', 'GPT-4o'],
    ['openai/gpt-4o-mini', 'GPT-4o Mini'],
    ['google/gemini-2.5-pro', 'Gemini 2.5 Pro'],
    ['google/gemini-2.5-flash', 'Gemini 2.5 Flash'],
    ['google/gemini-2.0-flash-exp:free', 'Gemini 2.0 Flash (Free)'],
    ['deepseek/deepseek-chat', 'DeepSeek V3'],
    ['deepseek/deepseek-reasoner', 'DeepSeek R1'],
    ['meta-llama/llama-3.3-70b-instruct', 'Llama 3.3 70B'],
    ['mistralai/mistral-large-latest', 'Mistral Large'],
    ['x-ai/grok-3', 'Grok 3'],
    ['x-ai/grok-3-mini', 'Grok 3 Mini'],
    ['cohere/command-r-plus', 'Command R+'],
    ['qwen/qwen-2.5-72b-instruct', 'Qwen 2.5 72B'],
  ),
  wexo_pro: models(
    ['openai/gpt-4o', 'GPT-4o'],
    ['openai/gpt-4o-mini', 'GPT-4o Mini'],
    ['anthropic/claude-sonnet-4', 'Claude Sonnet 4'],
    ['anthropic/claude-haiku-4.5', 'Claude Haiku 4.5'],
    ['google/gemini-2.5-flash', 'Gemini 2.5 Flash'],
    ['google/gemini-2.0-flash', 'Gemini 2.0 Flash'],
    ['deepseek/deepseek-chat', 'DeepSeek V3'],
    ['meta-llama/llama-3.3-70b-instruct', 'Llama 3.3 70B'],
  ),
  ollama: models(
    ['llama3.3:70b', 'Llama 3.3 70B'],
    ['llama3.1:70b', 'Llama 3.1 70B'],
    ['qwen2.5:72b', 'Qwen 2.5 72B'],
    ['qwen2.5:32b', 'Qwen 2.5 32B'],
    ['deepseek-r1:70b', 'DeepSeek R1 70B'],
    ['command-r-plus', 'Command R+'],
    ['mixtral:8x22b', 'Mixtral 8x22B'],
    ['gemma2:27b', 'Gemma 2 27B'],
    ['phi4:14b', 'Phi 4 14B'],
    ['mistral-small:22b', 'Mistral Small 22B'],
    ['qwq:32b', 'QwQ 32B (Reasoning)'],
  ),
};

export function modelsOf(provider: string): readonly Choice[] {
  return Object.hasOwn(MODELS, provider) ? MODELS[provider] : [];
}

/** Every provider needs an API key but the local server and the cloud's own. */
export function needsKey(provider: string): boolean {
  return provider !== 'ollama' && provider !== WEXO_PRO;
}

/** The vault entry of a provider's key. */
export function keyField(provider: string): string {
  return `llm.${provider}_api_key`;
}

export interface LocalTier {
  id: 'lite' | 'standard' | 'performance';
  label: string;
  agentModel: string;
  advisorModel: string;
  sizeGb: number;
}

export const LOCAL_TIERS: readonly LocalTier[] = [
  { id: 'lite', label: 'Lite (8 GB RAM)', agentModel: 'moondream:1.8b', advisorModel: 'moondream:1.8b', sizeGb: 1.8 },
  { id: 'standard', label: 'Standard (16 GB RAM)', agentModel: 'llava:7b', advisorModel: 'moondream:1.8b', sizeGb: 5.5 },
  {
    id: 'performance',
    label: 'Performance (32 GB+ RAM)',
    agentModel: 'llama3.2-vision:11b',
    advisorModel: 'llava:7b',
    sizeGb: 9,
  },
];

/** The masked form of a key, as the native side masks it: first four, "••••", last four. */
export function maskKey(key: string): string {
  const chars = [...key];
  if (chars.length === 0) return '';
  if (chars.length <= 10) return '••••';
  return `${chars.slice(0, 4).join('')}••••${chars.slice(-4).join('')}`;
}
