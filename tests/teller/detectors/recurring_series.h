// The series that the recurring-charge, income-stream and duplicate-service
// tests look for, appended to the synthetic ledger (synthetic_ledger.h).
//
// Card charges (Entertainment unless said):
//   SPOTIFY USA        +10.99 on the 4th of 2024, +11.99 from 2025-01: a price change
//   HULU               +17.99 on the 18th up to 2025-05: Video Streaming beside NETFLIX.COM
//   PEACOCK            +5.99 on the 27th, 2024-01 to 2024-08: Video Streaming, stopped
//   NORDVPN            +99.00 on 2024-02-20 and 2025-02-20 (Software & Subscriptions): yearly
//   GREEN ACRES CSA    +24.00 every Saturday from 2025-03-01 (Groceries): weekly
//   CORNER KIOSK       +4.00, +25.00, +61.00, ... at uneven gaps (Shopping): nothing regular
// Checking:
//   SPRINGFIELD WATER BILL  -85.00 on the 12th of every third month from 2024-01 (Utilities & Phone)
//   RIVERSIDE CLINIC DES:PAYROLL  +850.00 every other Friday from 2024-01-05 (Income): biweekly pay
//   SSA TREAS 310 DES:XXSOC SEC   +1320.00 on the 3rd (Income): monthly benefits
//   TENANT M GARCIA    +1100.00 on the 2nd, bank type "transfer": income only as a manual token
//   VENMO CASHOUT      +300.00 on the 28th: a transfer service, never income
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "teller/synthetic_ledger.h"

namespace wexo::testing {

namespace recurring_series_detail {

using ledger_detail::Row;

// Every month of the ledger (2024-01 to 2025-06), with `row` on its day
// when `keep(index, month)` holds and the day is not after today.
template <class Keep>
void monthly(SyntheticLedger& ledger, const Row& row, Keep keep) {
  const std::chrono::year_month first{std::chrono::year(2024), std::chrono::January};
  const std::chrono::year_month last{kLedgerToday.year(), kLedgerToday.month()};
  int index = 0;
  for (std::chrono::year_month ym = first; ym <= last; ym += std::chrono::months(1), ++index) {
    if (ym == last && row.day > static_cast<unsigned>(kLedgerToday.day())) continue;
    if (keep(index, ym)) ledger_detail::add(ledger, row, ledger_detail::date_text(ym, row.day));
  }
}

// `row` every `step` days from `start` up to today.
inline void every(SyntheticLedger& ledger, const Row& row, std::chrono::sys_days start, int step) {
  for (std::chrono::sys_days day = start; day <= std::chrono::sys_days(kLedgerToday); day += std::chrono::days(step)) {
    const std::chrono::year_month_day ymd{day};
    ledger_detail::add(ledger, row,
                       ledger_detail::date_text({ymd.year(), ymd.month()}, static_cast<unsigned>(ymd.day())));
  }
}

inline constexpr auto kAlways = [](int, std::chrono::year_month) { return true; };

}  // namespace recurring_series_detail

inline void add_recurring_series(SyntheticLedger& ledger) {
  using namespace recurring_series_detail;
  using std::chrono::year;
  const std::chrono::year_month new_year{year(2025), std::chrono::January};
  monthly(ledger, {4, "card", "10.99", "SPOTIFY USA", "", "card_payment", "Entertainment", "expense"},
          [&](int, std::chrono::year_month ym) { return ym < new_year; });
  monthly(ledger, {4, "card", "11.99", "SPOTIFY USA", "", "card_payment", "Entertainment", "expense"},
          [&](int, std::chrono::year_month ym) { return ym >= new_year; });
  monthly(ledger, {18, "card", "17.99", "HULU", "", "card_payment", "Entertainment", "expense"}, kAlways);
  monthly(ledger, {27, "card", "5.99", "PEACOCK", "", "card_payment", "Entertainment", "expense"},
          [](int index, std::chrono::year_month) { return index < 8; });
  const Row nordvpn = {20, "card", "99.00", "NORDVPN", "", "card_payment", "Software & Subscriptions", "expense"};
  ledger_detail::add(ledger, nordvpn, "2024-02-20");
  ledger_detail::add(ledger, nordvpn, "2025-02-20");
  every(ledger, {0, "card", "24.00", "GREEN ACRES CSA", "", "card_payment", "Groceries", "expense"},
        std::chrono::sys_days(year(2025) / std::chrono::March / 1), 7);
  const char* kiosk[][2] = {{"2024-02-03", "4.00"},
                            {"2024-02-29", "25.00"},
                            {"2024-05-11", "61.00"},
                            {"2024-05-19", "12.50"},
                            {"2024-09-30", "8.00"}};
  for (const auto& [date, amount] : kiosk) {
    ledger_detail::add(ledger, {0, "card", amount, "CORNER KIOSK", "", "card_payment", "Shopping", "expense"}, date);
  }
  monthly(ledger, {12, "chk", "-85.00", "SPRINGFIELD WATER BILL", "", "ach", "Utilities & Phone", "expense"},
          [](int index, std::chrono::year_month) { return index % 3 == 0; });
  every(ledger, {0, "chk", "850.00", "RIVERSIDE CLINIC DES:PAYROLL ID:17", "", "ach", "Income", "income"},
        std::chrono::sys_days(year(2024) / std::chrono::January / 5), 14);
  monthly(ledger, {3, "chk", "1320.00", "SSA TREAS 310 DES:XXSOC SEC", "", "ach", "Income", "income"}, kAlways);
  monthly(ledger, {2, "chk", "1100.00", "TENANT M GARCIA", "", "transfer", "Income", "income"}, kAlways);
  monthly(ledger, {28, "chk", "300.00", "VENMO CASHOUT", "", "ach", "Transfers & Fees", "transfer"}, kAlways);
}

// The synthetic ledger with the recurring series.
inline SyntheticLedger make_recurring_ledger() {
  SyntheticLedger ledger = make_synthetic_ledger();
  add_recurring_series(ledger);
  return ledger;
}

}  // namespace wexo::testing
