/** The text that ends every page title. */
export const TITLE_SUFFIX = ' | Wexo App';

/** The document title of a screen: its name followed by " | Wexo App". */
export function pageTitle(name: string): string {
  return name + TITLE_SUFFIX;
}
