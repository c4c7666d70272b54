// The compiled-in seed: it inflates to canonical compact records marked as
// seed records, and every record, alias, abbreviation and prefix pattern
// leads back to its own merchant through the cascade.
#include "teller/merchant_intel/seed.h"

#include <gtest/gtest.h>

#include <set>

#include "common/text.h"
#include "merchant/merchant_fixture.h"
#include "teller/analytics/merchant.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/seed_codec.h"

namespace wexo::teller::merchant_intel {
namespace {

// GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a seed that
// does not inflate is reported with EXPECT and answered with an empty list. The loops in the tests
// then run zero times.
std::vector<json> seed_records() {
  Result<std::string> text = deobfuscate_seed();
  EXPECT_TRUE(text.ok()) << text.error();
  if (!text) return {};
  const json array = json::parse(*text);
  EXPECT_TRUE(array.is_array());
  return array.get<std::vector<json>>();
}

// at() throws for a record without names, and GoogleTest reports the exception as a failure of the
// running test.
std::string first_name(const json& record) { return record.at("n").at(0).get<std::string>(); }

TEST(EmbeddedSeed, HoldsSeveralHundredMerchants) {
  const std::vector<json> records = seed_records();
  EXPECT_GE(records.size(), 300u);
  std::set<std::string> categories;
  // A record without "dc" adds the empty string, which the set counts like a category of its own.
  for (const json& r : records) categories.insert(r.value("dc", ""));
  // The count is exact, so a misspelt category fails here as well as an unused one: beside the
  // twenty right ones it would be a twenty-first entry.
  EXPECT_EQ(categories.size(), 20u) << "every category of the list has merchants";
}

TEST(EmbeddedSeed, RecordsAreCanonicalSeedRecordsWithoutAStamp) {
  for (const json& record : seed_records()) {
    const std::string name = first_name(record);
    EXPECT_EQ(record.at("n").size(), 1u) << name;
    // "seed" is never contributed to the cloud, and an empty "u" never moves
    // the sync marker of the community exchange.
    EXPECT_EQ(record.at("s"), "seed") << name;
    EXPECT_EQ(record.at("u"), "") << name;
    // Reading a record into a profile and writing it back must give the same JSON value, so a
    // field that gets lost or added on the way shows up as a difference.
    const std::optional<MerchantProfile> profile = profile_from_compact(record);
    ASSERT_TRUE(profile) << name;
    EXPECT_EQ(compact_from_profile(name, *profile), record) << name << ": written as the program writes records";
  }
}

TEST(EmbeddedSeed, EveryRecordResolvesToItself) {
  const std::vector<json> records = seed_records();
  const SeedStore store = testing::store_of(records);
  std::set<std::string> keys;
  for (const json& record : records) {
    const std::string name = first_name(record);
    const std::string key = analytics::normalize_merchant(name);
    ASSERT_FALSE(key.empty()) << name;
    // insert() reports false for a key already in the set. One key can lead to just one merchant,
    // so seed names have to differ after normalisation and not merely in spelling.
    EXPECT_TRUE(keys.insert(key).second) << name << " shares its key " << key << " with another record";
    const MerchantMatch match = full_lookup(store, key);
    EXPECT_EQ(match.method, MatchMethod::ExactName) << name;
    ASSERT_TRUE(match.profile) << name;
    EXPECT_EQ(match.profile->merchant_name, name) << name;
    EXPECT_EQ(compact_from_profile(name, *match.profile), record) << name;
  }
}

TEST(EmbeddedSeed, AliasesAbbreviationsAndPrefixesLeadToTheirMerchant) {
  const std::vector<json> records = seed_records();
  const SeedStore store = testing::store_of(records);
  for (const json& record : records) {
    const MerchantProfile profile = *profile_from_compact(record);
    std::vector<std::string> texts = profile.aliases;
    texts.insert(texts.end(), profile.abbreviations.begin(), profile.abbreviations.end());
    for (const std::string& text : texts) {
      const std::string key = analytics::normalize_merchant(text);
      ASSERT_FALSE(key.empty()) << profile.merchant_name << ": " << text;
      const MerchantMatch match = full_lookup(store, key);
      ASSERT_TRUE(match.profile) << profile.merchant_name << ": " << text;
      EXPECT_EQ(match.profile->merchant_name, profile.merchant_name) << text << " (key " << key << ")";
      // The comparison relies on MatchMethod listing the exact stages before PrefixPattern. Moving
      // an enumerator changes what it accepts.
      EXPECT_LT(match.method, MatchMethod::PrefixPattern) << text << " resolves by an exact stage";
    }
    // The tail makes the text longer than the pattern, so the key has to be recognised by its
    // beginning. The check of the method confirms that no other stage answered first.
    for (const std::string& pattern : profile.prefix_patterns) {
      // A pattern is written in the form of the merchant keys it begins.
      const std::string key = analytics::normalize_merchant(pattern + " ZZQX");
      EXPECT_TRUE(key.starts_with(ascii_upper(pattern))) << pattern << " (key " << key << ")";
      const MerchantMatch match = full_lookup(store, key);
      ASSERT_TRUE(match.profile) << pattern;
      EXPECT_EQ(match.profile->merchant_name, profile.merchant_name) << pattern;
      EXPECT_EQ(match.method, MatchMethod::PrefixPattern) << pattern;
    }
  }
}

TEST(EmbeddedSeed, TheKeyMixIsItsOwnInverse) {
  std::string bytes = "merchant seed bytes";
  mix_with_seed_key(bytes);
  // Without this check a mix that changes nothing would pass the round trip too.
  EXPECT_NE(bytes, "merchant seed bytes");
  mix_with_seed_key(bytes);
  EXPECT_EQ(bytes, "merchant seed bytes");
  // The size is passed because the blob is binary: a string built from the pointer alone would end
  // at the first zero byte.
  const std::string blob(reinterpret_cast<const char*>(kEmbeddedSeedBlob), kEmbeddedSeedBlobSize);
  EXPECT_EQ(blob.find("Netflix"), std::string::npos);
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
