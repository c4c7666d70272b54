// Manual income sources: defaults, the upsert that keeps `created_at`, the
// token set, the fingerprint's exact text and its change on every change,
// and the failure texts.
#include "teller/cache/manual_income.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_exec;
using testing::store_text;

// Saves income sources through the upsert call and checks what the list, token, delete, clear and
// fingerprint calls then report about the same table. Raw SQL from store_exec reaches that table
// too, so a test can set times, spoil a row, add triggers or rename the table. A save stamps the
// current time, so tests that compare times or whole digests overwrite the time columns after
// saving and before reading. A test that renames the table or adds triggers keeps the results in
// variables, undoes the change, and checks them afterwards.
class ManualIncomeTest : public testing::StoreTest {};

// A time no save made now can produce: finding it again proves a column was kept, and finding
// another proves it was rewritten.
constexpr const char* kOldIncomeTime = "2000-01-01 00:00:00";

// The SHA-256 of `text` in lower-case hexadecimal, computed here on its own
// so that the store's digest is checked against an independent one.
std::string expected_digest(const std::string& text) {
  // The buffer has room for the longest digest OpenSSL offers; EVP_Digest reports the bytes it
  // really wrote in size, and the loop must stop there.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can stand only in a function
  // that returns void.
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // Two hexadecimal digits and the closing null. The zero padding in the format matters: byte 10
    // must give "0a", or the text would come out shorter than 64 characters.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// The one listed source, or a text that makes every field comparison fail.
json only_source() {
  // The fallback is a JSON string, so is_object() is false for it and at() with a member name
  // throws, which ends the calling test as failed.
  auto listed = list_manual_income_sources();
  return listed.ok() && listed->size() == 1 ? listed->front() : json("not exactly one source");
}

TEST_F(ManualIncomeTest, EmptyTableGivesNothingAndTheFingerprintOfNoRows) {
  // The hashed text is "mi", the row count, the latest update time and the rows, parted by bars.
  // With no rows the count is 0 and the last two parts are empty.
  EXPECT_EQ(manual_income_fingerprint(), expected_digest("mi|0||"));
  // A SHA-256 digest has 32 bytes, each written as two characters.
  EXPECT_EQ(manual_income_fingerprint().size(), 64u);
  auto sources = list_manual_income_sources();
  ASSERT_TRUE(sources.ok()) << sources.error();
  EXPECT_TRUE(sources->empty());
  auto tokens = list_manual_income_tokens();
  ASSERT_TRUE(tokens.ok()) << tokens.error();
  EXPECT_TRUE(tokens->empty());
}

TEST_F(ManualIncomeTest, UpsertFillsMissingOrMistypedMembersWithDefaults) {
  const json defaults = {{"source_id", ""},        {"name", ""},           {"amount", 0.0},
                         {"frequency", "monthly"}, {"category", "Income"}, {"subcategory", ""},
                         {"normalized_token", ""}, {"notes", ""}};
  const json every_member = {{"source_id", "s"},
                             {"name", "Rent"},
                             {"amount", 850.5},
                             {"frequency", "weekly"},
                             {"category", "Rental"},
                             {"subcategory", "Flat"},
                             {"normalized_token", "rent_flat"},
                             {"notes", "tenant"}};
  struct Case {
    const char* name;
    json input;
    json stored;  // what the listed object holds beside the defaults, without its two times
  };
  // Each input is paired with only what differs from the defaults. In the mistyped case nothing
  // differs: even the numeric source_id turns into an empty text, and the row is still saved under
  // that empty id. The string "1200" is not parsed as a number, so its amount stays 0.
  const Case cases[] = {
      {"id, name and amount only",
       {{"source_id", "s"}, {"name", "Salary"}, {"amount", 1200}},
       {{"source_id", "s"}, {"name", "Salary"}, {"amount", 1200.0}}},
      {"every member given", every_member, every_member},
      {"amount as a string of digits counts as 0", {{"source_id", "s"}, {"amount", "1200"}}, {{"source_id", "s"}}},
      {"texts of another type take their defaults",
       {{"source_id", 3}, {"frequency", nullptr}, {"category", false}, {"notes", json::object()}},
       json::object()},
      {"empty texts stay empty",
       {{"source_id", "s"}, {"frequency", ""}, {"category", ""}},
       {{"source_id", "s"}, {"frequency", ""}, {"category", ""}}},
  };
  for (const Case& c : cases) {
    // The cases do not share one id, so without this a row left by an earlier case could make
    // only_source() find two.
    store_exec("DELETE FROM manual_income_sources");
    const Status saved = upsert_manual_income_source(c.input);
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error();
    json listed = only_source();
    ASSERT_TRUE(listed.is_object()) << c.name << ": " << listed;
    // A first save must give both columns the same time.
    EXPECT_EQ(listed.at("created_at"), listed.at("updated_at")) << c.name;
    // SQLite's datetime() returns the form "YYYY-MM-DD HH:MM:SS", so the comparison gives 1 only
    // when the stored text already has exactly that form.
    EXPECT_EQ(store_text("SELECT created_at = datetime(created_at) FROM manual_income_sources"), "1") << c.name;
    // The two times depend on the clock and have been checked above, so they leave the object
    // before it is compared as a whole.
    listed.erase("created_at");
    listed.erase("updated_at");
    json expected = defaults;
    // Merges the case over the defaults: for the first case source_id, name and amount are
    // replaced, and the other five members keep their default.
    expected.update(c.stored);
    EXPECT_EQ(listed, expected) << c.name;
  }
}

TEST_F(ManualIncomeTest, SecondSaveKeepsCreatedAtAndReplacesTheRest) {
  ASSERT_TRUE(
      upsert_manual_income_source(
          {{"source_id", "s"}, {"name", "Salary"}, {"amount", 1200}, {"normalized_token", "salary"}, {"notes", "net"}})
          .ok());
  // Both saves may fall within one second. Moving the first one far back makes a kept time and a
  // new time tell apart.
  store_exec(std::string("UPDATE manual_income_sources SET created_at = '") + kOldIncomeTime + "', updated_at = '" +
             kOldIncomeTime + "'");
  // Leaves out the token and the notes that the first save filled, to show that a save replaces
  // the whole row and does not merge into it.
  ASSERT_TRUE(upsert_manual_income_source({{"source_id", "s"}, {"name", "Salary"}, {"amount", 1250}}).ok());
  const json listed = only_source();
  EXPECT_EQ(listed.at("created_at"), kOldIncomeTime);
  EXPECT_NE(listed.at("updated_at"), kOldIncomeTime);
  EXPECT_EQ(listed.at("amount"), 1250.0);
  EXPECT_EQ(listed.at("normalized_token"), "") << "a missing member replaces the column with its default";
  EXPECT_EQ(listed.at("notes"), "");
}

TEST_F(ManualIncomeTest, ListedByNameInByteOrder) {
  // Saved in an order that differs from the expected one, so the order of insertion cannot pass by
  // chance. In bytes "A" is 65, "a" is 97 and "b" is 98.
  for (const char* name : {"b", "A", "a"}) {
    ASSERT_TRUE(upsert_manual_income_source({{"source_id", std::string("id-") + name}, {"name", name}}).ok());
  }
  auto sources = list_manual_income_sources();
  ASSERT_TRUE(sources.ok());
  std::vector<std::string> names;
  for (const json& source : *sources) names.push_back(source.at("name").get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b"}));
}

TEST_F(ManualIncomeTest, TokensAreDistinctAndNeverEmpty) {
  // Five rows lead to three tokens: "salary" is shared by two ids and counts once, the empty one
  // is left out, and the two spellings of pension stay apart because case matters.
  const char* tokens[][2] = {{"1", "salary"}, {"2", "salary"}, {"3", ""}, {"4", "Pension"}, {"5", "pension"}};
  for (const auto& [id, token] : tokens) {
    ASSERT_TRUE(upsert_manual_income_source({{"source_id", id}, {"normalized_token", token}}).ok());
  }
  auto listed = list_manual_income_tokens();
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, (std::unordered_set<std::string>{"salary", "Pension", "pension"}));
}

TEST_F(ManualIncomeTest, DeleteAndClearCountWhatTheyRemove) {
  for (const char* id : {"1", "2", "3"}) ASSERT_TRUE(upsert_manual_income_source({{"source_id", id}}).ok());
  ASSERT_TRUE(delete_manual_income_source("2").ok());
  // An id without a row is a success, so ok() alone does not tell whether anything was removed.
  EXPECT_TRUE(delete_manual_income_source("nobody").ok());
  EXPECT_EQ(store_text("SELECT group_concat(source_id) FROM manual_income_sources"), "1,3");
  auto cleared = clear_manual_income_sources();
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  // Three rows were saved and one was deleted, which leaves two for the clear to count.
  EXPECT_EQ(*cleared, 2);
  cleared = clear_manual_income_sources();
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, 0) << "an empty table";
}

TEST_F(ManualIncomeTest, FingerprintIsTheDigestOfCountLatestUpdateAndRows) {
  EXPECT_EQ(manual_income_fingerprint(), expected_digest("mi|0||"));
  // Id 2 is saved before id 1, yet the expected text below lists row 1 first, so the rows must be
  // sorted by id. The quote in the name checks the escaping.
  ASSERT_TRUE(upsert_manual_income_source({{"source_id", "2"}, {"name", "It's pay"}, {"amount", 0.1}}).ok());
  ASSERT_TRUE(upsert_manual_income_source({{"source_id", "1"}, {"amount", 1200}, {"normalized_token", "ACME"}}).ok());
  // The digest covers both time columns, so they need fixed values before an exact text can be
  // expected.
  store_exec(
      "UPDATE manual_income_sources SET created_at = '2024-01-01 00:00:00', updated_at = '2024-05-01 10:00:00' "
      "WHERE source_id = '1';"
      "UPDATE manual_income_sources SET created_at = '2024-01-01 00:00:00', updated_at = '2024-06-01 09:00:00' "
      "WHERE source_id = '2';");
  // The latest update comes from row 2. Rows are joined by semicolons and their columns by commas,
  // texts stand in single quotes with an inner quote doubled, and 1200 is written without a
  // decimal point. Any change to this layout or to the column order changes every fingerprint.
  EXPECT_EQ(manual_income_fingerprint(),
            expected_digest("mi|2|2024-06-01 09:00:00|"
                            "'1','',1200,'monthly','Income','','ACME','','2024-01-01 00:00:00','2024-05-01 10:00:00';"
                            "'2','It''s pay',0.1,'monthly','Income','','','','2024-01-01 00:00:00',"
                            "'2024-06-01 09:00:00'"));

  // With the table out of reach, the count, the latest time and the rows cannot be read. The
  // fingerprint is a plain string with no error to return, so it gives the same digest as for an
  // empty table.
  store_exec("ALTER TABLE manual_income_sources RENAME TO manual_income_sources_away");
  const std::string unreadable = manual_income_fingerprint();
  store_exec("ALTER TABLE manual_income_sources_away RENAME TO manual_income_sources");
  EXPECT_EQ(unreadable, expected_digest("mi|0||")) << "every part falls back";
}

// Each change happens within the second of the latest save, so neither the
// count nor the latest time moves; the fingerprint must move all the same.
TEST_F(ManualIncomeTest, FingerprintChangesWithEveryChangeWithinOneSecond) {
  constexpr const char* kSameSecond = "2024-06-01 09:00:00";
  struct Case {
    const char* name;
    // A lambda without captures converts to this pointer. It returns void so that ASSERT_TRUE may
    // be used inside, though a failure there leaves only the lambda and not the test.
    void (*change)();
  };
  const Case cases[] = {
      {"amount",
       [] {
         ASSERT_TRUE(upsert_manual_income_source({{"source_id", "a"}, {"amount", 11}}).ok());
       }},
      {"tiny amount step",
       [] {
         // This is the next double after 10. Written with 16 significant digits it would round
         // back to 10, so the fingerprint has to carry 17 to notice the step.
         ASSERT_TRUE(upsert_manual_income_source({{"source_id", "a"}, {"amount", 10.000000000000002}}).ok());
       }},
      {"token",
       [] {
         // The amount is repeated because a missing one would be reset to 0, and the fingerprint
         // would then move for that reason instead of the token.
         ASSERT_TRUE(upsert_manual_income_source({{"source_id", "a"}, {"amount", 10}, {"normalized_token", "X"}}).ok());
       }},
      {"frequency",
       [] {
         ASSERT_TRUE(upsert_manual_income_source({{"source_id", "a"}, {"amount", 10}, {"frequency", "weekly"}}).ok());
       }},
      {"one deleted and another added",
       [] {
         // The count stays at 2 and both rows hold the amount 5, so only the id tells the new row
         // from the old one.
         ASSERT_TRUE(delete_manual_income_source("b").ok());
         ASSERT_TRUE(upsert_manual_income_source({{"source_id", "c"}, {"amount", 5}}).ok());
       }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(clear_manual_income_sources().ok());
    ASSERT_TRUE(upsert_manual_income_source({{"source_id", "a"}, {"amount", 10}}).ok());
    ASSERT_TRUE(upsert_manual_income_source({{"source_id", "b"}, {"amount", 5}}).ok());
    store_exec(std::string("UPDATE manual_income_sources SET created_at = '") + kSameSecond + "', updated_at = '" +
               kSameSecond + "'");
    const std::string before = manual_income_fingerprint();
    EXPECT_EQ(manual_income_fingerprint(), before) << c.name << ": nothing changed yet";
    c.change();
    // The change has just stamped the current time. Setting it back leaves the row contents as the
    // only difference; without this the new times alone would alter the digest.
    store_exec(std::string("UPDATE manual_income_sources SET created_at = '") + kSameSecond + "', updated_at = '" +
               kSameSecond + "'");
    EXPECT_NE(manual_income_fingerprint(), before) << c.name;
  }
}

TEST_F(ManualIncomeTest, FailuresCarryTheirOperationsText) {
  // The delete trigger fires per row, so there must be a row for the delete and the clear to fail
  // on.
  ASSERT_TRUE(upsert_manual_income_source({{"source_id", "1"}}).ok());
  // RAISE(ABORT) undoes the statement and hands "boom" to the caller as the error message. A
  // temporary trigger lasts as long as its connection, hence the explicit drop before the checks.
  store_exec(
      "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON manual_income_sources "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END;"
      "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON manual_income_sources "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END;");
  const Status upserted = upsert_manual_income_source({{"source_id", "2"}});
  const Status deleted = delete_manual_income_source("1");
  const auto cleared = clear_manual_income_sources();
  store_exec("DROP TRIGGER temp.refuse_insert; DROP TRIGGER temp.refuse_delete;");
  // An unexpected success is compared as an empty text, so error() is called only on a result that
  // failed.
  EXPECT_EQ(upserted.ok() ? "" : upserted.error(), "Failed to upsert manual income source: boom");
  EXPECT_EQ(deleted.ok() ? "" : deleted.error(), "Failed to delete manual income source: boom");
  EXPECT_EQ(cleared.ok() ? "" : cleared.error(), "Failed to clear manual income sources: boom");
  // Row 1 survived the refused delete and clear, and the refused insert left no second row.
  EXPECT_EQ(only_source().at("source_id"), "1");

  // Unlike the fingerprint, both lists report a missing table as an error and not as an empty
  // result.
  store_exec("ALTER TABLE manual_income_sources RENAME TO manual_income_sources_away");
  const auto sources = list_manual_income_sources();
  const auto tokens = list_manual_income_tokens();
  store_exec("ALTER TABLE manual_income_sources_away RENAME TO manual_income_sources");
  ASSERT_FALSE(sources.ok());
  EXPECT_NE(sources.error().find("no such table"), std::string::npos) << sources.error();
  EXPECT_FALSE(tokens.ok());
}

TEST_F(ManualIncomeTest, UnreadableRowsAreSkippedAndLogged) {
  for (const char* id : {"1", "2", "3"}) {
    ASSERT_TRUE(upsert_manual_income_source({{"source_id", id}, {"normalized_token", std::string("t") + id}}).ok());
  }
  // The word cannot be turned into a number and stays text in the amount column, while x'74' is a
  // blob holding the single byte of the letter t.
  store_exec(
      "UPDATE manual_income_sources SET amount = 'plenty' WHERE source_id = '2';"
      "UPDATE manual_income_sources SET normalized_token = x'74' WHERE source_id = '3';");
  auto sources = list_manual_income_sources();
  ASSERT_TRUE(sources.ok());
  ASSERT_EQ(sources->size(), 1u);
  EXPECT_EQ(sources->front().at("source_id"), "1");
  auto tokens = list_manual_income_tokens();
  ASSERT_TRUE(tokens.ok());
  // Listing tokens does not depend on the amount, so row 2, which the source list skipped, still
  // gives its token.
  EXPECT_EQ(*tokens, (std::unordered_set<std::string>{"t1", "t2"})) << "only the blob token is unreadable";
  // Rows 2 and 3 were logged by the source list, and row 3 once more by the token list.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 3u);
}

}  // namespace
}  // namespace wexo::teller::cache
