/**
 * One day of the cash-flow simulator's balance forecast, as far as the page
 * reads it (amounts in dollars); the simulator's other fields pass through.
 */
export interface ForecastDay {
  /** The calendar day, "YYYY-MM-DD". */
  date: string;
  predicted_balance: number;
  upper_bound: number;
  lower_bound: number;
  is_pressure_point: boolean;
  [field: string]: unknown;
}
