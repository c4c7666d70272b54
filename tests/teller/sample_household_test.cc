// The sample household file (samples/household-18-months.csv) is the way to
// try Wexo without a bank, so every analysis must find in it what the file was
// written to hold. The file goes into a fresh store through the CSV import in
// the "mint" layout, and each detector runs over the stored rows; a second
// import of it finds only duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "common/money.h"
#include "config/data_dir.h"
#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/notes.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/detectors/drip_spending.h"
#include "teller/detectors/duplicate_services.h"
#include "teller/detectors/fees.h"
#include "teller/detectors/income_streams.h"
#include "teller/detectors/price_hikes.h"
#include "teller/detectors/recurring.h"
#include "teller/detectors/shown_number.h"
#include "teller/detectors/spending.h"
#include "teller/detectors/suspicious.h"
#include "teller/finance/categories.h"
#include "teller/finance/monthly_summaries.h"
#include "teller/imported_accounts.h"
#include "teller/imports/commit.h"
#include "teller/imports/csv_reader.h"
#include "teller/imports/mapping.h"
#include "teller/imports/preview.h"
#include "teller/imports/validation.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/merchant_map.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSample = WEXO_SAMPLES_DIR "/household-18-months.csv";
constexpr std::size_t kSampleRows = 1501;
// The day after the file's last month, so that "still running" does not
// depend on the day the test runs.
constexpr std::chrono::year_month_day kDayAfterSample{2026y / 12 / 1};

using finance_map = teller::finance::IntelligenceMap;

// One row of the sample file as the file itself says it.
struct FileRow {
  std::string date;  // "M/D/YYYY"
  double amount = 0;  // positive
  bool debit = false;
  std::string category, account;
};

std::vector<FileRow> read_sample_file() {
  std::ifstream in(kSample, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<FileRow> rows;
  bool header = true;
  for (const teller::imports::CsvRecord& record : teller::imports::split_csv_records(text)) {
    if (std::exchange(header, false)) continue;
    const auto cells = teller::imports::parse_csv_line_delim(record.text, ',');
    if (cells.size() < 7) continue;
    rows.push_back({cells[0], parse_decimal(cells[3]).value_or(0), cells[4] == "debit", cells[5], cells[6]});
  }
  return rows;
}

// The sample through the import's four steps as the page drives them:
// preview in the "mint" layout, map with the detected columns, validate,
// commit with the default options. Answers the validation and the commit.
struct ImportAnswers {
  json validation;
  json commit;
};

ImportAnswers import_sample() {
  auto preview = teller::imports::preview(kSample, "mint", config::data_dir());
  EXPECT_TRUE(preview.ok()) << preview.error();
  if (!preview) return {};
  EXPECT_EQ(preview->at("headers"), json({"Date", "Description", "Original Description", "Amount", "Transaction Type",
                                          "Category", "Account Name", "Labels", "Notes"}));
  EXPECT_EQ(preview->at("row_count"), kSampleRows);
  const std::string job_id = preview->at("job_id");
  auto mapped = teller::imports::apply_mapping(job_id, preview->at("detected_columns"));
  EXPECT_TRUE(mapped.ok()) << mapped.error();
  if (!mapped) return {};
  EXPECT_EQ(mapped->at("mapped_count"), kSampleRows);
  EXPECT_EQ(mapped->at("error_count"), 0);
  auto validated = teller::imports::validate(job_id);
  EXPECT_TRUE(validated.ok()) << validated.error();
  auto committed = teller::imports::commit(job_id, json::object());
  EXPECT_TRUE(committed.ok()) << committed.error();
  if (!validated || !committed) return {};
  return {*validated, *committed};
}

// ---------------------------------------------------------------------------

class SampleHouseholdTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    first_import_ = import_sample();
    ASSERT_EQ(first_import_.commit.value("committed_count", 0u), kSampleRows) << first_import_.commit.dump();
    // No categoriser runs here: the commit classified every row with the
    // file's own category.
    auto classified = teller::cache::load_all_tx_intelligence();
    ASSERT_TRUE(classified.ok()) << classified.error();
    ASSERT_EQ(classified->size(), kSampleRows);
    intelligence_ = std::move(*classified);

    auto stored = teller::cache::ensure_cached_transactions();
    ASSERT_TRUE(stored.ok()) << stored.error();
    ASSERT_EQ(stored->size(), kSampleRows);
    // The analysis values of the stored rows, typed by their imported
    // accounts as the analyses' builders type them.
    for (const teller::CachedTransaction& tx : *stored) {
      values_.push_back({{"id", tx.id},
                         {"account_id", tx.account_id},
                         {"account_type", teller::describe_imported_account(tx.account_id).type},
                         {"amount", tx.amount},
                         {"date", tx.date},
                         {"description", tx.description},
                         {"category", tx.category},
                         {"counterparty_name", tx.counterparty},
                         {"tx_type", tx.tx_type},
                         {"status", tx.status}});
    }
  }

  json recurring() const {
    return teller::analytics::detect_recurring(
        values_, [](std::string_view key) { return teller::merchant_intel::lookup(key); }, kDayAfterSample);
  }

  ImportAnswers first_import_;
  finance_map intelligence_;
  std::vector<json> values_;
};

// The members `key` of the objects of `list`, in order.
std::vector<std::string> column(const json& list, const char* key) {
  std::vector<std::string> out;
  for (const json& item : list) out.push_back(item.at(key).get<std::string>());
  return out;
}

bool holds(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

const json* find_by(const json& list, const char* key, std::string_view value) {
  for (const json& item : list) {
    if (item.at(key) == value) return &item;
  }
  return nullptr;
}

// The file names two accounts: each becomes an imported account typed by
// its name, the card's charges stored with a card's sign, and every row keeps
// the file's category.
TEST_F(SampleHouseholdTest, RowsGoToTheFilesAccountsWithTheFilesCategories) {
  auto stored = teller::cache::get_all_cached_transactions();
  ASSERT_TRUE(stored.ok()) << stored.error();
  std::map<std::string, std::size_t> per_account;
  std::size_t card_charges_positive = 0;
  for (const teller::CachedTransaction& tx : *stored) {
    ++per_account[tx.account_id];
    if (tx.account_id == "import:Household Visa" && !tx.amount.starts_with('-')) ++card_charges_positive;
  }
  EXPECT_EQ(per_account, (std::map<std::string, std::size_t>{{"import:Everyday Checking", 169},
                                                             {"import:Household Visa", 1332}}));
  EXPECT_EQ(card_charges_positive, 1329u) << "every card row but its three refunds is a charge";
  EXPECT_EQ(teller::describe_imported_account("import:Household Visa").type, "credit");
  EXPECT_EQ(teller::describe_imported_account("import:Everyday Checking").type, "depository");

  std::map<std::string, std::size_t> file_categories, stored_categories;
  for (const FileRow& row : read_sample_file()) ++file_categories[row.category];
  for (const auto& [id, classified] : intelligence_) ++stored_categories[classified.category];
  EXPECT_EQ(stored_categories, file_categories);
}

// November 2026 counted by the month summaries as the file itself counts it:
// income the "Income" rows, spending every debit that is no transfer or fee.
TEST_F(SampleHouseholdTest, NovemberAddsUpAsTheFileDoes) {
  double income = 0;
  double spending = 0;
  for (const FileRow& row : read_sample_file()) {
    if (!row.date.starts_with("11/") || !row.date.ends_with("/2026")) continue;
    if (row.category == "Income") income += row.amount;
    if (row.debit && row.category != "Transfers & Fees") spending += row.amount;
  }
  const json summaries = teller::finance::compute_monthly_summaries(values_, intelligence_);
  const json& november = summaries.at("2026-11");
  EXPECT_DOUBLE_EQ(november.at("income").get<double>(), std::round(income * 100) / 100);
  EXPECT_DOUBLE_EQ(november.at("expenses").get<double>(), std::round(spending * 100) / 100);
  EXPECT_GT(income, 7000.0);
}

TEST_F(SampleHouseholdTest, EveryRowIsImportedOnceWithItsNotesAndLabels) {
  EXPECT_EQ(first_import_.validation.at("valid_count"), kSampleRows);
  EXPECT_EQ(first_import_.validation.at("duplicate_count"), 0);
  EXPECT_EQ(first_import_.validation.at("error_count"), 0);
  EXPECT_EQ(first_import_.commit.at("skipped_count"), 0);

  auto notes = teller::cache::get_all_notes();
  ASSERT_TRUE(notes.ok()) << notes.error();
  std::vector<std::string> texts;
  for (const auto& [id, note] : *notes) texts.push_back(note);
  EXPECT_EQ(texts.size(), 7u);
  EXPECT_TRUE(holds(texts, "Charged twice?"));

  auto tags = teller::cache::list_tags();
  ASSERT_TRUE(tags.ok()) << tags.error();
  std::vector<std::string> names = column(*tags, "name");
  std::sort(names.begin(), names.end());
  // "Vacation, Reimbursable" is two labels of one row.
  EXPECT_EQ(names, (std::vector<std::string>{"Annual", "Reimbursable", "Review", "Vacation"}));
}

// Rows are recognised by date, amount and description, so the same file
// again adds nothing, not even the charge that it holds twice.
TEST_F(SampleHouseholdTest, ASecondImportFindsOnlyDuplicates) {
  const ImportAnswers again = import_sample();
  EXPECT_EQ(again.validation.at("valid_count"), 0);
  EXPECT_EQ(again.validation.at("duplicate_count"), kSampleRows);
  EXPECT_EQ(again.commit.at("committed_count"), 0);
  EXPECT_EQ(again.commit.at("skipped_count"), kSampleRows);
  auto stored = teller::cache::get_all_cached_transactions();
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->size(), kSampleRows);
}

TEST_F(SampleHouseholdTest, BothSalariesAreIncomeStreams) {
  const auto streams = teller::simulator::detect_income_streams(values_, {});
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].merchant, "NORTHFIELD LOGISTICS PAYROLL");
  EXPECT_EQ(streams[0].frequency, "monthly");
  EXPECT_DOUBLE_EQ(streams[0].amount, 4212.64);  // the median: ten months of pay before the raise, eight after
  EXPECT_EQ(streams[0].last_date, "2026-11-30");
  EXPECT_EQ(streams[1].merchant, "CEDAR VALLEY CLINIC PAYROLL");
  EXPECT_EQ(streams[1].frequency, "biweekly");  // twice a month
  EXPECT_DOUBLE_EQ(streams[1].amount, 1648.37);
  EXPECT_FLOAT_EQ(streams[1].confidence, 0.95f);
}

TEST_F(SampleHouseholdTest, TheBillsRecur) {
  const json result = recurring();
  const json& charges = result.at("recurring_charges");
  const std::vector<std::string> merchants = column(charges, "merchant");
  const struct {
    const char* merchant;
    const char* frequency;
    bool essential;
  } cases[] = {
      {"HARBORLINE HOME LOANS MORTGAGE", "monthly", true},
      {"BRIGHTWAVE ELECTRIC", "monthly", true},
      {"SUMMIT GAS UTILITY", "monthly", true},
      {"MAPLE FALLS WATER BILL", "monthly", true},
      {"CORVID MOBILE", "monthly", true},
      {"LUMENET FIBER", "monthly", true},
      {"KEYSTONE MUTUAL AUTO INSURANCE", "monthly", true},
      {"IRONPEAK FITNESS", "monthly", false},
      {"STREAMVUE", "monthly", false},
      {"SPOTIFY", "monthly", false},
      {"TIDAL", "monthly", false},
  };
  for (const auto& c : cases) {
    const json* charge = find_by(charges, "merchant", c.merchant);
    ASSERT_NE(charge, nullptr) << c.merchant << " among " << json(merchants).dump();
    EXPECT_EQ(charge->at("frequency"), c.frequency) << c.merchant;
    EXPECT_EQ(charge->at("is_essential"), c.essential) << c.merchant;
    EXPECT_EQ(charge->at("is_active"), true) << c.merchant;
  }
  // Transfers, salaries and fees are no recurring charges.
  for (const char* absent : {"TRANSFER TO SAVINGS", "NORTHFIELD LOGISTICS PAYROLL", "ATM FEE"}) {
    EXPECT_FALSE(holds(merchants, absent)) << absent;
  }
}

TEST_F(SampleHouseholdTest, TheTwoMusicStreamsAreDuplicates) {
  const json recurring_result = recurring();
  const json result = teller::analytics::detect_duplicate_services_with(values_, &recurring_result);
  ASSERT_EQ(result.at("count"), 1u) << result.dump();
  const json& group = result.at("duplicate_groups").at(0);
  EXPECT_EQ(group.at("functional_group"), "Music Streaming");
  EXPECT_EQ(column(group.at("services"), "merchant"), (std::vector<std::string>{"SPOTIFY", "TIDAL"}));
  EXPECT_EQ(group.at("potential_savings"), "$131.88");  // a year of the cheaper one
}

TEST_F(SampleHouseholdTest, TheVideoStreamRaisedItsPrice) {
  const json result = teller::analytics::detect_price_hikes(values_);
  const json* hike = find_by(result.at("price_hikes"), "merchant", "STREAMVUE");
  ASSERT_NE(hike, nullptr) << result.dump();
  EXPECT_EQ(hike->at("old_amount"), "$15.49");
  EXPECT_EQ(hike->at("new_amount"), "$17.99");
  EXPECT_EQ(hike->at("increase_pct"), "16%");
  EXPECT_EQ(hike->at("frequency"), "monthly");
  // Fixed prices do not rise.
  for (const char* steady : {"SPOTIFY", "TIDAL", "IRONPEAK FITNESS", "HARBORLINE HOME LOANS MORTGAGE"}) {
    EXPECT_EQ(find_by(result.at("price_hikes"), "merchant", steady), nullptr) << steady;
  }
}

// The file's "Transaction Type" says only which way the money went, which
// the signed amount already carries, while the drip analysis reads a bank's
// payment channel ("pos", "card_payment", ...) and skips rows of any other
// type, "debit" included. Handed the rows without that word, as a bank feed
// without channel types gives them, it finds the daily coffee.
TEST_F(SampleHouseholdTest, TheDailyCoffeeIsADrip) {
  std::vector<json> untyped = values_;
  for (json& value : untyped) value.erase("tx_type");
  const json result = teller::analytics::detect_drip_spending(untyped);
  const json& drips = result.at("drip_charges");
  ASSERT_FALSE(drips.empty()) << result.dump();
  const json& coffee = drips.at(0);
  EXPECT_EQ(coffee.at("merchant"), "DAILY GRIND COFFEE") << result.dump();
  EXPECT_GT(coffee.at("occurrences").get<std::size_t>(), 300u);
  EXPECT_GT(teller::analytics::shown_number(coffee.at("frequency_per_month").get<std::string>()), 15.0);
  EXPECT_LT(parse_money(coffee.at("avg_amount").get<std::string>()), 8.0);
  // Bills and groceries are no drip.
  for (const char* merchant : {"GREENBASKET MARKET", "STREAMVUE", "HARBORLINE HOME LOANS MORTGAGE"}) {
    EXPECT_EQ(find_by(drips, "merchant", merchant), nullptr) << merchant;
  }
}

TEST_F(SampleHouseholdTest, TheBankFees) {
  const json result = teller::analytics::detect_fees(values_);
  EXPECT_EQ(result.at("summary"), json({{"count", 3}, {"total_amount", "$42.00"}})) << result.dump();
  EXPECT_EQ(column(result.at("fees"), "fee_type"), (std::vector<std::string>{"ATM Fee", "ATM Fee", "Overdraft / NSF"}));
  EXPECT_EQ(column(result.at("fees"), "date"), (std::vector<std::string>{"2026-06-11", "2026-01-24", "2025-11-03"}));
}

TEST_F(SampleHouseholdTest, TheDuplicatedAndTheLargeCharge) {
  const json result = teller::analytics::detect_suspicious(values_);
  const json& flagged = result.at("suspicious_transactions");
  std::size_t duplicates = 0;
  bool large_found = false;
  for (const json& record : flagged) {
    const std::string reasons = record.at("reasons").dump();
    if (record.at("description") == "Hillcrest Home Goods" && record.at("date") == "2026-10-17") {
      EXPECT_NE(reasons.find("Possible duplicate -- same amount ($84.37) same day"), std::string::npos) << reasons;
      ++duplicates;
    }
    if (record.at("description") == "Vexmore Digital Services") {
      EXPECT_NE(reasons.find("Unusually large -- $689.00"), std::string::npos) << reasons;
      large_found = true;
    }
  }
  EXPECT_EQ(duplicates, 2u) << flagged.dump();
  EXPECT_TRUE(large_found) << flagged.dump();
}

// The household's employers, shops and services are local names: none of
// them may borrow a brand's profile, so the payrolls keep their employers'
// names everywhere the profile would replace them. Only the two streaming
// services that the file names by their brands are known merchants.
TEST_F(SampleHouseholdTest, OnlyTheBrandsAreKnownMerchantsAndEveryPayrollKeepsItsEmployer) {
  const json map = teller::merchant_intel::build_merchant_map(values_);
  std::vector<std::string> known;
  for (const auto& [key, entry] : map.items()) known.push_back(key);
  EXPECT_EQ(known, (std::vector<std::string>{"SPOTIFY", "TIDAL"})) << map.dump();

  std::size_t payrolls = 0;
  for (const json& tx : values_) {
    const std::string description = tx.at("description");
    if (description.find("Payroll") == std::string::npos) continue;
    ++payrolls;
    EXPECT_FALSE(teller::merchant_intel::lookup(description)) << description;
  }
  EXPECT_EQ(payrolls, 54u);
}

TEST_F(SampleHouseholdTest, SpendingByCategory) {
  const json result = teller::analytics::analyze_spending(values_);
  EXPECT_EQ(result.at("date_range"), json({{"from", "2025-06-01"}, {"to", "2026-11-30"}}));
  const std::vector<std::string> categories = column(result.at("spending_by_category"), "category");
  ASSERT_FALSE(categories.empty());
  EXPECT_EQ(categories.front(), "Housing") << json(categories).dump();
  for (const char* category : {"Groceries", "Food & Dining", "Utilities & Phone", "Transportation", "Entertainment",
                               "Insurance", "Shopping", "Travel", "Health & Medical"}) {
    EXPECT_TRUE(holds(categories, category)) << category;
  }
  // Income, transfers and fees are not spending.
  for (const char* category : {"Income", "Transfers & Fees"}) EXPECT_FALSE(holds(categories, category)) << category;
  EXPECT_GT(parse_money(result.at("total_income").get<std::string>()), 0);
  EXPECT_GT(parse_money(result.at("net").get<std::string>()), 0);  // this household saves
}

}  // namespace
}  // namespace wexo
