import { DEFAULT_FIREWALL, firewallFrom, withDomain, withoutDomain } from './firewall-rules';
import { blocksCopy, readHealth } from './pairing-health';

describe('settings section rules', () => {
  it('adds a typed domain once, lower-cased, to the current mode’s list', () => {
    let settings = withDomain({ ...DEFAULT_FIREWALL }, '  API.Example.COM ');
    settings = withDomain(settings, 'api.example.com');
    expect(settings.allowlist).toEqual(['api.example.com']);
    expect(withDomain(settings, '   ')).toBe(settings);
    const blocking = withDomain({ ...settings, mode: 'blocklist' }, 'ads.example');
    expect([blocking.allowlist, blocking.blocklist]).toEqual([['api.example.com'], ['ads.example']]);
    expect(withoutDomain(blocking, 'ads.example').blocklist).toEqual([]);
    expect(firewallFrom('refused')).toEqual(DEFAULT_FIREWALL);
    expect(firewallFrom({ enabled: false, mode: 'blocklist', always_allow: ['a', 3] })).toEqual({
      ...DEFAULT_FIREWALL,
      enabled: false,
      mode: 'blocklist',
      alwaysAllow: ['a'],
    });
  });

  it('reads the backup health as text or as an object’s first key', () => {
    expect(readHealth('not_authenticated')).toEqual({ health: 'not_authenticated', detail: '' });
    expect(readHealth({ endpoint_missing: { detail: '404' } })).toEqual({ health: 'endpoint_missing', detail: '404' });
    expect(readHealth({ ok: { has_bundle: true } })).toEqual({ health: 'ok', detail: '' });
    expect(readHealth(7)).toEqual({ health: '', detail: '' });
    expect(['ok', 'unavailable', 'endpoint_missing', 'not_authenticated', ''].map(blocksCopy)).toEqual([false, true, true, true, false]);
  });
});
