/** The agent engine's health address, below its base (or the page's origin). */
export const HEALTH_PATH = '/api/health';

/** Local ports where an agent engine may run when no base address is known. */
const LOCAL_ENGINE_PORTS = [7878, 7879, 7880];

/** How long one health request may take before the next candidate is tried. */
const PROBE_TIMEOUT_MS = 3_000;

/**
 * The health addresses one probe pass tries, in order: the page's own origin
 * first, then the known backend base or, without one, the local ports.
 */
export function healthCandidates(backendBase: string): string[] {
  const others = backendBase
    ? [backendBase + HEALTH_PATH]
    : LOCAL_ENGINE_PORTS.map((port) => `http://127.0.0.1:${port}${HEALTH_PATH}`);
  return [HEALTH_PATH, ...others];
}

/** True when a GET of `url` succeeds within the time limit, bypassing caches. */
export async function answersHealth(url: string): Promise<boolean> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), PROBE_TIMEOUT_MS);
  try {
    const response = await fetch(url, { cache: 'no-store', signal: abort.signal });
    return response.ok;
  } catch {
    // A network failure, a refusal by the page's policy or the time limit:
    // the candidate is not reachable, and the next one is tried.
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The backend base after `candidate` answered: the page's own origin (empty)
 * for the relative candidate; otherwise the known base, or the candidate's
 * origin part when none was known.
 */
export function baseAfterSuccess(candidate: string, currentBase: string): string {
  if (candidate === HEALTH_PATH) return '';
  return currentBase || candidate.slice(0, -HEALTH_PATH.length);
}

/**
 * The backend base that a `get_backend_url` answer gives: an http or https
 * address without one trailing "/", or empty for anything else.
 */
export function backendBaseFrom(answer: unknown): string {
  if (typeof answer !== 'string') return '';
  if (!answer.startsWith('http://') && !answer.startsWith('https://')) return '';
  return answer.endsWith('/') ? answer.slice(0, -1) : answer;
}
