import { isNavPathActive } from './active-state';

describe('isNavPathActive', () => {
  const cases: { name: string; path: string; url: string; active: boolean }[] = [
    { name: 'own path', path: '/wexo-dashboard', url: '/wexo-dashboard', active: true },
    { name: 'own path with a query', path: '/wexo-dashboard', url: '/wexo-dashboard?tab=1', active: true },
    { name: 'own path with a fragment', path: '/wexo-goals', url: '/wexo-goals#top', active: true },
    { name: 'an address below the path', path: '/wexo-accounts', url: '/wexo-accounts/manual', active: true },
    { name: 'a longer name is not below', path: '/wexo-budget', url: '/wexo-budget-new', active: false },
    { name: 'another screen', path: '/wexo-reports', url: '/wexo-dashboard', active: false },
    { name: 'a sibling under the same parent', path: '/wexo-budget/scheduled', url: '/wexo-budget/calendar', active: false },
    { name: 'the query does not count', path: '/wexo-goals', url: '/wexo-chat?next=/wexo-goals', active: false },
    { name: 'settings itself', path: '/wexo-settings', url: '/wexo-settings', active: true },
    { name: 'a settings section', path: '/wexo-settings', url: '/wexo-settings/appearance', active: true },
    { name: 'settings analytics', path: '/wexo-settings', url: '/wexo-settings/analytics', active: false },
    { name: 'settings analytics with a query', path: '/wexo-settings', url: '/wexo-settings/analytics?x=1', active: false },
    { name: 'settings, from another screen', path: '/wexo-settings', url: '/wexo-chat', active: false },
    { name: 'chat at the root', path: '/wexo-chat', url: '/', active: true },
    { name: 'chat itself', path: '/wexo-chat', url: '/wexo-chat', active: true },
    { name: 'chat with a rerun query', path: '/wexo-chat', url: '/wexo-chat?rerun=hello', active: true },
    { name: 'chat for the skills catalogue', path: '/wexo-chat', url: '/wexo-skills', active: true },
    { name: 'chat, not below its path', path: '/wexo-chat', url: '/wexo-chat/old', active: false },
    { name: 'chat, not on the dashboard', path: '/wexo-chat', url: '/wexo-dashboard', active: false },
    { name: 'the default rule is not the root rule', path: '/wexo-dashboard', url: '/', active: false },
  ];
  for (const c of cases) {
    it(c.name, () => expect(isNavPathActive(c.path, c.url)).toBe(c.active));
  }
});
