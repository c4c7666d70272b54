/** The address of a sign-in link. */
export const AUTH_CALLBACK_PREFIX = 'wexo://auth/callback';

/** The console warning for a link whose token is not shaped like a JSON Web Token. */
export const NON_JWT_WARNING = '[Security] auth callback received non-JWT token — ignoring';

/** Three non-empty parts of letters, digits, "_" and "-", joined by ".". */
const JWT_SHAPE = /^[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/;

/** True when `token` has the shape of a JSON Web Token (nothing is verified). */
export function hasJwtShape(token: string): boolean {
  return JWT_SHAPE.test(token);
}

/** The query parameters of one sign-in link; each is empty when missing. */
export interface SignInLink {
  accessToken: string;
  refreshToken: string;
  /** The sign-in this link answers, as the page that started it named it; null when missing. */
  state: string | null;
}

/**
 * The sign-in links among the links that launched the program (the deep-link
 * plugin's answer: null or a list). An entry that is not text or does not
 * begin with the callback address is passed over; one that cannot be parsed
 * writes a console warning.
 */
export function signInLinks(links: unknown): SignInLink[] {
  if (!Array.isArray(links)) return [];
  const found: SignInLink[] = [];
  for (const link of links) {
    if (typeof link !== 'string' || !link.startsWith(AUTH_CALLBACK_PREFIX)) continue;
    let url: URL;
    try {
      url = new URL(link);
    } catch (err) {
      console.warn('[Auth] could not read the sign-in link:', err);
      continue;
    }
    const param = (name: string) => url.searchParams.get(name) ?? '';
    found.push({ accessToken: param('access_token'), refreshToken: param('refresh_token'), state: url.searchParams.get('state') });
  }
  return found;
}

/** The sign-in that a link's tokens start. */
export type OAuthCallback = (accessToken: string, refreshToken: string, state: string | null) => unknown;

/**
 * Hands a sign-in link's tokens to the sign-in: an empty access token is
 * ignored, one not shaped like a JSON Web Token is ignored with a warning.
 */
export function acceptSignInLink(link: SignInLink, handleOAuthCallback: OAuthCallback): void {
  if (link.accessToken === '') return;
  if (!hasJwtShape(link.accessToken)) {
    console.warn(NON_JWT_WARNING);
    return;
  }
  void handleOAuthCallback(link.accessToken, link.refreshToken, link.state);
}
