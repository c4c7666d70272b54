// The result caches: exact keys, replacement, and misses for every failure.
#include "teller/cache/result_caches.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_exec;

class ResultCachesTest : public testing::StoreTest {};

// The three caches share their signatures, so one test body can run against each through these
// pointers. serialize_error is only a prefix, because the JSON library's own message follows it.
struct KeyedCache {
  const char* table;
  Status (*save)(std::string_view, const json&);
  std::optional<json> (*load)(std::string_view);
  const char* serialize_error;
};

const KeyedCache kCaches[] = {
    {"cached_analysis", save_cached_analysis, load_cached_analysis, "Failed to serialize analysis: "},
    {"cached_insights", save_cached_insights, load_cached_insights, "Failed to serialize insights: "},
    {"cached_financial_plan", save_cached_plan, load_cached_plan, "Failed to serialize plan: "},
};

TEST_F(ResultCachesTest, KeyedCachesGiveTheirPayloadForTheExactKeyOnly) {
  // The keys are given as b, then a, so the stored text shows that they get sorted. The null value
  // must survive the round trip and not be dropped.
  const json payload = {{"b", {1, 2.5, "x"}}, {"a", nullptr}};
  for (const KeyedCache& c : kCaches) {
    ASSERT_TRUE(c.save("K1", payload).ok()) << c.table;
    EXPECT_EQ(c.load("K1"), std::optional<json>(payload)) << c.table;
    EXPECT_EQ(testing::store_text(std::string("SELECT payload_json FROM ") + c.table), R"({"a":null,"b":[1,2.5,"x"]})")
        << c.table << ": compact text, keys sorted";
    // A trailing blank or another letter case makes a different key: nothing is trimmed or folded.
    EXPECT_FALSE(c.load("K1 ")) << c.table;
    EXPECT_FALSE(c.load("k1")) << c.table;
    // Saving under K2 removes K1, since each of these tables holds one entry whatever its key is.
    ASSERT_TRUE(c.save("K2", json(7)).ok());
    EXPECT_FALSE(c.load("K1")) << c.table << ": the single entry was replaced";
    EXPECT_EQ(c.load("K2"), std::optional<json>(7)) << c.table;
    // The empty string is an ordinary key that can be saved and found again, not a sign for "no
    // key".
    ASSERT_TRUE(c.save("", json("empty key")).ok());
    EXPECT_EQ(c.load(""), std::optional<json>("empty key")) << c.table;

    // Invalid UTF-8 cannot be written as JSON: the old entry stays.
    const Status bad = c.save("K3", json(std::string("\xff\xfe")));
    ASSERT_FALSE(bad.ok()) << c.table;
    EXPECT_TRUE(bad.error().starts_with(c.serialize_error)) << bad.error();
    // Still finding the previous payload shows that a failed save leaves the table untouched.
    EXPECT_EQ(c.load(""), std::optional<json>("empty key")) << c.table;

    // Written by SQL because save only stores text it has serialized itself. No WHERE is needed
    // for a single row, and the damage stays in this table, as the next round uses another one.
    store_exec(std::string("UPDATE ") + c.table + " SET payload_json = '{not json'");
    EXPECT_FALSE(c.load("")) << c.table << ": an unparsable payload is a miss";
  }
  // Misses, the refused save and the unparsable payload are all silent; callers learn of them from
  // the return values alone.
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(ResultCachesTest, SankeyKeepsOneEntryPerPeriod) {
  ASSERT_TRUE(save_sankey_cache("2024-01", "S1", json{{"m", 1}}).ok());
  ASSERT_TRUE(save_sankey_cache("2024-02", "S2", json{{"m", 2}}).ok());
  EXPECT_EQ(load_sankey_cache("2024-01", "S1"), std::optional<json>(json{{"m", 1}}));
  EXPECT_EQ(load_sankey_cache("2024-02", "S2"), std::optional<json>(json{{"m", 2}}));
  // S2 exists, but under 2024-02. Period and key must both match.
  EXPECT_FALSE(load_sankey_cache("2024-01", "S2"));
  EXPECT_FALSE(load_sankey_cache("2024-03", "S1"));
  // S3 replaces S1 within 2024-01 only, so the entry of 2024-02 is still found below.
  ASSERT_TRUE(save_sankey_cache("2024-01", "S3", json{{"m", 3}}).ok());
  EXPECT_FALSE(load_sankey_cache("2024-01", "S1"));
  EXPECT_EQ(load_sankey_cache("2024-02", "S2"), std::optional<json>(json{{"m", 2}}));
}

TEST_F(ResultCachesTest, ClassifiedSnapshotComesBackWithItsFingerprint) {
  // Before the first save there is a plain miss, not an empty snapshot.
  EXPECT_FALSE(load_classified_snapshot());
  ASSERT_TRUE(save_classified_snapshot("fp1", json{{"schema_version", 1}}).ok());
  // Without an argument any stored fingerprint is accepted and handed back; with one, as below, it
  // has to be equal to the stored one.
  auto snapshot = load_classified_snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->tx_fingerprint, "fp1");
  EXPECT_EQ(snapshot->payload, (json{{"schema_version", 1}}));
  EXPECT_EQ(load_classified_snapshot("fp1")->payload, (json{{"schema_version", 1}}));
  EXPECT_FALSE(load_classified_snapshot("fp2")) << "stored with another fingerprint";
  store_exec("UPDATE classified_snapshot SET payload_json = 'nope'");
  EXPECT_FALSE(load_classified_snapshot()) << "no fingerprint without its payload";
  EXPECT_FALSE(load_classified_snapshot("fp1"));
}

}  // namespace
}  // namespace wexo::teller::cache
