// The chat tests' ledger: forty transactions over four months, newest
// first, read at a fixed moment in a fixed time zone (Wednesday
// 2026-03-18 at 20:00 in Los Angeles, already 2026-03-19 in UTC).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "teller/chat/markdown.h"
#include "teller/chat/report_clock.h"
#include "teller/types.h"

namespace wexo::testing {

// 2026-03-19T03:00:00Z.
inline teller::chat::ReportClock chat_clock() {
  // Los Angeles has been on daylight time, seven hours behind UTC, since 8 March 2026, so 03:00 on
  // the 19th is 20:00 on the 18th there. The two dates differ on purpose: a report that took its
  // date from UTC would call the 19th today and miss t01 and t02, the ledger's rows of the 18th.
  return teller::chat::ReportClock(std::chrono::sys_days(std::chrono::year(2026) / 3 / 19) + std::chrono::hours(3));
}

// `at` as a moment: "YYYY-MM-DD" and an hour of UTC.
inline teller::chat::ReportClock clock_at(int year, unsigned month, unsigned day, int utc_hour = 20) {
  // The default hour, 20:00 UTC, is midday in Los Angeles, so both zones show the same date unless
  // a test passes another hour. A day past the end of a valid month runs into the next one: 2026,
  // 2, 30 becomes 2 March.
  return teller::chat::ReportClock(std::chrono::sys_days(std::chrono::year(year) / month / day) +
                                   std::chrono::hours(utc_hour));
}

// One ledger row as literals, filled by position, so the order of the fields is part of the table
// below. The last two have defaults, and a row can stop after its category.
struct ChatRow {
  const char* id;
  const char* account;
  // Text rather than a number: a minus sign means money out, no sign means money in, and t10 holds
  // "n/a", which no number type could carry.
  const char* amount;
  const char* date;
  const char* description;
  const char* category;
  const char* counterparty = "";
  // To reach this field a row must also give the counterparty before it, as t12 does with an empty
  // string.
  const char* merchant_override = "";
};

// Ids are unique and dates never rise from one row to the next; keep both when adding a row. By
// month there are 16 rows in March, 9 in February, 10 in January, 4 in December and 1 in November.
// Some rows hold special cases: t08 and t09 name one cafe in different case and punctuation, t10
// has neither a numeric amount nor a category, t14 has Markdown in its description, and t29 and
// t30 are equal in everything but the id. Changing an amount or a date changes the reports worked
// out from the ledger.
inline const ChatRow kChatLedger[] = {
    {"t01", "acc_checking_00012345", "-4.50", "2026-03-18", "STARBUCKS STORE 123", "Coffee & Cafes", "Starbucks"},
    {"t02", "acc_checking_00012345", "10", "2026-03-18", "Store refund", "Shopping"},
    {"t03", "card9876", "-23.10", "2026-03-17", "UBER TRIP", "Transportation", "Uber"},
    {"t04", "acc_checking_00012345", "-4.50", "2026-03-17", "STARBUCKS STORE 123", "Coffee & Cafes"},
    {"t05", "acc_checking_00012345", "-120.00", "2026-03-16", "WHOLE FOODS MARKET", "Groceries"},
    {"t06", "acc_checking_00012345", "3000.00", "2026-03-15", "PAYROLL ACME CORP", "Income"},
    {"t07", "card9876", "-15.99", "2026-03-15", "NETFLIX.COM", "Entertainment"},
    {"t08", "card9876", "-62.40", "2026-03-14", "Corner Cafe", "Food & Dining"},
    {"t09", "card9876", "-8.75", "2026-03-14", "CORNER CAFE!", "Food & Dining"},
    {"t10", "acc_checking_00012345", "n/a", "2026-03-13", "PENDING ADJUSTMENT", ""},
    {"t11", "acc_checking_00012345", "-2.99", "2026-03-12", "APPLE.COM/BILL", "Software & Subscriptions"},
    {"t12", "acc_checking_00012345", "-45.00", "2026-03-10", "SHELL OIL 5544", "Transportation", "",
     "Shell Gas Station"},
    {"t13", "acc_checking_00012345", "-500.00", "2026-03-05", "TRANSFER TO SAVINGS", "Transfers & Fees"},
    {"t14", "card9876", "-89.99", "2026-03-03", "[Click](http://evil.example) *Deal*", "Shopping"},
    {"t15", "acc_checking_00012345", "25.00", "2026-03-02", "UBER REFUND", "Transportation", "Uber"},
    {"t16", "acc_checking_00012345", "-3.25", "2026-03-01", "CITY PARKING", ""},
    {"t17", "acc_checking_00012345", "-4.75", "2026-02-27", "STARBUCKS STORE 123", "Coffee & Cafes"},
    {"t18", "acc_checking_00012345", "15.00", "2026-02-20", "VENMO CASHBACK", "Uncategorized"},
    {"t19", "card9876", "-15.99", "2026-02-15", "NETFLIX.COM", "Entertainment"},
    {"t20", "acc_checking_00012345", "3000.00", "2026-02-15", "PAYROLL ACME CORP", "Income"},
    {"t21", "acc_checking_00012345", "-98.30", "2026-02-14", "WHOLE FOODS MARKET", "Groceries"},
    {"t22", "card9876", "-40.00", "2026-02-12", "SHELL OIL 5544", "Transportation"},
    {"t23", "acc_checking_00012345", "-2.99", "2026-02-12", "APPLE.COM/BILL", "Software & Subscriptions"},
    {"t24", "acc_checking_00012345", "-60.00", "2026-02-03", "GYM MEMBERSHIP", "Health & Wellness"},
    {"t25", "acc_checking_00012345", "-1200.00", "2026-02-01", "RENT FEBRUARY", "Housing"},
    {"t26", "sav1", "5.12", "2026-01-31", "INTEREST PAYMENT", "Investments"},
    {"t27", "acc_checking_00012345", "500.00", "2026-01-30", "DIRECT DEP STATE TAX", "Transfers & Fees"},
    {"t28", "card9876", "-210.00", "2026-01-25", "DELTA AIR LINES", "Travel"},
    {"t29", "acc_checking_00012345", "-9.99", "2026-01-20", "SPOTIFY USA", "Entertainment"},
    {"t30", "acc_checking_00012345", "-9.99", "2026-01-20", "SPOTIFY USA", "Entertainment"},
    {"t31", "card9876", "-15.99", "2026-01-15", "NETFLIX.COM", "Entertainment"},
    {"t32", "acc_checking_00012345", "3000.00", "2026-01-15", "PAYROLL ACME CORP", "Income"},
    {"t33", "acc_checking_00012345", "-2.99", "2026-01-12", "APPLE.COM/BILL", "Software & Subscriptions"},
    {"t34", "acc_checking_00012345", "-60.00", "2026-01-03", "GYM MEMBERSHIP", "Health & Wellness"},
    {"t35", "acc_checking_00012345", "-1200.00", "2026-01-01", "RENT JANUARY", "Housing"},
    {"t36", "acc_checking_00012345", "42.00", "2025-12-18", "AMAZON REFUND", "Shopping"},
    {"t37", "acc_checking_00012345", "18.00", "2025-12-17", "BOOKSHOP RETURN", "Shopping"},
    {"t38", "card9876", "-15.99", "2025-12-15", "NETFLIX.COM", "Entertainment"},
    {"t39", "acc_checking_00012345", "-1200.00", "2025-12-01", "RENT DECEMBER", "Housing"},
    {"t40", "card9876", "-33.33", "2025-11-28", "OLD PURCHASE", "Shopping"},
};

// Copies the row's eight fields and gives the remaining two the same values for any row. Fields
// not set here keep the defaults of CachedTransaction.
inline teller::CachedTransaction chat_tx(const ChatRow& row) {
  teller::CachedTransaction tx;
  tx.id = row.id;
  tx.account_id = row.account;
  tx.amount = row.amount;
  tx.date = row.date;
  tx.description = row.description;
  tx.category = row.category;
  tx.counterparty = row.counterparty;
  tx.merchant_override = row.merchant_override;
  tx.tx_type = "card_payment";
  // A test that needs a pending row changes the status afterwards, as the engine test does with
  // its twin row.
  tx.status = "posted";
  return tx;
}

// Builds a new list on each call, in table order, so a test can append to its copy or change it
// without touching another test's rows.
inline teller::chat::Transactions chat_ledger() {
  teller::chat::Transactions txs;
  for (const ChatRow& row : kChatLedger) txs.push_back(chat_tx(row));
  return txs;
}

// A transaction with only the fields that the reports read.
inline teller::CachedTransaction chat_row(const char* amount, const char* date, const char* description = "SHOP",
                                          const char* category = "Shopping", const char* account = "acct") {
  // The id is "x" for any row made here. A test that stores several of them must first give each
  // its own id, as the engine test does.
  return chat_tx({"x", account, amount, date, description, category});
}

// Runs every test of the fixture in Los Angeles time.
class ChatTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument, 1, replaces a TZ that is already set. tzset then makes the C library read
    // the variable again.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
  }
  void TearDown() override {
    // TZ belongs to the whole process, so it is removed here to keep Los Angeles time from
    // reaching tests of other fixtures.
    unsetenv("TZ");
    tzset();
  }
};

}  // namespace wexo::testing
