import { Injectable } from '@angular/core';
import { BehaviorSubject, Observable } from 'rxjs';

/**
 * The sidebar's two flags, one set for the page: whether it is expanded on
 * wide windows, and whether it is open over the content on narrow ones. Each
 * stream gives its current value to every new subscriber. The state is not
 * stored; a reload starts expanded and closed.
 */
@Injectable({ providedIn: 'root' })
export class SidebarService {
  private readonly expanded = new BehaviorSubject(true);
  private readonly mobileOpen = new BehaviorSubject(false);

  readonly isExpanded$: Observable<boolean> = this.expanded.asObservable();
  readonly isMobileOpen$: Observable<boolean> = this.mobileOpen.asObservable();

  setExpanded(flag: boolean): void {
    this.expanded.next(flag);
  }

  toggleExpanded(): void {
    this.expanded.next(!this.expanded.value);
  }

  setMobileOpen(flag: boolean): void {
    this.mobileOpen.next(flag);
  }

  toggleMobileOpen(): void {
    this.mobileOpen.next(!this.mobileOpen.value);
  }
}
