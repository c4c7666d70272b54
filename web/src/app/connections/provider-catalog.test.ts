import { bankingProviderCards } from './bank-entries';
import { LooseProviderRecord, ProviderRecord, UNTIERED, toProviderEntry } from './provider-catalog';
import { PROVIDER_CATALOG } from './provider-catalog.data';

/** How many records give each value of `key`. */
function countBy(key: (record: ProviderRecord) => string | number | boolean): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const record of PROVIDER_CATALOG) {
    const value = String(key(record));
    counts[value] = (counts[value] ?? 0) + 1;
  }
  return counts;
}

function howServed(record: ProviderRecord): string {
  const sources = (['npmPackage', 'pypiPackage', 'command', 'mcpUrl'] as const).filter((f) => record[f] !== undefined);
  return sources.join('+');
}

describe('tool-provider catalogue', () => {
  it('holds the catalogue counts', () => {
    const cases: [string, Record<string, number>, Record<string, number>][] = [
      [
        'category',
        countBy((r) => r.category),
        {
          development: 40, productivity: 18, finance: 13, utilities: 13, research: 12, 'file-management': 10,
          browser: 10, devops: 9, creative: 9, communication: 8, media: 7, system: 7, crm: 6, ai: 5, database: 5,
          search: 5, security: 5, lifestyle: 5, health: 3, gaming: 3, design: 2, marketing: 2, ecommerce: 1,
          storage: 1, social: 1, infrastructure: 1, iot: 1,
        },
      ],
      ['transport', countBy((r) => r.transport), { stdio: 181, remote_http: 21 }],
      ['source', countBy(howServed), { npmPackage: 156, pypiPackage: 24, command: 1, mcpUrl: 21 }],
      ['remote has an address', countBy((r) => `${r.transport}:${r.mcpUrl !== undefined}`), { 'stdio:false': 181, 'remote_http:true': 21 }],
      ['authType', countBy((r) => r.auth.authType), { none: 149, oauth2: 50, apiKey: 3 }],
      ['tier', countBy((r) => r.tier), { 1: 29, 2: 18, 3: 155 }],
      ['isOfficial', countBy((r) => r.isOfficial), { true: 30, false: 172 }],
      ['clientId', countBy((r) => r.auth.clientId !== undefined), { true: 52, false: 150 }],
      ['clientSecret', countBy((r) => r.auth.clientSecret !== undefined), { true: 50, false: 152 }],
      ['tokenAuthMethod', countBy((r) => r.auth.tokenAuthMethod ?? '-'), { client_secret_basic: 1, '-': 201 }],
      ['systemDependencies', countBy((r) => r.systemDependencies.join(',')), { git: 1, '': 201 }],
    ];
    for (const [name, actual, expected] of cases) expect(actual).withContext(name).toEqual(expected);
    expect(PROVIDER_CATALOG.find((r) => r.command !== undefined)?.command).toBe('mcp-filesystem-server');
  });

  it('keeps its record rules', () => {
    for (const record of PROVIDER_CATALOG) {
      const id = record.providerId;
      expect(id).withContext(id).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      expect(record.description.length).withContext(id).toBeLessThanOrEqual(99);
      expect(record.iconFile).withContext(id).toMatch(/\.(png|jpeg|svg)$/);
      expect(record.tags.every((tag) => tag === tag.toLowerCase())).withContext(id).toBeTrue();
      expect(record.envMappings.every((m) => m.envVar !== '')).withContext(id).toBeTrue();
    }
    expect(new Set(PROVIDER_CATALOG.map((r) => r.providerId)).size).toBe(202);
  });

  it('fixes no application credential: client ids and secrets are left to the installation', () => {
    const credentials = PROVIDER_CATALOG.flatMap((r) => [r.auth.clientId, r.auth.clientSecret]).filter((v) => v !== undefined);
    expect(credentials.length).toBe(102);
    expect(credentials.every((value) => value === '')).toBeTrue();
    for (const record of PROVIDER_CATALOG.filter((r) => r.auth.redirectUri !== undefined)) {
      expect(record.auth.redirectUri).withContext(record.providerId).toBe('https://api.wexo.app/oauth/redirect');
    }
  });

  it('maps records to provider entries', () => {
    const base = PROVIDER_CATALOG.find((r) => r.providerId === 'github')!;
    const cases: { name: string; record: LooseProviderRecord; authType: string; hasClientId: boolean; tier: number }[] = [
      { name: 'catalogue record', record: base, authType: 'oauth2', hasClientId: true, tier: 1 },
      { name: 'no tier', record: { ...base, tier: undefined }, authType: 'oauth2', hasClientId: true, tier: UNTIERED },
      { name: 'auth without authType', record: { ...base, auth: { scopes: [] } }, authType: 'none', hasClientId: false, tier: 1 },
      { name: 'no auth at all', record: { ...base, auth: undefined, tier: 3 }, authType: 'none', hasClientId: false, tier: 3 },
    ];
    for (const c of cases) {
      expect(toProviderEntry(c.record))
        .withContext(c.name)
        .toEqual({
          providerId: 'github',
          displayName: 'GitHub',
          description: base.description,
          category: 'development',
          iconSlug: 'github',
          iconFile: 'github.png',
          authType: c.authType,
          hasClientId: c.hasClientId,
          mcpUrl: undefined,
          tier: c.tier,
        });
    }
    expect(UNTIERED).toBe(99);
    const remote = toProviderEntry(PROVIDER_CATALOG.find((r) => r.providerId === 'notion')!);
    expect(remote.mcpUrl).toBe('https://mcp.notion.com/mcp');
  });

  it('adds no card to the banks screen: the catalogue has no banking provider', () => {
    const entries = PROVIDER_CATALOG.map(toProviderEntry);
    expect(entries.length).toBe(202);
    expect(bankingProviderCards(entries)).toEqual([]);
    // A banking provider would be kept, a finance one not.
    const bank = { ...entries[0], providerId: 'test-bank', displayName: 'Test Bank', category: 'banking' };
    const finance = { ...entries[0], category: 'finance' };
    expect(bankingProviderCards([finance, bank]).map((card) => [card.id, card.name, card.category])).toEqual([
      ['test-bank', 'Test Bank', 'banking'],
    ]);
  });

  it('serves the same records as "/provider_catalog.json"', async () => {
    const response = await fetch('/provider_catalog.json');
    expect(response.ok).toBeTrue();
    const served: unknown = await response.json();
    expect(Array.isArray(served)).toBeTrue();
    const records = served as ProviderRecord[];
    expect(records.length).toBe(202);
    expect(new Set(records.map((r) => r.providerId)).size).toBe(202);
    expect(records).toEqual(JSON.parse(JSON.stringify(PROVIDER_CATALOG)));
  });
});
