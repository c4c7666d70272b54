// A synthetic household ledger for the analytics tests: 18 months of a
// checking account and a credit card up to a fixed "today" (2025-06-14),
// with fixed amounts so that every total can be worked out by hand, and a
// last month that holds a planted set of unusual spending.
//
// Every full month (2024-01 to 2025-05):
//   checking  +2500.00  on the 1st and 15th   payroll from ACME CORP      Income
//             -1450.00  on the 3rd            OAKWOOD APTS DES:RENT       Housing
//              -110.00  on the 20th           PG&E WEB ONLINE             Utilities & Phone
//              -300.00  on the 16th           transfer to savings         Transfers & Fees (bank type "transfer")
//              -800.00  on the 25th           card autopay                Transfers & Fees
//               -75.00  on the 6th, in 2024-01, -04, -07, -10, 2025-01, -04: a check, never classified
//   card        +95.00  on the 2nd, 9th, 16th, 23rd   SAFEWAY             Groceries  (380 a month)
//               +30.00  on the 5th, 12th, 19th, 26th  BISTRO 22           Food & Dining (120)
//               +15.49  on the 10th                   NETFLIX.COM         Entertainment
//               +42.00  on the 8th and 22nd           SHELL OIL           Transportation (84)
//               +60.00  on the 14th                   TARGET              Shopping
//              -800.00  on the 25th                   card payment        Transfers & Fees
// The card's grocery and fuel classifications carry no type, so the card's
// sign rule decides their direction; all others carry "income", "expense"
// or "transfer". Once, on 2024-06-12: ADOBE +239.88 (Software & Subscriptions).
//
// The last month runs to the 14th with the same rows, and also:
//   2025-06-07  four charges at SQ *BLUE BOTTLE COFFEE (18.50, 22.00, 16.75, 9.25)
//   2025-06-08  APPLE STORE #R123 +1899.00 (Shopping), a first charge
//   2025-06-11  BEST BUY +650.00, excluded by the user
//   2025-06-12  ADOBE +239.88 again, eleven months after the first
//   2025-06-12  a pending BISTRO 22 +30.00 that has its posted twin
//   2025-06-13  NOBU MALIBU +280.00 (Food & Dining)
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "teller/types.h"

namespace wexo::testing {

struct SyntheticLedger {
  std::vector<teller::CachedTransaction> transactions;
  std::vector<teller::TxIntelligence> classifications;
  std::vector<std::pair<std::string, std::string>> accounts;  // id, type
  std::vector<std::string> excluded_ids;                       // to be flagged after storing
};

inline constexpr std::chrono::year_month_day kLedgerToday{std::chrono::year(2025), std::chrono::June,
                                                         std::chrono::day(14)};

namespace ledger_detail {

struct Row {
  unsigned day;
  const char* account;
  const char* amount;
  const char* description;
  const char* counterparty;
  const char* bank_type;
  const char* category;  // nullptr: no classification
  const char* intel_type;
};

// The rows of every month, in the table of the header comment.
inline constexpr Row kMonthly[] = {
    {1, "chk", "2500.00", "ACME CORP DES:PAYROLL ID:991", "ACME CORP", "ach", "Income", "income"},
    {15, "chk", "2500.00", "ACME CORP DES:PAYROLL ID:991", "ACME CORP", "ach", "Income", "income"},
    {3, "chk", "-1450.00", "OAKWOOD APTS DES:RENT ID:7781", "", "ach", "Housing", "expense"},
    {20, "chk", "-110.00", "PG&E WEB ONLINE", "", "ach", "Utilities & Phone", "expense"},
    {16, "chk", "-300.00", "ONLINE BANKING TRANSFER TO SAV", "", "transfer", "Transfers & Fees", "transfer"},
    {25, "chk", "-800.00", "CHASE CREDIT CRD DES:AUTOPAY", "", "ach", "Transfers & Fees", "transfer"},
    {2, "card", "95.00", "SAFEWAY 1234 SAN JOSE CA", "", "card_payment", "Groceries", ""},
    {9, "card", "95.00", "SAFEWAY 1234 SAN JOSE CA", "", "card_payment", "Groceries", ""},
    {16, "card", "95.00", "SAFEWAY 1234 SAN JOSE CA", "", "card_payment", "Groceries", ""},
    {23, "card", "95.00", "SAFEWAY 1234 SAN JOSE CA", "", "card_payment", "Groceries", ""},
    {5, "card", "30.00", "BISTRO 22", "", "card_payment", "Food & Dining", "expense"},
    {12, "card", "30.00", "BISTRO 22", "", "card_payment", "Food & Dining", "expense"},
    {19, "card", "30.00", "BISTRO 22", "", "card_payment", "Food & Dining", "expense"},
    {26, "card", "30.00", "BISTRO 22", "", "card_payment", "Food & Dining", "expense"},
    {10, "card", "15.49", "NETFLIX.COM", "", "card_payment", "Entertainment", "expense"},
    {8, "card", "42.00", "SHELL OIL 57444", "", "card_payment", "Transportation", ""},
    {22, "card", "42.00", "SHELL OIL 57444", "", "card_payment", "Transportation", ""},
    {14, "card", "60.00", "TARGET 00012345 ANYTOWN MN", "", "card_payment", "Shopping", "expense"},
    {25, "card", "-800.00", "PAYMENT THANK YOU", "", "payment", "Transfers & Fees", "transfer"},
};

inline constexpr Row kCheck = {6, "chk", "-75.00", "CHECK 1043", "", "check", nullptr, ""};
inline constexpr Row kAdobe = {12, "card", "239.88", "ADOBE *CREATIVE CLOUD", "", "card_payment",
                               "Software & Subscriptions", "expense"};

// The planted rows of the last month.
inline constexpr Row kLastMonth[] = {
    {7, "card", "18.50", "SQ *BLUE BOTTLE COFFEE", "", "card_payment", "Food & Dining", "expense"},
    {7, "card", "22.00", "SQ *BLUE BOTTLE COFFEE", "", "card_payment", "Food & Dining", "expense"},
    {7, "card", "16.75", "SQ *BLUE BOTTLE COFFEE", "", "card_payment", "Food & Dining", "expense"},
    {7, "card", "9.25", "SQ *BLUE BOTTLE COFFEE", "", "card_payment", "Food & Dining", "expense"},
    {8, "card", "1899.00", "APPLE STORE #R123", "", "card_payment", "Shopping", "expense"},
    {12, "card", "239.88", "ADOBE *CREATIVE CLOUD", "", "card_payment", "Software & Subscriptions", "expense"},
    {13, "card", "280.00", "NOBU MALIBU", "", "card_payment", "Food & Dining", "expense"},
};

inline std::string date_text(std::chrono::year_month ym, unsigned day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ym.year()), static_cast<unsigned>(ym.month()),
                day);
  return text;
}

inline void add(SyntheticLedger& ledger, const Row& row, const std::string& date, const std::string& status = "posted") {
  teller::CachedTransaction tx;
  tx.id = "tx-" + date + "-" + std::to_string(ledger.transactions.size());
  tx.account_id = row.account;
  tx.amount = row.amount;
  tx.date = date;
  tx.description = row.description;
  tx.category = "bank category";
  tx.counterparty = row.counterparty;
  tx.tx_type = row.bank_type;
  tx.status = status;
  if (row.category) ledger.classifications.push_back({tx.id, row.intel_type, "", row.category, ""});
  ledger.transactions.push_back(std::move(tx));
}

}  // namespace ledger_detail

// The ledger up to `today` (kLedgerToday by default): the 17 full months
// before today's month, and today's month up to today.
inline SyntheticLedger make_synthetic_ledger(std::chrono::year_month_day today = kLedgerToday) {
  using namespace ledger_detail;
  SyntheticLedger ledger;
  ledger.accounts = {{"chk", "depository"}, {"card", "credit"}};
  const std::chrono::year_month last{today.year(), today.month()};
  const unsigned last_day = static_cast<unsigned>(today.day());
  std::chrono::year_month ym = last - std::chrono::months(17);
  for (int index = 0; ym <= last; ++index, ym += std::chrono::months(1)) {
    const bool is_last = ym == last;
    auto in_range = [&](unsigned day) { return !is_last || day <= last_day; };
    for (const Row& row : kMonthly) {
      if (in_range(row.day)) add(ledger, row, date_text(ym, row.day));
    }
    if (index % 3 == 0 && in_range(kCheck.day)) add(ledger, kCheck, date_text(ym, kCheck.day));
    if (index == 5) add(ledger, kAdobe, date_text(ym, kAdobe.day));
  }
  for (const Row& row : kLastMonth) add(ledger, row, date_text(last, row.day));

  const Row best_buy = {11, "card", "650.00", "BEST BUY 00123", "", "card_payment", "Shopping", "expense"};
  add(ledger, best_buy, date_text(last, 11));
  ledger.excluded_ids.push_back(ledger.transactions.back().id);
  const Row twin = {12, "card", "30.00", "BISTRO 22", "", "card_payment", "Food & Dining", "expense"};
  add(ledger, twin, date_text(last, 12), "pending");
  return ledger;
}

}  // namespace wexo::testing
