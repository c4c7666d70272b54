// The synthetic ledger extended with what the suspicious-charge, fee,
// spending, price-hike and drip detectors look for, and the ledger as
// analytics transaction values.
//
// Appended rows (the ledger's own rows stay as they are):
//   suspicious  HOME DEPOT +1450.00 (2025-03-08), LOWES +980.00 (03-15),
//               FLOOR & DECOR +2200.00 (03-29), all Shopping: one run
//               ROLEX BOUTIQUE +12500.00 (2025-04-22), never classified
//               AMZN MKTP +64.99 twice on 2025-05-19 (Shopping): a duplicate
//               STATE FARM -1800.00 (2024-07-15, 2025-01-15): never flagged
//   fees        MONTHLY MAINTENANCE FEE -12.00 (2024-09-30, 2025-03-31)
//               OVERDRAFT ITEM FEE -35.00 (2025-02-11)
//               FOREIGN TRANSACTION FEE +3.12 on the card (2024-08-05)
//               ATM WITHDRAWAL FEE -3.50, typed "fee" (2025-04-02)
//               LATE PAYMENT CHARGE +29.00 on the card, typed "fee" (2024-11-27)
//               INCOMING WIRE TRANSFER FEE -15.00, a service charge (2025-05-06)
//               CHOCOLATE FEED CO +14.00 on the card (2025-01-18): no fee
//   price hikes SPOTIFY USA +10.99 on the 4th, 2024-01 to 2025-02, then +12.99
//               ACME WATER CO -60.00 quarterly from 2024-01-10, -72.00 on 2025-04-10
//   drip        STARBUCKS STORE 0412 +4.75 (pos) every 4 days from 2025-03-03, 24 times
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/calendar.h"
#include "common/json.h"
#include "teller/synthetic_ledger.h"

namespace wexo::testing {

namespace fees_series_detail {

using ledger_detail::Row;

struct Dated {
  const char* date;
  Row row;
};

inline constexpr Dated kRows[] = {
    {"2025-03-08", {0, "card", "1450.00", "HOME DEPOT #4412", "", "card_payment", "Shopping", "expense"}},
    {"2025-03-15", {0, "card", "980.00", "LOWES #00231", "", "card_payment", "Shopping", "expense"}},
    {"2025-03-29", {0, "card", "2200.00", "FLOOR & DECOR 188", "", "card_payment", "Shopping", "expense"}},
    {"2025-04-22", {0, "card", "12500.00", "ROLEX BOUTIQUE NYC", "", "card_payment", nullptr, ""}},
    {"2025-05-19", {0, "card", "64.99", "AMZN MKTP US*2K4", "", "card_payment", "Shopping", "expense"}},
    {"2025-05-19", {0, "card", "64.99", "AMZN MKTP US*2K4", "", "card_payment", "Shopping", "expense"}},
    {"2024-07-15", {0, "chk", "-1800.00", "STATE FARM INSURANCE", "", "ach", "Insurance", "expense"}},
    {"2025-01-15", {0, "chk", "-1800.00", "STATE FARM INSURANCE", "", "ach", "Insurance", "expense"}},
    {"2024-09-30", {0, "chk", "-12.00", "MONTHLY MAINTENANCE FEE", "", "ach", "Transfers & Fees", "expense"}},
    {"2025-03-31", {0, "chk", "-12.00", "MONTHLY MAINTENANCE FEE", "", "ach", "Transfers & Fees", "expense"}},
    {"2025-02-11", {0, "chk", "-35.00", "OVERDRAFT ITEM FEE", "", "ach", "Transfers & Fees", "expense"}},
    {"2024-08-05", {0, "card", "3.12", "FOREIGN TRANSACTION FEE", "", "card_payment", "Transfers & Fees", "expense"}},
    {"2025-04-02", {0, "chk", "-3.50", "ATM WITHDRAWAL FEE", "", "fee", "Transfers & Fees", "expense"}},
    {"2024-11-27", {0, "card", "29.00", "LATE PAYMENT CHARGE", "", "fee", "Transfers & Fees", "expense"}},
    {"2025-05-06", {0, "chk", "-15.00", "INCOMING WIRE TRANSFER FEE", "", "service_charge", "Transfers & Fees",
                    "expense"}},
    {"2025-01-18", {0, "card", "14.00", "CHOCOLATE FEED CO", "", "card_payment", "Groceries", "expense"}},
};

inline constexpr Row kSpotify = {4, "card", "10.99", "SPOTIFY USA", "", "card_payment", "Entertainment", "expense"};
inline constexpr Row kSpotifyRaised = {4, "card", "12.99", "SPOTIFY USA", "", "card_payment", "Entertainment",
                                       "expense"};
inline constexpr Row kWater = {10, "chk", "-60.00", "ACME WATER CO", "", "ach", "Utilities & Phone", "expense"};
inline constexpr Row kWaterRaised = {10, "chk", "-72.00", "ACME WATER CO", "", "ach", "Utilities & Phone", "expense"};
inline constexpr Row kCoffee = {0, "card", "4.75", "STARBUCKS STORE 0412", "", "pos", "Food & Dining", "expense"};

}  // namespace fees_series_detail

// make_synthetic_ledger() with the rows of the header comment appended.
inline SyntheticLedger make_fees_series_ledger() {
  using namespace fees_series_detail;
  using ledger_detail::add;
  using ledger_detail::date_text;
  SyntheticLedger ledger = make_synthetic_ledger();
  for (const Dated& d : kRows) add(ledger, d.row, d.date);
  std::chrono::year_month ym{std::chrono::year(2024), std::chrono::January};
  for (int i = 0; i < 18; ++i, ym += std::chrono::months(1)) {
    add(ledger, i < 14 ? kSpotify : kSpotifyRaised, date_text(ym, 4));
  }
  ym = std::chrono::year_month{std::chrono::year(2024), std::chrono::January};
  for (int i = 0; i < 6; ++i, ym += std::chrono::months(3)) add(ledger, i < 5 ? kWater : kWaterRaised, date_text(ym, 10));
  for (int i = 0; i < 24; ++i) add(ledger, kCoffee, *add_days("2025-03-03", 4 * i));
  return ledger;
}

// The ledger's transactions as analytics transaction values, in ledger
// order, without the ones the user excluded: "category" from the ledger's
// classification ("Uncategorized" without one), "counterparty_name", and the
// account's type, name, last four digits and institution.
inline std::vector<json> ledger_values(const SyntheticLedger& ledger) {
  std::unordered_map<std::string, std::string> categories;
  for (const teller::TxIntelligence& c : ledger.classifications) categories[c.tx_id] = c.category;
  std::unordered_map<std::string, std::string> account_types(ledger.accounts.begin(), ledger.accounts.end());
  std::vector<json> values;
  for (const teller::CachedTransaction& tx : ledger.transactions) {
    if (std::find(ledger.excluded_ids.begin(), ledger.excluded_ids.end(), tx.id) != ledger.excluded_ids.end()) continue;
    const auto category = categories.find(tx.id);
    const bool card = tx.account_id == "card";
    values.push_back({{"id", tx.id},
                      {"account_id", tx.account_id},
                      {"amount", tx.amount},
                      {"date", tx.date},
                      {"description", tx.description},
                      {"category", category == categories.end() ? "Uncategorized" : category->second},
                      {"counterparty_name", tx.counterparty},
                      {"tx_type", tx.tx_type},
                      {"status", tx.status},
                      {"account_type", account_types[tx.account_id]},
                      {"account_name", card ? "Rewards Card" : "Everyday Checking"},
                      {"account_last_four", card ? "9934" : "4821"},
                      {"institution", "First Bank"}});
  }
  return values;
}

}  // namespace wexo::testing
