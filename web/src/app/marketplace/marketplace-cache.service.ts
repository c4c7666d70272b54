import { Injectable } from '@angular/core';
import { BehaviorSubject } from 'rxjs';

import { MarketplacePurchase } from '../core/native/commands';

/** The last purchase list of the library, kept in memory for as long as the page lives
 * (nothing is loaded ahead or kept on disk). */
@Injectable({ providedIn: 'root' })
export class MarketplaceCacheService {
  private readonly purchases = new BehaviorSubject<MarketplacePurchase[]>([]);
  readonly purchases$ = this.purchases.asObservable();

  get currentPurchases(): MarketplacePurchase[] {
    return this.purchases.value;
  }

  setPurchases(purchases: MarketplacePurchase[]): void {
    this.purchases.next(purchases);
  }
}
