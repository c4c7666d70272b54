import { Injectable } from '@angular/core';
import { ActivatedRouteSnapshot, DetachedRouteHandle, RouteReuseStrategy } from '@angular/router';

/** The route paths whose screens are kept, with their state, when the user leaves them. */
export const CACHED_SCREEN_PATHS: ReadonlySet<string> = new Set([
  'wexo-connections',
  'wexo-use-cases',
  'wexo-marketplace',
  'wexo-marketplace/purchases',
  'wexo-marketplace/requests',
  'wexo-marketplace/sell',
  'wexo-marketplace/my-skills',
  'wexo-marketplace/profile',
  'wexo-marketplace/earnings',
]);

/**
 * Keeps the screens of `CACHED_SCREEN_PATHS`, one per route path, when they
 * are left, and re-attaches them when the same path opens again; every other
 * screen is destroyed when left. A screen is reused in place only between
 * two activations of the same route record.
 */
@Injectable({ providedIn: 'root' })
export class CachedScreensReuseStrategy implements RouteReuseStrategy {
  /** Detached screens by route path; they live as long as the page. */
  private readonly kept = new Map<string, DetachedRouteHandle>();

  shouldDetach(route: ActivatedRouteSnapshot): boolean {
    return cachedPath(route) !== undefined;
  }

  store(route: ActivatedRouteSnapshot, handle: DetachedRouteHandle | null): void {
    const path = cachedPath(route);
    if (path === undefined) return;
    if (handle) this.kept.set(path, handle);
    else this.kept.delete(path);
  }

  shouldAttach(route: ActivatedRouteSnapshot): boolean {
    const path = cachedPath(route);
    return path !== undefined && this.kept.has(path);
  }

  retrieve(route: ActivatedRouteSnapshot): DetachedRouteHandle | null {
    const path = cachedPath(route);
    return (path !== undefined && this.kept.get(path)) || null;
  }

  shouldReuseRoute(future: ActivatedRouteSnapshot, current: ActivatedRouteSnapshot): boolean {
    return future.routeConfig === current.routeConfig;
  }
}

/** The route's path when its screen is one that is kept. */
function cachedPath(route: ActivatedRouteSnapshot): string | undefined {
  const path = route.routeConfig?.path;
  return path !== undefined && CACHED_SCREEN_PATHS.has(path) ? path : undefined;
}
