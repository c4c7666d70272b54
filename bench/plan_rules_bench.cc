// The rule-based financial plan and a category rule's test over 100,000
// stored transactions, as a person meets them right after a write
// (after_write.h: best of <repeats>, each right after one transaction is
// stored, the answer's text included), beside the sqlite3 shell running
// the SQL that reads their rows, in one run:
//
//   plan_rules_bench [transactions, default 100000] [repeats, default 3]
//
// Stores the analytics benchmarks' ledger (bench_ledger.h) in a temporary
// HOME, without a model configured, so that the plan is the rule-based one.
// The plan's first run after the ledger is stored (which classifies the
// unclassified tenth of the ledger) is shown on its own line; then the plan
// after a write, whose classified snapshot is stale, beside the stored rows
// with their classifications that the snapshot is made of; and the plan
// with the snapshot fresh, beside the fingerprints' statements, the stored
// snapshot and the accounts (best of <repeats>, no write between). The rule test of
// a rule that matches often (the NETFLIX charges: its 20 newest matches lie
// among the newest rows) and of one that matches nothing (every row is
// read), each beside the rule as SQL: the same rows' newest 20 matches
// with their categories. The goal is a ratio of at most 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "after_write.h"
#include "bench_ledger.h"
#include "sqlite3_shell.h"
#include "teller/cache/category_rules.h"
#include "teller/plan/financial_plan.h"
#include "teller/rules/matching.h"

namespace {

using wexo::json;

// What the classified snapshot is built from: every stored transaction with
// its classification.
constexpr const char* kSnapshotRowsSql =
    "SELECT t.id, t.account_id, t.amount, t.date, t.description, t.counterparty, t.tx_type, t.status, t.excluded, "
    "t.merchant_override, t.source_type, t.import_job_id, i.tx_type AS intel_type, i.tx_subtype, i.category, "
    "i.subcategory FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id ORDER BY t.date DESC";

// What the plan reads while the snapshot is fresh: the statements of the
// two fingerprints that it is checked against, the snapshot and the accounts.
constexpr const char* kStoredSnapshotSql =
    "SELECT COUNT(*) FROM transactions; SELECT COALESCE(MAX(date), '') FROM transactions; "
    "SELECT COALESCE(GROUP_CONCAT(amount, ','), '') FROM (SELECT amount FROM transactions ORDER BY id LIMIT 500); "
    "SELECT id FROM transactions ORDER BY date DESC, id DESC LIMIT 10; "
    "SELECT COUNT(*) FROM transaction_intelligence; "
    "SELECT COALESCE(MAX(classified_at), '') FROM transaction_intelligence; "
    "SELECT COUNT(*) FROM transaction_edits; SELECT COUNT(*) FROM transaction_splits; "
    "SELECT tx_fingerprint, payload_json FROM classified_snapshot; SELECT * FROM cached_accounts";

// A rule "description contains <word>" as SQL: the newest 20 matches with
// their categories (ASCII lower-cased on both sides, as the rule compares).
std::string rule_sql(const std::string& word) {
  return "SELECT t.amount, t.counterparty, COALESCE(i.category, '') AS current_category, t.date, t.description, t.id "
         "FROM transactions t LEFT JOIN transaction_intelligence i ON i.tx_id = t.id WHERE instr(lower(t.description), "
         "lower('" + word + "')) > 0 ORDER BY t.date DESC LIMIT 20";
}

std::string create_rule(const std::string& word) {
  const std::string conditions = R"([{"field":"description","op":"contains","value":")" + word + R"("}])";
  auto id = wexo::teller::cache::create_rule(conditions, R"([{"field":"category","value":"Entertainment"}])",
                                             "default", "manual");
  if (!id) {
    std::fprintf(stderr, "create_rule: %s\n", id.error().c_str());
    std::exit(1);
  }
  return *id;
}

void answer_text(const wexo::Result<json>& answer) {
  if (!answer) {
    std::fprintf(stderr, "command failed: %s\n", answer.error().c_str());
    std::exit(1);
  }
  const std::string text = answer->dump();
  if (text.empty()) std::exit(1);
}

const wexo::teller::plan::PlanRequest kPlanRequest{
    "moderate", R"([{"name":"Car","target":10000,"saved":2000}])", "",
    R"({"current_age":30,"target_age":65,"savings":20000})"};

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  const wexo::testing::TempDir home("wexo-bench-home-");
  const std::filesystem::path db = wexo::bench::store_ledger_at_home(home, rows);
  const std::string often = create_rule("NETFLIX");
  const std::string never = create_rule("NO SUCH SHOP");

  std::printf("stored transactions %d, best of %d, each right after a write\n", rows, repeats);
  const double first_plan =
      wexo::bench::best_of(1, [] { answer_text(wexo::teller::plan::financial_plan_generate(kPlanRequest)); });
  std::printf("%-34s %9.3f s\n", "plan, first run after the import", first_plan);

  const double snapshot_sql = wexo::bench::best_of(repeats, [&] { wexo::bench::sqlite3_json(db, kSnapshotRowsSql); });
  wexo::bench::print_beside_sql("rule-based plan", wexo::bench::best_after_write(repeats, [] {
    answer_text(wexo::teller::plan::financial_plan_generate(kPlanRequest));
  }), snapshot_sql);

  // With the snapshot fresh (no write since the plan above) the plan reads
  // the fingerprints, the stored snapshot and the cached accounts.
  const double stored_sql = wexo::bench::best_of(repeats, [&] { wexo::bench::sqlite3_json(db, kStoredSnapshotSql); });
  wexo::bench::print_beside_sql("rule-based plan, snapshot fresh", wexo::bench::best_of(repeats, [] {
    answer_text(wexo::teller::plan::financial_plan_generate(kPlanRequest));
  }), stored_sql);

  for (const auto& [label, id, word] : {std::tuple{"category_rules_test (often)", often, "NETFLIX"},
                                        std::tuple{"category_rules_test (never)", never, "NO SUCH SHOP"}}) {
    const double sql = wexo::bench::best_of(repeats, [&] { wexo::bench::sqlite3_json(db, rule_sql(word)); });
    wexo::bench::print_beside_sql(label, wexo::bench::best_after_write(repeats, [&] {
      answer_text(wexo::teller::rules::test_rule(id));
    }), sql);
  }
  std::printf("goal: ratio at most 2\n");
  return 0;
}
