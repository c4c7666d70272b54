/**
 * The tool-provider catalogue: external services the assistant's agent can
 * reach as tool servers, how each server is started or reached and how the
 * user authorises it. The records live in `provider-catalog.data.ts`, which
 * scripts/provider-catalog.mjs generates together with the page file
 * "/provider_catalog.json".
 */

/** How the user authorises a provider. */
export interface ProviderAuth {
  authType: 'none' | 'oauth2' | 'apiKey';
  scopes: string[];
  authUrl?: string;
  tokenUrl?: string;
  /**
   * The application's client id. Application credentials are settings of the
   * build or installation, so the catalogue carries an empty text.
   */
  clientId?: string;
  /** The application's client secret; empty in the catalogue, as `clientId`. */
  clientSecret?: string;
  /** The cloud API server's "/oauth/redirect", through which the authorisation returns. */
  redirectUri?: string;
  /** Extra query parameters of the authorisation request. */
  extraAuthParams?: Record<string, string>;
  /** Set when the token endpoint takes the client credentials by HTTP basic authentication. */
  tokenAuthMethod?: 'client_secret_basic';
}

/**
 * One environment variable given to the server process, and where its value
 * comes from: "access_token" or "refresh_token" of the completed
 * authorisation, "vault:" and a vault key, or a fixed value.
 */
export interface EnvMapping {
  envVar: string;
  source: string;
}

export interface ProviderRecord {
  /** Unique, lower case with hyphens. */
  providerId: string;
  displayName: string;
  /** One sentence of at most 99 characters. */
  description: string;
  category: string;
  iconSlug: string;
  /** The brand picture's file name under "/icons/". */
  iconFile: string;
  auth: ProviderAuth;
  /** "stdio": a local server started as a process; "remote_http": a remote server. */
  transport: 'stdio' | 'remote_http';
  npmPackage?: string;
  pypiPackage?: string;
  command?: string;
  /** The remote server's address (remote_http only). */
  mcpUrl?: string;
  envMappings: EnvMapping[];
  tier: 1 | 2 | 3;
  /** The server is published by the service's own maker. */
  isOfficial: boolean;
  tags: string[];
  /** Programs the server needs on the machine. */
  systemDependencies: string[];
}

/** A record as a reader may meet it: the authorisation kind and the tier may be missing. */
export type LooseProviderRecord = Omit<ProviderRecord, 'auth' | 'tier'> & {
  auth?: Partial<ProviderAuth>;
  tier?: number;
};

/** What the connections screen keeps of a provider. */
export interface ProviderEntry {
  providerId: string;
  displayName: string;
  description: string;
  category: string;
  iconSlug: string;
  iconFile: string;
  authType: string;
  /** The authorisation record carries a client id field (its value is a setting). */
  hasClientId: boolean;
  mcpUrl: string | undefined;
  tier: number;
}

/** The tier of a record that gives none: after every ranked provider. */
export const UNTIERED = 99;

export function toProviderEntry(record: LooseProviderRecord): ProviderEntry {
  return {
    providerId: record.providerId,
    displayName: record.displayName,
    description: record.description,
    category: record.category,
    iconSlug: record.iconSlug,
    iconFile: record.iconFile,
    authType: record.auth?.authType ?? 'none',
    hasClientId: record.auth?.clientId !== undefined,
    mcpUrl: record.mcpUrl,
    tier: record.tier ?? UNTIERED,
  };
}
