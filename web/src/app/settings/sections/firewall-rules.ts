/** The firewall section's settings as plain data. */

export type FirewallMode = 'allowlist' | 'blocklist';

export interface FirewallSettings {
  enabled: boolean;
  mode: FirewallMode;
  allowlist: string[];
  blocklist: string[];
  alwaysAllow: string[];
}

export const DEFAULT_FIREWALL: FirewallSettings = {
  enabled: true,
  mode: 'allowlist',
  allowlist: [],
  blocklist: [],
  alwaysAllow: [],
};

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

/** The settings of a `firewall_get_config` or `firewall_reset_defaults` answer, defaults for what is missing. */
export function firewallFrom(answer: unknown): FirewallSettings {
  const record = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  return {
    enabled: typeof record['enabled'] === 'boolean' ? record['enabled'] : true,
    mode: record['mode'] === 'blocklist' ? 'blocklist' : 'allowlist',
    allowlist: texts(record['allowlist']),
    blocklist: texts(record['blocklist']),
    alwaysAllow: texts(record['always_allow']),
  };
}

/** Adds a typed domain (trimmed, lower-cased) to the current mode's list once. */
export function withDomain(settings: FirewallSettings, typed: string): FirewallSettings {
  const domain = typed.trim().toLowerCase();
  if (!domain) return settings;
  const list = settings[settings.mode];
  if (list.includes(domain)) return settings;
  return { ...settings, [settings.mode]: [...list, domain] };
}

export function withoutDomain(settings: FirewallSettings, domain: string): FirewallSettings {
  return { ...settings, [settings.mode]: settings[settings.mode].filter((d) => d !== domain) };
}
