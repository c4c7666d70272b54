// A household's ledger for the chat's question tests: six months of pay,
// rent, utilities, two streaming services, a gym, insurance, groceries,
// restaurants, coffee, rides, fuel and online shopping, up to the chat
// fixture's moment (Wednesday 2026-03-18 in Los Angeles), newest first.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "teller/chat/markdown.h"
#include "teller/types.h"

namespace wexo::testing {

// Collects rows month by month, sorts them newest first and then turns each into a transaction
// with its amount and date as text. It reads no clock and no outside state, so repeated calls give
// the same rows and ids. Rows later than the fixed last day are dropped as they are added, which
// lets the monthly pattern be written once for full and partial months alike.
inline teller::chat::Transactions household_ledger() {
  using namespace std::chrono;
  struct Row {
    sys_days day;
    double amount;
    const char* description;
    const char* category;
    const char* counterparty;
  };
  std::vector<Row> rows;
  const sys_days last = sys_days(year(2026) / 3 / 18);
  const auto add = [&](sys_days day, double amount, const char* description, const char* category,
                       const char* counterparty = "") {
    // The last pass covers the whole of March, so its rows after the 18th, such as Spotify on the
    // 20th, are dropped here.
    if (day <= last) rows.push_back({day, amount, description, category, counterparty});
  };
  for (int m = 0; m < 6; ++m) {
    // Adding months carries over the year: m = 0 is October 2025, m = 3 is January 2026 and m = 5
    // is March 2026.
    const year_month month = year(2025) / October + months(m);
    // The days used below go no higher than 26, so they exist in any month, February included.
    const auto on = [&](unsigned d) { return sys_days(month / day(d)); };
    add(on(1), 3200.00, "PAYROLL ACME CORP", "Income");
    add(on(15), 3200.00, "PAYROLL ACME CORP", "Income");
    add(on(1), -1850.00, "RENT PAYMENT", "Housing");
    // The bill grows by 11.30 a month, from 96.40 in October to 152.90 in March, so it is regular
    // in date but not in amount.
    add(on(8), -(96.40 + 11.3 * m), "CON EDISON", "Utilities");
    add(on(12), -118.00, "GEICO AUTO", "Insurance");
    add(on(15), -15.49, "NETFLIX.COM", "Entertainment", "Netflix");
    add(on(20), -10.99, "SPOTIFY USA", "Entertainment", "Spotify");
    add(on(3), -24.99, "PLANET FITNESS", "Health & Wellness");
    add(on(9), -(54.20 + 4 * m), "OLIVE GARDEN", "Food & Dining");
    add(on(23), -(61.75 - 3 * m), "OLIVE GARDEN", "Food & Dining");
    add(on(6), -(41.10 + 2 * m), "SHELL OIL 5544", "Transportation");
    add(on(21), -(38.60 + m), "SHELL OIL 5544", "Transportation");
    add(on(11), -(67.30 + 5 * m), "AMAZON MKTP US", "Shopping", "Amazon");
    // The day is part of the amount: 4 October costs 82.15 + 4 = 86.15, and 17 March costs 82.15 +
    // 17 + 15 = 114.15.
    for (unsigned d : {4u, 10u, 17u, 25u}) add(on(d), -(82.15 + d + 3 * m), "WHOLE FOODS MARKET", "Groceries");
    for (unsigned d : {2u, 7u, 14u, 18u, 26u}) add(on(d), -5.25, "STARBUCKS STORE 123", "Coffee & Cafes", "Starbucks");
    for (unsigned d : {5u, 13u, 22u}) add(on(d), -(17.80 + d), "UBER TRIP", "Transportation", "Uber");
  }
  add(sys_days(year(2026) / 3 / 16), 29.99, "AMAZON REFUND", "Shopping", "Amazon");
  add(sys_days(year(2026) / 3 / 17), -12.40, "PARKSIDE DELI", "Food & Dining");
  // Repeats the row before it exactly, giving the ledger one pair of equal charges on one day.
  add(sys_days(year(2026) / 3 / 17), -12.40, "PARKSIDE DELI", "Food & Dining");
  // A stable sort keeps rows of one day in the order they were added, so the ids given below do
  // not vary.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.day > b.day; });

  teller::chat::Transactions txs;
  int n = 0;
  for (const Row& row : rows) {
    teller::CachedTransaction tx;
    // Numbered after the sort, so h1 is the newest row, the coffee of 18 March.
    tx.id = "h" + std::to_string(++n);
    // Pay and rent go to checking and the rest to the card. The std::string makes this a
    // comparison of text, not of pointers.
    tx.account_id = row.category == std::string("Income") || row.amount > 1000 || row.amount < -1000
                        ? "acc_checking_00012345"
                        : "card_visa_9876";
    char amount[32];
    // Two decimals hide the rounding of the sums above: 96.40 + 11.3 becomes "-107.70".
    std::snprintf(amount, sizeof amount, "%.2f", row.amount);
    tx.amount = amount;
    const year_month_day ymd(row.day);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    tx.date = date;
    tx.description = row.description;
    tx.category = row.category;
    tx.counterparty = row.counterparty;
    tx.tx_type = "card_payment";
    tx.status = "posted";
    txs.push_back(std::move(tx));
  }
  return txs;
}

}  // namespace wexo::testing
