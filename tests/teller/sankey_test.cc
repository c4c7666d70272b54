// The cash-flow sankey: flows of one period from the common loader's list,
// and the cache that answers an unchanged period.
#include "teller/sankey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::sankey {
namespace {

// Builds a posted card payment. The amount is decimal text, and on an account without a credit
// type a minus means money out. A test names only what matters to it: the defaults give no
// counterparty and the account "chk", which has no type unless the test supplies one.
CachedTransaction tx(std::string id, std::string amount, std::string date, std::string category = "Uncategorized",
                     std::string counterparty = "", std::string account_id = "chk") {
  CachedTransaction t;
  t.id = std::move(id);
  t.account_id = std::move(account_id);
  t.amount = std::move(amount);
  t.date = std::move(date);
  // Shared by all rows, so a label such as "Other Income" for a row without a counterparty shows
  // that the description is not used as the source's name.
  t.description = "ACME";
  t.category = std::move(category);
  t.counterparty = std::move(counterparty);
  t.tx_type = "card_payment";
  t.status = "posted";
  return t;
}

json node(const char* id, const char* label, const char* group) { return {{"id", id}, {"label", label}, {"group", group}}; }
json link(const char* source, const char* target, double value) {
  return {{"source", source}, {"target", target}, {"value", value}};
}
// free_cash is the plain difference and may fall below zero: totals(100, 250) holds -150.
json totals(double in, double out) { return {{"inflow", in}, {"outflow", out}, {"free_cash", in - out}}; }

const json kDefaults = json::object();
// The credit type turns the sign round for rows of "card": 60 is spending and -15 is money in.
// Tests that pass an empty map have their signs read as a bank account's.
const AccountTypes kCard = {{"card", "credit"}, {"chk", "depository"}};

// The centre node stays even when no row matches, so an empty period still yields a complete
// document with zero totals.
TEST(SankeyTest, PeriodWithoutTransactions) {
  const json expected = {{"period", "2025-03"},
                         {"nodes", {node("total_income", "Total Income", "center")}},
                         {"links", json::array()},
                         {"totals", totals(0, 0)}};
  EXPECT_EQ(compute_sankey("2025-03", kDefaults, {}, {}, {}), expected);
  EXPECT_EQ(compute_sankey("2025-03", kDefaults, {tx("a", "-5", "2025-04-01")}, {}, {}), expected);
  // The date "-01" begins with an empty key followed by a dash, so matching by prefix alone would
  // let row b in.
  const json empty_key = compute_sankey("", kDefaults, {tx("a", "-5", "2025-04-01"), tx("b", "5", "-01")}, {}, {});
  EXPECT_EQ(empty_key["links"], json::array()) << "an empty period key selects nothing";
  EXPECT_EQ(empty_key["period"], "");
}

TEST(SankeyTest, IncomeSpendingAndFreeCash) {
  const std::vector<CachedTransaction> txs = {
      tx("p1", "3000", "2025-03-28", "Income", "ACME CORP"),
      tx("p2", "150", "2025-03-20", "Income"),
      tx("r", "-1200", "2025-03-15", "Housing"),
      tx("f1", "-80.25", "2025-03-10", "Food & Dining"),
      tx("f2", "-19.75", "2025-03-02", "Food & Dining"),
      tx("g", "40", "2025-03-05", "Shopping"),  // a refund: income under its category
  };
  const json expected = {
      {"period", "2025-03"},
      {"nodes",
       {node("total_income", "Total Income", "center"), node("in_acme_corp", "ACME CORP", "inflow"),
        node("in_other_income", "Other Income", "inflow"), node("in_shopping", "Shopping", "inflow"),
        node("out_housing", "Housing", "outflow"), node("out_food_&_dining", "Food & Dining", "outflow"),
        node("free_cash", "Free Cash", "outflow")}},
      {"links",
       {link("in_acme_corp", "total_income", 3000), link("in_other_income", "total_income", 150),
        link("in_shopping", "total_income", 40), link("total_income", "out_housing", 1200),
        link("total_income", "out_food_&_dining", 100), link("total_income", "free_cash", 1890)}},
      {"totals", totals(3190, 1300)},
  };
  EXPECT_EQ(compute_sankey("2025-03", kDefaults, txs, {}, {}), expected);
}

// The year key takes in both January and December. The shortfall of 100 - 250 shows in the totals
// alone: the three nodes are the centre, one source and one category, and the last link is the
// travel spending.
TEST(SankeyTest, SpendingAboveIncomeHasNoFreeCashNode) {
  const json out =
      compute_sankey("2025", kDefaults, {tx("a", "100", "2025-01-01", "Income"), tx("b", "-250", "2025-12-31", "Travel")},
                     {}, {});
  EXPECT_EQ(out["totals"], totals(100, 250));
  EXPECT_EQ(out["totals"]["free_cash"], -150.0);
  EXPECT_EQ(out["nodes"].size(), 3u) << out.dump();
  EXPECT_EQ(out["links"].back(), link("total_income", "out_travel", 250));
}

// One row of the table below. The intelligence map is keyed by transaction id; in its entries the
// second text is the income or expense type and the fourth the category, and an empty type leaves
// the direction to the sign. inflow and outflow are the expected totals.
struct FlowCase {
  const char* name;
  std::vector<CachedTransaction> txs;
  finance::IntelligenceMap intelligence;
  json options;
  double inflow;
  double outflow;
};

CachedTransaction excluded(CachedTransaction t) {
  t.excluded = true;
  return t;
}

CachedTransaction typed(CachedTransaction t, std::string tx_type) {
  t.tx_type = std::move(tx_type);
  return t;
}

// Direction comes from a classified income or expense type first, then from the sign as the
// account type reads it. A row is a transfer by its category or by its tx_type, so the "Shopping"
// row typed "transfer" is dropped by default and, on request, joins the other one for 50 + 70 =
// 120 in. In the year case 1 + 2 = 3 counts, while "20250-01-01" shows that a dash must follow the
// key.
TEST(SankeyTest, WhatCountsAndWhichWay) {
  const FlowCase cases[] = {
      {"transfers left out by default", {tx("a", "-50", "2025-03-01", "Transfers & Fees"),
                                         tx("b", "50", "2025-03-01", "Transfer"),
                                         typed(tx("c", "70", "2025-03-01", "Shopping"), "transfer")},
       {}, kDefaults, 0, 0},
      {"transfers shown on request", {tx("a", "-50", "2025-03-01", "Transfers & Fees"),
                                      tx("b", "50", "2025-03-01", "Transfer"),
                                      typed(tx("c", "70", "2025-03-01", "Shopping"), "transfer")},
       {}, {{"exclude_transfers", false}}, 120, 50},
      {"option that is no boolean means true", {tx("a", "-50", "2025-03-01", "Transfers & Fees")}, {},
       {{"exclude_transfers", "false"}}, 0, 0},
      {"options that are no object", {tx("a", "-50", "2025-03-01", "Transfers & Fees")}, {}, json::array({false}), 0, 0},
      {"classified expense with a positive amount", {tx("a", "75", "2025-03-01", "Shopping")},
       {{"a", {"a", "expense", "", "Shopping", ""}}}, kDefaults, 0, 75},
      {"classified income with a negative amount", {tx("a", "-75", "2025-03-01", "Income")},
       {{"a", {"a", "income", "", "Income", ""}}}, kDefaults, 75, 0},
      {"classified transfer type goes by sign", {tx("a", "-75", "2025-03-01", "Loan & Debt")},
       {{"a", {"a", "transfer", "", "Loan & Debt", ""}}}, kDefaults, 0, 75},
      {"classification category replaces a transfer category", {tx("a", "-75", "2025-03-01", "Transfers & Fees")},
       {{"a", {"a", "", "", "Groceries", ""}}}, kDefaults, 0, 75},
      {"card charge is spending", {tx("a", "60", "2025-03-01", "Shopping", "", "card")}, {}, kDefaults, 0, 60},
      {"card refund is money in", {tx("a", "-15", "2025-03-01", "Shopping", "", "card")}, {}, kDefaults, 15, 0},
      {"excluded transactions left out", {excluded(tx("a", "-60", "2025-03-01", "Shopping"))}, {}, kDefaults, 0, 0},
      {"zero and unreadable amounts skipped", {tx("a", "0", "2025-03-01", "Shopping"),
                                               tx("b", "$5", "2025-03-01", "Shopping"),
                                               tx("c", "-0.00", "2025-03-01", "Shopping")},
       {}, kDefaults, 0, 0},
      {"a year key selects its months", {tx("a", "-1", "2025-01-31"), tx("b", "-2", "2025-12-01"),
                                         tx("c", "-4", "2024-12-31"), tx("d", "-8", "20250-01-01")},
       {}, {{"period", "ignored"}}, 0, 3},
  };
  for (const FlowCase& c : cases) {
    // The period hangs on the case's name. A year case whose name starts otherwise would run for
    // March 2025, match none of its rows and give 0 instead of 3.
    const std::string period = std::string(c.name).starts_with("a year") ? "2025" : "2025-03";
    const json out = compute_sankey(period, c.options, c.txs, c.intelligence, kCard);
    EXPECT_EQ(out["totals"]["inflow"], c.inflow) << c.name;
    EXPECT_EQ(out["totals"]["outflow"], c.outflow) << c.name;
  }
}

// Flows are grouped by category name, not by slug, so two names that share an id keep separate
// nodes, the larger amount (5 before 3) first.
TEST(SankeyTest, CollidingSlugsGiveTwoNodesWithOneId) {
  const json out = compute_sankey("2025-03", kDefaults,
                                  {tx("a", "-5", "2025-03-01", "Gift Cards"), tx("b", "-3", "2025-03-01", "gift_cards")},
                                  {}, {});
  ASSERT_EQ(out["nodes"].size(), 3u);
  EXPECT_EQ(out["nodes"][1], node("out_gift_cards", "Gift Cards", "outflow"));
  EXPECT_EQ(out["nodes"][2], node("out_gift_cards", "gift_cards", "outflow"));
  EXPECT_EQ(slug("Food & Dining"), "food_&_dining");
  // The bytes of É are outside A-Z and pass through unchanged, while T and F are lowered and the
  // space becomes an underscore.
  EXPECT_EQ(slug("ÉTÉ Fun"), "ÉtÉ_fun") << "only A-Z lower-cased";
}

TEST(SankeyTest, OptionsHashAndSnapshotKey) {
  EXPECT_EQ(options_hash(json::object()), "44136fa355b3") << "SHA-256 of {}";
  // Key order in the caller's options must not matter, or equal options would miss each other's
  // cached result.
  EXPECT_EQ(options_hash(json{{"b", 1}, {"a", 2}}), options_hash(json::parse(R"({"a":2,"b":1})")));
  EXPECT_NE(options_hash(json{{"exclude_transfers", true}}), options_hash(json::object()));
  EXPECT_EQ(options_hash(json(std::string("\xff"))), "e3b0c44298fc") << "unserialisable: the empty text's hash";
  const std::string key = snapshot_key("T", "I", json::object(), {});
  // The first two parts go in as given, followed by the options hash and the account types hash.
  // An empty type map hashes like the empty text, not like {}.
  EXPECT_EQ(key, "T|I|44136fa355b3|e3b0c44298fc");
  EXPECT_NE(snapshot_key("T", "I", json::object(), kCard), key) << "account types are part of the key";
}

// ---------------------------------------------------------------------------
// Through the store.

class SankeyStoreTest : public testing::StoreTest {};

// Each step first overwrites the stored payloads with a marker, then changes one input. Getting
// the marker back means a cache hit; real totals mean the key changed and the flows were computed
// again.
TEST_F(SankeyStoreTest, SecondCallComesFromTheCacheUntilSomethingChanges) {
  cache::upsert_transactions({tx("a", "2000", "2025-03-01"), tx("b", "-500", "2025-03-02")});
  cache::save_tx_intelligence({{"a", "income", "", "Income", ""}, {"b", "expense", "", "Housing", ""}});
  const json options = {{"exclude_transfers", true}};
  const json first = build_sankey("2025-03", options);
  EXPECT_EQ(first["totals"], totals(2000, 500));
  EXPECT_EQ(testing::store_count("cashflow_sankey_cache"), 1);

  // A stored payload that differs from what would be computed proves the cache answered.
  testing::store_exec(R"(UPDATE cashflow_sankey_cache SET payload_json = '{"from":"cache"}')");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(build_sankey("2025-03", options), (json{{"from", "cache"}}));
  EXPECT_EQ(build_sankey("2025-03", {{"exclude_transfers", true}, {"unread", 1}}), first)
      << "an option that is not read still changes the key";
  // The marker is set again because the call above computed a real payload. With no WHERE clause
  // it covers every stored row, whichever key it belongs to.
  testing::store_exec(R"(UPDATE cashflow_sankey_cache SET payload_json = '{"from":"cache"}')");
  // Row c has no classification, so its sign decides: 500 + 100 = 600 out. This also makes it the
  // row that reacts to the account type below.
  cache::upsert_transactions({tx("c", "-100", "2025-03-03")});
  EXPECT_EQ(build_sankey("2025-03", options)["totals"], totals(2000, 600)) << "a new transaction recomputes";

  testing::store_exec(R"(UPDATE cashflow_sankey_cache SET payload_json = '{"from":"cache"}')");
  testing::store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Card', 'credit')");
  // Rows a and b keep their directions because they are classified; only c turns round, giving
  // 2000 + 100 in and 500 out.
  EXPECT_EQ(build_sankey("2025-03", options)["totals"], totals(2100, 500))
      << "a changed account type recomputes: the unclassified -100 is a card refund now";
}

// The pending row and its posted twin agree in account, date, amount and description, and count
// once: 42, not 84. Without the excluded flag, row x would add another 900.
TEST_F(SankeyStoreTest, ReadsTheCommonLoader) {
  CachedTransaction pending = tx("p", "-42.00", "2025-03-09");
  pending.status = "pending";
  const CachedTransaction posted = tx("q", "-42.00", "2025-03-09");  // its posted twin
  CachedTransaction hidden = tx("x", "-900", "2025-03-10");
  cache::upsert_transactions({pending, posted, hidden});
  testing::store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'x'");
  EXPECT_EQ(build_sankey("2025-03", json::object())["totals"], totals(0, 42));
}

}  // namespace
}  // namespace wexo::teller::sankey
