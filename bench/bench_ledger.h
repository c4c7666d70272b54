// The generated ledger of the analytics benchmarks: `count` transactions
// over 18 months back from 2025-06-28, newest first, on a checking account
// and a credit card, about 3,000 distinct merchants, nine in ten classified.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "teller/account_types.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::bench {

struct Ledger {
  std::vector<teller::CachedTransaction> txs;  // newest first, like the store's loader
  teller::finance::IntelligenceMap intelligence;
  std::vector<json> values;  // the same as analytics transaction values
  teller::AccountTypes accounts = {{"chk", "depository"}, {"card", "credit"}};
};

namespace ledger_detail {

inline constexpr const char* kLayouts[] = {
    "SQ *%s %d",          "%s #%d SAN FRANCISCO CA", "TST* %s %d",        "%s DES:PAYMENT ID:XX%d INDN:J DOE CO ID:9",
    "CHECKCARD 0115 %s %d", "PAYPAL *%s %d",           "%s.COM/BILL %d WA", "POS DEBIT %s 2024-01-%02d",
};
inline constexpr const char* kNames[] = {"BLUE BOTTLE", "WHOLE FOODS", "NETFLIX",  "SHELL OIL",  "TARGET",
                                         "ACME UTILITIES", "JOE'S DINER", "AMZN MKTP", "CITY WATER", "TRADER JOES",
                                         "HULUPLUSX",  "STARBUCKS"};
inline constexpr const char* kCategories[] = {"Food & Dining",     "Groceries", "Shopping", "Entertainment",
                                              "Transportation",    "Utilities & Phone", "Housing", "Income",
                                              "Transfers & Fees", "Travel"};

inline constexpr std::chrono::sys_days kNewest{std::chrono::year(2025) / std::chrono::June / 28};

}  // namespace ledger_detail

// Today, the day a person's ledger ends on: a benchmark of what reads
// this month's or the recent rows passes it as `newest` to make_ledger.
inline std::chrono::sys_days today() { return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()); }

// With `newest`, the 540 days end on that day instead.
inline Ledger make_ledger(int count, std::chrono::sys_days newest = ledger_detail::kNewest) {
  using namespace ledger_detail;
  Ledger ledger;
  ledger.txs.reserve(count);
  char text[128];
  for (int i = 0; i < count; ++i) {
    teller::CachedTransaction tx;
    tx.id = "tx";
    tx.id += std::to_string(i);  // not "tx" + ...: g++ 12 warns falsely (-Wrestrict) on that form
    tx.account_id = i % 3 == 0 ? "card" : "chk";
    // Spread evenly over 540 days back from 2025-06-28, newest first.
    const std::chrono::year_month_day date{newest - std::chrono::days(static_cast<long long>(i) * 540 / count)};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    tx.date = text;
    std::snprintf(text, sizeof text, "%s%d.%02d", i % 7 == 0 ? "" : "-", 1 + i % 300, i % 100);
    tx.amount = text;
    std::snprintf(text, sizeof text, kLayouts[i % 8], kNames[i % 12], i % 257);
    tx.description = text;
    tx.counterparty = i % 5 == 0 ? kNames[(i / 5) % 12] : "";
    tx.tx_type = i % 11 == 0 ? "transfer" : "card_payment";
    tx.status = "posted";
    if (i % 10 != 0) {
      tx.category = kCategories[i % 10];
      ledger.intelligence[tx.id] = {tx.id, i % 7 == 0 ? "income" : "expense", "", tx.category, "Sub"};
    } else {
      tx.category = "Uncategorized";
    }
    ledger.values.push_back({{"id", tx.id}, {"amount", tx.amount}, {"date", tx.date}, {"description", tx.description},
                             {"tx_type", tx.tx_type}, {"account_type", tx.account_id == "card" ? "credit" : "depository"}});
    ledger.txs.push_back(std::move(tx));
  }
  return ledger;
}

// The ledger of `count` transactions, made once per process.
inline const Ledger& ledger_of(int count) {
  static std::map<int, Ledger>* ledgers = new std::map<int, Ledger>();  // lives until the process ends
  auto it = ledgers->find(count);
  if (it == ledgers->end()) it = ledgers->emplace(count, make_ledger(count)).first;
  return it->second;
}

// Stores the ledger's accounts, transactions and classifications.
inline void store_ledger(const Ledger& ledger) {
  std::vector<json> accounts;
  for (const auto& [id, type] : ledger.accounts) accounts.push_back({{"id", id}, {"name", id}, {"type", type}});
  teller::cache::upsert_cached_accounts(accounts);
  teller::cache::upsert_transactions(ledger.txs);
  std::vector<teller::TxIntelligence> records;
  records.reserve(ledger.intelligence.size());
  for (const auto& [id, record] : ledger.intelligence) records.push_back(record);
  teller::cache::save_tx_intelligence(records);
}

}  // namespace wexo::bench
