type ActiveRule = (address: string) => boolean;

/** Links whose screens answer more addresses than their own path. */
const ACTIVE_RULES: Readonly<Record<string, ActiveRule>> = {
  // Analytics lives under the settings addresses but is not a settings screen.
  '/wexo-settings': (address) =>
    address.startsWith('/wexo-settings') && !address.startsWith('/wexo-settings/analytics'),
  // The chat is the signed-in home, and the skills catalogue opens from it.
  '/wexo-chat': (address) => address === '/' || address === '/wexo-chat' || address === '/wexo-skills',
};

/** The path itself and every address below it. */
const defaultRule =
  (path: string): ActiveRule =>
  (address) =>
    address === path || address.startsWith(path + '/');

/** The address without its query and fragment. */
function addressOf(url: string): string {
  const end = url.search(/[?#]/);
  return end < 0 ? url : url.slice(0, end);
}

/** Whether the link to `path` is highlighted while the page shows `url`. */
export function isNavPathActive(path: string, url: string): boolean {
  const rule = Object.hasOwn(ACTIVE_RULES, path) ? ACTIVE_RULES[path] : defaultRule(path);
  return rule(addressOf(url));
}
