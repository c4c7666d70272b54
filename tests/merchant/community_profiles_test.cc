// The community exchange's work on a store of the test's own records: the
// sync marker, reading pulled profiles, the merge rules, the contributed
// form, and marking only what was sent.
#include "teller/merchant_intel/community_profiles.h"

#include <gtest/gtest.h>

#include "merchant/merchant_fixture.h"
#include "teller/merchant_intel/append.h"

namespace wexo::teller::merchant_intel {
namespace {

using testing::records_of;
using testing::store_of;

// A fixed time handed to the functions under test, so that the stamps they write can be compared
// exactly.
constexpr const char* kNow = "2026-01-02T03:04:05";

// The key is the upper-case form of the name. An unknown key throws and so fails the test, and the
// result refers into the store's index, not to a copy.
const MerchantProfile& profile_at(const SeedStore& store, const std::string& key) {
  return store.indexes.name_index.at(key);
}

// Stamps of this form sort as text in time order, so 2025-03-02T09:00:00 wins over
// 2025-03-01T10:00:00 despite its earlier hour. Blank stamps, numbers and missing members are
// passed over, and an empty result means that there is no marker yet.
TEST(CommunityMarker, GreatestNonBlankStamp) {
  EXPECT_EQ(latest_sync_marker({}), "");
  EXPECT_EQ(latest_sync_marker(records_of({R"({"n":["A"],"u":"2025-03-01T10:00:00"})",
                                           R"({"n":["B"],"u":"2025-03-02T09:00:00"})", R"({"n":["C"],"u":"   "})",
                                           R"({"n":["D"],"u":5})", R"({"n":["E"]})"})),
            "2025-03-02T09:00:00");
  EXPECT_EQ(latest_sync_marker(records_of({R"({"n":["A"],"u":" "})"})), "");
}

// An element without the full set of members is still accepted if it has a usable name. The name
// is trimmed, the display name falls back to it, and the compact member "u" is taken as the time
// of the last update.
TEST(CommunityPulledProfile, TolerantReadingFillsDefaults) {
  const auto p = parse_cloud_profile(json{{"merchant_name", "  Zorblax  "}, {"merchant_type", "fee"},
                                          {"is_essential", "yes"}, {"u", "2025-05-05T05:05:05"}},
                                     kNow);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->merchant_name, "Zorblax");
  EXPECT_EQ(p->display_name, "Zorblax");
  EXPECT_EQ(p->display_category, "Uncategorized");
  EXPECT_FALSE(p->is_essential) << "a member of the wrong type counts as missing";
  EXPECT_EQ(p->source, "community");
  EXPECT_FLOAT_EQ(p->confidence, 0.9f);
  EXPECT_EQ(p->updated_at, "2025-05-05T05:05:05");
  // The element has no products, so a "default" one is made from the merchant's type: "fee" gives
  // the Fee classification, and it is cancellable because the merchant is not essential.
  const ProductInfo& product = p->products.at("default");
  EXPECT_EQ(product.classification, MerchantClassification::Fee);
  EXPECT_TRUE(product.cancellable);

  // An essential merchant turns both product values round, and without a stamp of its own the
  // profile gets the time passed in.
  const auto essential = parse_cloud_profile(json{{"merchant_name", "Power Co"}, {"is_essential", true}}, kNow);
  ASSERT_TRUE(essential);
  EXPECT_FALSE(essential->products.at("default").cancellable);
  EXPECT_EQ(essential->products.at("default").classification, MerchantClassification::NonCancellable);
  EXPECT_EQ(essential->updated_at, kNow);

  // A name with visible characters is the one thing that has no default, so a blank name, a
  // missing name or an element that is not an object gives no profile.
  EXPECT_FALSE(parse_cloud_profile(json{{"merchant_name", "   "}}, kNow));
  EXPECT_FALSE(parse_cloud_profile(json{{"display_name", "No name"}}, kNow));
  EXPECT_FALSE(parse_cloud_profile(json("text"), kNow));
}

TEST(CommunityPulledProfile, StrictReadingKeepsItsSource) {
  MerchantProfile full;
  full.merchant_name = "Zorblax";
  full.source = "agent";
  full.confidence = 0.5f;
  full.updated_at = "2025-01-01T00:00:00";
  full.products.emplace("default", ProductInfo{"other", MerchantClassification::Cancellable, "Shopping", false, true});
  // All full-name members are present and of the right type, with null for the optional values
  // that are not set. That selects the strict reading, which keeps "agent" and 0.5, where the
  // tolerant reading would put "community" and 0.9.
  json record = {{"merchant_name", full.merchant_name}, {"merchant_type", full.merchant_type},
                 {"display_category", full.display_category}, {"functional_group", ""}, {"domain", ""},
                 {"display_name", ""}, {"products", {{"default", {{"product_type", "other"},
                                                                   {"classification", "cancellable"},
                                                                   {"typical_category", "Shopping"},
                                                                   {"is_recurring", false},
                                                                   {"cancellable", true}}}}},
                 {"is_essential", false}, {"source", "agent"}, {"confidence", 0.5}, {"updated_at", full.updated_at},
                 {"aliases", json::array()}, {"abbreviations", json::array()}, {"prefix_patterns", json::array()},
                 {"billing_frequency", nullptr}, {"amount_variability", nullptr}, {"typical_amount_min", nullptr},
                 {"typical_amount_max", nullptr}, {"could_be_transfer", false}, {"could_be_payroll", false},
                 {"processor_masks_merchant", false}, {"has_location_noise", false},
                 {"needs_user_confirmation", false}};
  const auto p = parse_cloud_profile(record, kNow);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->source, "agent");
  EXPECT_FLOAT_EQ(p->confidence, 0.5f);
}

TEST(CommunityMerge, UnknownMerchantBecomesANewProfileUnderItsKey) {
  SeedStore store = store_of(std::vector<std::string>{R"({"n":["KNOWNCO"],"dc":"Shopping","s":"seed"})"});
  // The second element has an empty name and is dropped without disturbing the first. The merge
  // hands new profiles back for the caller to append, while changes to known merchants are made in
  // the store directly.
  const MergeOutcome merged = merge_pulled_profiles(
      store, {json{{"merchant_name", "zorblax"}, {"display_category", "Groceries"}}, json{{"merchant_name", ""}}},
      kNow);
  ASSERT_EQ(merged.new_profiles.size(), 1u);
  EXPECT_EQ(merged.new_profiles.begin()->first, "ZORBLAX");
  EXPECT_EQ(merged.new_profiles.begin()->second.source, "community");
  EXPECT_EQ(merged.enriched, 0u);

  // Appending writes the record and the index entry together, so both are checked.
  append_to_store(store, merged.new_profiles, kNow);
  EXPECT_EQ(store.records.back()["n"], json::array({"ZORBLAX"})) << "the record holds the key, not the pulled name";
  EXPECT_EQ(store.records.back()["s"], "community");
  EXPECT_EQ(store.records.back()["u"], kNow);
  EXPECT_EQ(profile_at(store, "ZORBLAX").display_category, "Groceries");
}

// The pulled category wins only over the sources "agent", "agent_contributed" and "llm". An
// overridden profile becomes "community", so a later pull with yet another category no longer
// changes it.
TEST(CommunityMerge, PulledCategoryOverridesOnlyModelMadeProfiles) {
  struct Case {
    const char* name;
    const char* source;
    const char* pulled_category;
    std::string category_after;
    std::string source_after;
    std::size_t enriched;
  };
  // The last row pulls a different group and type along with the same category and still counts no
  // enrichment: the category alone decides whether this rule applies.
  const Case cases[] = {
      {"agent overridden", "agent", "Groceries", "Groceries", "community", 1},
      {"contributed overridden", "agent_contributed", "Groceries", "Groceries", "community", 1},
      {"llm overridden", "llm", "Groceries", "Groceries", "community", 1},
      {"seed kept", "seed", "Groceries", "Shopping", "seed", 0},
      {"community kept", "community", "Groceries", "Shopping", "community", 0},
      {"same category changes nothing", "agent", "Shopping", "Shopping", "agent", 0},
  };
  for (const Case& c : cases) {
    SeedStore store = store_of(std::vector<std::string>{
        std::string(R"({"n":["ZORBLAX"],"dc":"Shopping","fg":"Retail","mt":"other","s":")") + c.source + R"("})"});
    // The pulled name is "Zorblax" and the stored one "ZORBLAX"; they meet because the merge looks
    // up the key form of the name.
    const MergeOutcome merged = merge_pulled_profiles(
        store,
        {json{{"merchant_name", "Zorblax"}, {"display_category", c.pulled_category}, {"functional_group", "Food"},
              {"merchant_type", "grocery"}}},
        kNow);
    EXPECT_EQ(merged.enriched, c.enriched) << c.name;
    EXPECT_TRUE(merged.new_profiles.empty()) << c.name;
    EXPECT_EQ(profile_at(store, "ZORBLAX").display_category, c.category_after) << c.name;
    EXPECT_EQ(profile_at(store, "ZORBLAX").source, c.source_after) << c.name;
    // The profile in the index and its record are two copies of the same facts, and a merge that
    // updated only one would leave the store contradicting itself.
    EXPECT_EQ(store.records[0]["dc"], c.category_after) << c.name << ": the record follows the profile";
    EXPECT_EQ(store.records[0]["s"], c.source_after) << c.name;
    // Group and type come over together with the category, so they are compared only in the rows
    // where it was overridden.
    if (c.enriched) {
      EXPECT_EQ(store.records[0]["fg"], "Food") << c.name;
      EXPECT_EQ(store.records[0]["mt"], "grocery") << c.name;
    }
  }
}

// The stored source is "seed" in every row, so these rules do not depend on who made the profile.
// A pulled domain with a dot replaces a different one, as "zorblax.io" does "old.com". One without
// a dot, such as "zorblax", only fills an empty domain and never displaces "zorblax.com".
TEST(CommunityMerge, ListsFrequencyAndDomainEnrich) {
  struct Case {
    const char* name;
    std::string stored;  // compact members after "n"
    json pulled;         // strict full-name members are not needed: lists come only through the strict reading
    std::size_t enriched;
    std::string domain_after;
  };
  const Case cases[] = {
      {"dotless domain fills an empty one", R"("d":"")", json{{"domain", "zorblax"}}, 1, "zorblax"},
      {"dotless domain leaves a set one", R"("d":"zorblax.com")", json{{"domain", "zorblax"}}, 0, "zorblax.com"},
      {"dotted domain replaces a different one", R"("d":"old.com")", json{{"domain", "zorblax.io"}}, 1,
       "zorblax.io"},
      {"same domain is no change", R"("d":"zorblax.io")", json{{"domain", "zorblax.io"}}, 0, "zorblax.io"},
  };
  for (const Case& c : cases) {
    SeedStore store = store_of(std::vector<std::string>{R"({"n":["ZORBLAX"],"s":"seed",)" + c.stored + "}"});
    // The row is const, so the name is added to a copy.
    json element = c.pulled;
    element["merchant_name"] = "Zorblax";
    const MergeOutcome merged = merge_pulled_profiles(store, {element}, kNow);
    EXPECT_EQ(merged.enriched, c.enriched) << c.name;
    EXPECT_EQ(profile_at(store, "ZORBLAX").domain, c.domain_after) << c.name;
    EXPECT_EQ(store.records[0]["d"], c.domain_after) << c.name;
  }
}

// A full-name record (the strict reading) with `aliases`.
json full_record_with_aliases(const std::vector<std::string>& aliases) {
  MerchantProfile p;
  p.merchant_name = "Zorblax";
  p.aliases = aliases;
  // The contributed form leaves out empty lists and flags that are false, but the strict reading
  // wants every member. The lines below add them; with one missing, the element would be read
  // tolerantly and its aliases would be lost.
  json record = contributed_profile(p);
  record["products"] = json::object();
  record["confidence"] = 0.9;
  record["updated_at"] = "";
  record["aliases"] = aliases;
  record["abbreviations"] = json::array();
  record["prefix_patterns"] = json::array();
  for (const char* flag : {"could_be_transfer", "could_be_payroll", "processor_masks_merchant", "has_location_noise",
                           "needs_user_confirmation"}) {
    record[flag] = false;
  }
  return record;
}

// Length alone decides: three pulled aliases replace the stored two completely, so "A1" and "A2"
// are gone, while two different aliases against two stored ones change nothing and count no
// enrichment.
TEST(CommunityMerge, LongerAliasListEnrichesAndIsIndexed) {
  for (const auto& [aliases, enriched] : std::vector<std::pair<std::vector<std::string>, std::size_t>>{
           {{"ZBX ONE", "ZBX TWO", "ZBX THREE"}, 1}, {{"ZBX ONE", "ZBX TWO"}, 0}}) {
    SeedStore store = store_of(std::vector<std::string>{R"({"n":["ZORBLAX"],"s":"seed","al":["A1","A2"]})"});
    const json element = full_record_with_aliases(aliases);
    ASSERT_TRUE(parse_cloud_profile(element, kNow)) << element;
    const MergeOutcome merged = merge_pulled_profiles(store, {element}, kNow);
    EXPECT_EQ(merged.enriched, enriched) << aliases.size();
    if (enriched) {
      EXPECT_EQ(store.records[0]["al"], json(aliases));
      // The index leads from an alias to the profile's key. Without a rebuild the new aliases
      // would be in the record, but no lookup would find them.
      EXPECT_EQ(store.indexes.alias_index.at("ZBX THREE"), "ZORBLAX") << "the indexes are rebuilt";
    }
  }
}

// The basic members are written even when they are empty, while lists, the billing frequency and
// flags such as could_be_payroll appear only when set. The whole object is compared, so an extra
// member, for example an empty "aliases", fails the test as well.
TEST(CommunityContribution, ContributedFormHasOnlyWhatIsSet) {
  MerchantProfile p;
  p.merchant_name = "Zorblax";
  p.source = "agent";
  p.prefix_patterns = {"ZBX*"};
  p.billing_frequency = BillingFrequency::Monthly;
  p.could_be_payroll = true;
  const json expected = {{"merchant_name", "Zorblax"}, {"merchant_type", "other"},
                         {"display_category", "Uncategorized"}, {"functional_group", ""},
                         {"domain", ""}, {"display_name", ""}, {"is_essential", false}, {"source", "agent"},
                         {"prefix_patterns", {"ZBX*"}}, {"billing_frequency", "monthly"},
                         {"could_be_payroll", true}};
  EXPECT_EQ(contributed_profile(p), expected);
}

// Covers one round of contributing: collect, push, then mark. The store can change during the
// push, so marking has to compare each profile with the form that was sent and not just with its
// key.
TEST(CommunityContribution, OnlyModelMadeProfilesAreCollectedAndOnlyWhatWasSentIsMarked) {
  SeedStore store = store_of(std::vector<std::string>{
      R"({"n":["ALPHACO"],"s":"agent","dc":"Shopping"})", R"({"n":["BETACO"],"s":"llm","dc":"Dining"})",
      R"({"n":["GAMMACO"],"s":"seed"})", R"({"n":["DELTACO"],"s":"agent_contributed"})",
      R"({"n":["EPSILONCO"],"s":"community"})"});
  // This is a snapshot of the forms as they were sent; later changes to the store do not reach it.
  // "agent_contributed" is left out so that nothing is offered twice, and "community" so that
  // received profiles are not sent back.
  const std::map<std::string, json> sent = collect_contributions(store);
  std::vector<std::string> keys;
  for (const auto& [key, form] : sent) keys.push_back(key);
  // The map keeps its keys sorted, so the order can be relied on here.
  EXPECT_EQ(keys, (std::vector<std::string>{"ALPHACO", "BETACO"}));

  // While the push is on its way, BETACO is classified again and a new
  // profile arrives: neither was sent, so neither is marked.
  store.indexes.name_index.at("BETACO").display_category = "Groceries";
  MerchantProfile fresh;
  fresh.merchant_name = "ZETACO";
  fresh.source = "agent";
  append_to_store(store, {{"ZETACO", fresh}}, kNow);

  // ALPHACO still has the form that was sent and is marked. BETACO was sent with "Dining" but now
  // says "Groceries", and ZETACO has no entry in the snapshot, so the count is 1.
  EXPECT_EQ(mark_contributed(store, sent), 1u);
  EXPECT_EQ(profile_at(store, "ALPHACO").source, "agent_contributed");
  EXPECT_EQ(profile_at(store, "BETACO").source, "llm");
  EXPECT_EQ(profile_at(store, "ZETACO").source, "agent");
  EXPECT_EQ(store.records[0]["s"], "agent_contributed");
  EXPECT_EQ(store.records[1]["s"], "llm");
  // The appended ZETACO record is the last one and keeps "agent", which leaves it open for the
  // next round.
  EXPECT_EQ(store.records.back()["s"], "agent");

  // Marking takes a profile out of the next collection, and a profile left unmarked comes back
  // with its present form, so BETACO's new category is not lost.
  const std::map<std::string, json> next = collect_contributions(store);
  EXPECT_EQ(next.size(), 2u) << "BETACO and ZETACO are offered next time";
  EXPECT_FALSE(next.contains("ALPHACO"));
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
