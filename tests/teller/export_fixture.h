// A small household store for the CSV export's tests: transactions with a
// classification, tags, notes (one holding a line feed) and split lines, an
// excluded and a pending one, a description holding a quote and a comma;
// bill events (one skipped); two budget months; manual accounts and linked
// bank accounts of asset and debt types. The golden files in data/export/
// are the exports of exactly this store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "teller/cache/accounts.h"
#include "teller/cache/bills.h"
#include "teller/cache/budgets.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/manual_accounts.h"
#include "teller/cache/notes.h"
#include "teller/cache/splits.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo::testing {

// Fails the current test at the first write that does not succeed.
inline void fill_export_store() {
  namespace cache = teller::cache;
  // A negative amount is money spent. The description holds both a quote and a comma, so its CSV
  // field has to be quoted with the inner quotes doubled.
  auto groceries = make_tx("tx-groceries", "chk", "-82.40", "2024-03-03");
  groceries.description = "Fresh \"Market\", Downtown";
  groceries.counterparty = "Fresh Market";
  auto salary = make_tx("tx-salary", "chk", "3200.00", "2024-03-01");
  salary.description = "ACME PAYROLL";
  salary.counterparty = "Acme Corp";
  salary.tx_type = "ach";
  // Amounts are texts and differ in their decimals: none here, one for the refund, two for the
  // groceries. Changing such a text can change the golden files.
  auto rent = make_tx("tx-rent", "chk", "-1500", "2024-02-01");
  rent.description = "Rent February";
  // The last argument sets the status; this is the only pending row.
  auto refund = make_tx("tx-refund", "card", "12.5", "2024-02-14", "pending");
  refund.description = "Bookshop refund";
  auto coffee = make_tx("tx-coffee", "card", "-4.75", "2024-01-20");
  coffee.description = "Corner Coffee";
  // The list copies the values, so fields have to be set before this call; a later change to the
  // local variables would not reach the store.
  cache::upsert_transactions({groceries, salary, rent, refund, coffee});
  // The empty texts are the two transaction types. The refund and the coffee get no classification
  // at all, so the export also has to handle rows without one.
  cache::save_tx_intelligence({{"tx-groceries", "", "", "Groceries", "Supermarket"},
                               {"tx-salary", "", "", "Income", "Salary"},
                               {"tx-rent", "", "", "Housing", "Rent"}});
  // Runs after the upsert, because an UPDATE on a missing row would change nothing and report no
  // error.
  store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'tx-rent';"
             "UPDATE transactions SET merchant_override = 'Corner Coffee Co.' WHERE id = 'tx-coffee';");

  for (const auto& [id, name] : {std::pair{"tag-a", "Family"}, std::pair{"tag-b", "Weekly \"shop\""}}) {
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to
    // return void.
    ASSERT_TRUE(cache::create_tag(id, name, "#6b7280").ok());
  }
  // The groceries carry two tags and the coffee one, so both a joined and a single tag value
  // occur.
  ASSERT_TRUE(cache::link_tag_to_transaction("tx-groceries", "tag-a").ok());
  ASSERT_TRUE(cache::link_tag_to_transaction("tx-groceries", "tag-b").ok());
  ASSERT_TRUE(cache::link_tag_to_transaction("tx-coffee", "tag-a").ok());
  ASSERT_TRUE(cache::set_note("tx-groceries", "Shared with Sam").ok());
  // The line feed makes one CSV row span two lines, so counting lines does not count rows.
  ASSERT_TRUE(cache::set_note("tx-rent", "Paid late,\nfee waived").ok());
  // The split amounts add up to the transaction: -60.00 + -22.40 = -82.40.
  ASSERT_TRUE(cache::set_splits("tx-groceries", {{"sp-1", 1, -60.0, "Groceries", "", "food"},
                                                 {"sp-2", 2, -22.4, "Household", "", "soap"}})
                  .ok());

  // Due dates are out of order, and titles hold a comma and quotes. The skipped event is left out
  // of the bills layout, so four events give three rows.
  const json events[] = {
      {{"event_id", "ev-rent"}, {"merchant_key", "landlord"}, {"title", "Rent"}, {"expected_amount", 1500},
       {"due_date", "2024-04-01"}, {"confidence", 0.95}, {"source", "recurring_detect"}, {"status", "upcoming"}},
      {{"event_id", "ev-stream"}, {"merchant_key", "streamco"}, {"title", "StreamCo, Standard"},
       {"expected_amount", 15.49}, {"due_date", "2024-03-20"}, {"confidence", 0.876}, {"source", "recurring_detect"},
       {"status", "paid"}},
      {{"event_id", "ev-gym"}, {"merchant_key", "gym"}, {"title", "Gym \"Pro\" plan"}, {"expected_amount", 39.9},
       {"due_date", "2024-03-05"}, {"confidence", 1}, {"source", "manual"}, {"status", "upcoming"}},
      {{"event_id", "ev-old"}, {"merchant_key", "magazine"}, {"title", "Magazine"}, {"expected_amount", 5},
       {"due_date", "2024-03-10"}, {"confidence", 0.5}, {"source", "manual"}, {"status", "skipped"}},
  };
  for (const json& event : events) ASSERT_TRUE(cache::upsert_bill_event(event).ok()) << event.dump();

  // Groceries is saved without a rollover_mode and comes out as "carry_positive", while the other
  // rows name their mode. March is stored before February, so insertion order is not calendar
  // order.
  ASSERT_TRUE(cache::set_budget_month("2024-03",
                                      {{{"id", "b-3g"}, {"category", "Groceries"}, {"budgeted", 420}},
                                       {{"id", "b-3d"}, {"category", "Dining, out"}, {"budgeted", 150.5},
                                        {"rollover_mode", "none"}}},
                                      3200, 2500)
                  .ok());
  ASSERT_TRUE(cache::set_budget_month("2024-02",
                                      {{{"id", "b-2g"}, {"category", "Groceries"}, {"budgeted", 400},
                                        {"rollover_mode", "carry_all"}}},
                                      3200, 2400)
                  .ok());

  // The account_kind tells an asset from a liability by its beginning: "asset_property" here,
  // "liability_loan" below.
  ASSERT_TRUE(cache::upsert_manual_account({{"account_id", "house"}, {"name", "House"},
                                            {"account_kind", "asset_property"}, {"current_value", 250000}})
                  .ok());
  ASSERT_TRUE(cache::upsert_manual_account({{"account_id", "car-loan"}, {"name", "Car loan"},
                                            {"account_kind", "liability_loan"}, {"current_value", 12000}})
                  .ok());
  // Linked balances are texts, unlike the numeric current_value of manual accounts. The ids "chk"
  // and "card" are the accounts of the transactions above; "loc" has none.
  cache::upsert_cached_accounts({{{"id", "chk"}, {"name", "Checking"}, {"type", "depository"},
                                  {"balance_ledger", "1520.35"}},
                                 {{"id", "card"}, {"name", "Card"}, {"type", "credit"}, {"balance_ledger", "310.10"}},
                                 {{"id", "loc"}, {"name", "Line"}, {"type", "line_of_credit"},
                                  {"balance_ledger", "500"}}});
}

// The text of the golden file `name` under data/export/ beside this header;
// a file that cannot be read gives "<missing NAME>", which no export equals.
inline std::string golden_export(const std::string& name) {
  // WEXO_TESTS_DIR has to be defined by the build as the tests' root directory.
  const auto path = std::filesystem::path(WEXO_TESTS_DIR) / "teller" / "data" / "export" / name;
  // Binary mode keeps the line endings as they are on disk, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing " + path.string() + ">";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace wexo::testing
