/** One charge or income that falls on a forecast day. */
export interface RecurringEvent {
  /** The charge's or the income's merchant key. */
  merchant: string;
  /** The merchant profile's display name for a charge; the merchant key for an income. */
  display_name: string;
  /** One occurrence, positive, in dollars (not rounded). */
  amount: number;
  /** "weekly", "biweekly", "monthly", "quarterly", "semiannual", "annual" or the source's own label. */
  frequency: string;
  /** The charge's category; "Income" for an income. */
  category: string;
  is_income: boolean;
  is_essential: boolean;
  cancellable: boolean;
}

/** An outside hint about money expected on a day (none are produced yet). */
export interface FinancialSignal {
  signal_type:
    | 'UpcomingBill'
    | 'PriceChange'
    | 'TrialExpiring'
    | 'RefundPending'
    | 'LargeUpcomingCharge'
    | 'TravelEvent'
    | 'SocialEvent'
    | 'PaydayExpected'
    | 'WarrantyExpiring'
    | 'SubscriptionRenewal';
  source: string;
  date: string | null;
  amount: number | null;
  merchant: string | null;
  title: string;
  detail: string;
  confidence: number | null;
  raw_id: string | null;
}

/**
 * One day of the cash-flow simulator's balance forecast (the first day is
 * tomorrow). Amounts are dollars rounded to cents; a value that is not a
 * finite number arrives as null.
 */
export interface ForecastDay {
  /** The calendar day, "YYYY-MM-DD". */
  date: string;
  /** The expected balance at the end of the day. */
  predicted_balance: number;
  /** The top and the bottom of the uncertainty band. */
  upper_bound: number;
  lower_bound: number;
  predicted_income: number;
  predicted_spending: number;
  /** Incomes first, then charges, due that day. */
  recurring_events: RecurringEvent[];
  signals: FinancialSignal[];
  /** The band's bottom is below the safety threshold. */
  is_pressure_point: boolean;
}
