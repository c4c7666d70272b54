// The merchant profile's compact record (reading with its defaults and
// derived fields, writing in canonical form) and the strict full-name
// reading.
#include "teller/merchant_intel/profile.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo::teller::merchant_intel {
namespace {

MerchantProfile read(const char* text) {
  std::optional<MerchantProfile> p = profile_from_compact(json::parse(text));
  EXPECT_TRUE(p.has_value()) << text;
  // The empty profile lets the test go on after the failure reported above, where dereferencing an
  // empty optional would be undefined.
  return p.value_or(MerchantProfile{});
}

// The reference points into `p`, so the profile must outlive its use. A profile without the
// default product makes at() throw, which fails the test.
const ProductInfo& default_product(const MerchantProfile& p) { return p.products.at(std::string(kDefaultProduct)); }

TEST(CompactRecord, ANameAloneReadsWithEveryDefault) {
  const MerchantProfile p = read(R"({"n": ["Acme"]})");
  EXPECT_EQ(p.merchant_name, "Acme");
  EXPECT_EQ(p.merchant_type, "other");
  EXPECT_EQ(p.display_category, "Uncategorized");
  EXPECT_EQ(p.source, "seed");
  EXPECT_FLOAT_EQ(p.confidence, 0.95f);
  EXPECT_TRUE(p.functional_group.empty() && p.domain.empty() && p.display_name.empty() && p.updated_at.empty());
  EXPECT_TRUE(p.aliases.empty() && p.abbreviations.empty() && p.prefix_patterns.empty());
  EXPECT_FALSE(p.billing_frequency || p.amount_variability || p.typical_amount_min || p.typical_amount_max);
  EXPECT_FALSE(p.is_essential || p.could_be_transfer || p.could_be_payroll || p.processor_masks_merchant ||
               p.has_location_noise || p.needs_user_confirmation);
  // A compact record has no product list. Its one product is built from the record's own fields:
  // the type "other" and the category "Uncategorized" are the profile's defaults repeated.
  ASSERT_EQ(p.products.size(), 1u);
  EXPECT_EQ(default_product(p), (ProductInfo{.product_type = "other",
                                             .classification = MerchantClassification::Cancellable,
                                             .typical_category = "Uncategorized",
                                             .is_recurring = false,
                                             .cancellable = true}));
}

TEST(CompactRecord, ClassificationFollowsEssentialTypeAndCancellable) {
  struct Case {
    const char* name;
    const char* record;
    bool cancellable;
    MerchantClassification classification;
  };
  // The essential flag is looked at first: with "e" true, even the type "income" gives
  // NonCancellable. A missing "c" reads as the opposite of "e", but a given "c" wins, so the
  // record with both true is cancellable and still classified NonCancellable. Types are compared
  // by case: "Fee" is not the fee type and ends as Cancellable.
  const Case cases[] = {
      {"essential", R"({"n": ["A"], "e": true})", false, MerchantClassification::NonCancellable},
      {"essential wins over income", R"({"n": ["A"], "e": true, "mt": "income"})", false,
       MerchantClassification::NonCancellable},
      {"fee type", R"({"n": ["A"], "mt": "fee", "c": true})", true, MerchantClassification::Fee},
      {"transfer type", R"({"n": ["A"], "mt": "transfer"})", true, MerchantClassification::Transfer},
      {"income type", R"({"n": ["A"], "mt": "income"})", true, MerchantClassification::Income},
      {"not cancellable", R"({"n": ["A"], "c": false})", false, MerchantClassification::NonCancellable},
      {"essential but cancellable", R"({"n": ["A"], "e": true, "c": true})", true,
       MerchantClassification::NonCancellable},
      {"type compared exactly", R"({"n": ["A"], "mt": "Fee"})", true, MerchantClassification::Cancellable},
  };
  for (const Case& c : cases) {
    const MerchantProfile p = read(c.record);
    EXPECT_EQ(default_product(p).cancellable, c.cancellable) << c.name;
    EXPECT_EQ(default_product(p).classification, c.classification) << c.name;
  }
}

TEST(CompactRecord, RecordsWithoutAUsableFirstNameYieldNoProfile) {
  // Only the first name counts. [5, "Acme"] yields nothing although a usable name follows, and a
  // bare string in place of the list is not accepted either.
  for (const char* text : {R"({"n": []})", R"({"n": [""]})", R"({"n": [5, "Acme"]})", R"({"n": "Acme"})",
                           R"({"dc": "Shopping"})", R"(["Acme"])", R"("Acme")", "null"}) {
    EXPECT_FALSE(profile_from_compact(json::parse(text)).has_value()) << text;
  }
}

TEST(CompactRecord, MembersOfTheWrongTypeFallBack) {
  // A member of the wrong type reads as if it were absent and does not spoil the record. Lists are
  // filtered entry by entry, so "X" and "Y" survive the number and the null between them. The
  // strict reading tested further down rejects such input instead.
  const MerchantProfile p = read(R"({"n": ["A", 7], "bf": "Monthly", "amin": "5", "amax": 12, "dc": 3,
                                     "al": ["X", 1, "Y", null], "e": "yes", "s": "LLM", "cbt": 1})");
  EXPECT_FALSE(p.billing_frequency) << "frequency names are case-sensitive";
  EXPECT_FALSE(p.typical_amount_min) << "an amount given as a string";
  ASSERT_TRUE(p.typical_amount_max);
  // The integer 12 is accepted as an amount; only the type "number" matters, not how it is
  // written.
  EXPECT_DOUBLE_EQ(*p.typical_amount_max, 12.0);
  EXPECT_EQ(p.display_category, "Uncategorized");
  EXPECT_EQ(p.aliases, (std::vector<std::string>{"X", "Y"}));
  EXPECT_FALSE(p.is_essential);
  EXPECT_FLOAT_EQ(p.confidence, 0.95f) << "only the exact lower-case sources lower the confidence";
  EXPECT_FALSE(p.could_be_transfer);
  EXPECT_EQ(read(R"({"n": ["A"], "bf": "weekly"})").billing_frequency, BillingFrequency::Weekly);
  EXPECT_EQ(read(R"({"n": ["A"], "bf": "fortnightly"})").billing_frequency, std::nullopt);
}

TEST(CompactRecord, MachineSourcesLowerTheConfidence) {
  EXPECT_FLOAT_EQ(read(R"({"n": ["A"], "s": "llm"})").confidence, 0.8f);
  EXPECT_FLOAT_EQ(read(R"({"n": ["A"], "s": "agent"})").confidence, 0.8f);
  // The lower value belongs to "llm" and "agent" alone. A profile whose source changes from
  // "agent" to "agent_contributed" therefore reads back with 0.95 instead of 0.8.
  EXPECT_FLOAT_EQ(read(R"({"n": ["A"], "s": "agent_contributed"})").confidence, 0.95f);
  EXPECT_FLOAT_EQ(read(R"({"n": ["A"], "s": "community"})").confidence, 0.95f);
}

MerchantProfile full_profile() {
  MerchantProfile p;
  // This name must not appear in a written record, because the writer takes the name as a separate
  // argument.
  p.merchant_name = "Ignored";
  p.merchant_type = "subscription";
  p.display_category = "Entertainment";
  p.functional_group = "Video Streaming";
  p.domain = "example.com";
  p.display_name = "Example";
  // These values agree with what the reader derives from the other fields. Should the type, the
  // category or the classification differ here, the round trip below would no longer compare
  // equal, since a record has no keys of its own for them.
  p.products["default"] = ProductInfo{.product_type = "subscription",
                                      .classification = MerchantClassification::Cancellable,
                                      .typical_category = "Entertainment",
                                      .is_recurring = true,
                                      .cancellable = true};
  p.source = "agent";
  // This has to fit the source "agent": the record does not store a confidence, and the reader
  // works it out again.
  p.confidence = 0.8f;
  p.updated_at = "2025-03-01T14:05:09";
  p.aliases = {"EXAMPLE TV"};
  p.abbreviations = {"EXTV"};
  p.prefix_patterns = {"EXAMPLE"};
  p.billing_frequency = BillingFrequency::BiWeekly;
  p.amount_variability = "fixed";
  p.typical_amount_min = 6.99;
  p.typical_amount_max = 22.5;
  p.could_be_transfer = true;
  p.could_be_payroll = true;
  p.processor_masks_merchant = true;
  p.has_location_noise = true;
  p.needs_user_confirmation = true;
  return p;
}

TEST(CompactRecord, WritesCanonicalCompactJson) {
  const json record = compact_from_profile("EXAMPLE", full_profile());
  // The comparison is on the text, so it also fixes the alphabetical order of the keys and the
  // absence of blanks. The flags that are set appear as true, and "n" holds just the name passed
  // in.
  EXPECT_EQ(record.dump(),
            R"({"ab":["EXTV"],"al":["EXAMPLE TV"],"amax":22.5,"amin":6.99,"av":"fixed","bf":"bi_weekly","c":true,)"
            R"("cbp":true,"cbt":true,"d":"example.com","dc":"Entertainment","dn":"Example","e":false,)"
            R"("fg":"Video Streaming","hln":true,"mt":"subscription","n":["EXAMPLE"],"nuc":true,"pmm":true,"pp":["EXAMPLE"],)"
            R"("r":true,)"
            R"("s":"agent","u":"2025-03-01T14:05:09"})");
}

TEST(CompactRecord, OptionalKeysAreLeftOutAndAProfileWithoutDefaultProductIsCancellable) {
  MerchantProfile p;
  // This product is recurring and not cancellable, yet the record says "r" false and "c" true:
  // without a product named "default" the writer uses fixed values and does not turn to another
  // one.
  p.products["premium"] = ProductInfo{.product_type = "x", .typical_category = "y", .is_recurring = true,
                                      .cancellable = false};
  // JSON has no infinity, so the amount is written as null. The key itself stays because the
  // optional has a value.
  p.typical_amount_min = std::numeric_limits<double>::infinity();
  const json record = compact_from_profile("ACME", p);
  // Empty lists, unset optionals and the five flags "cbt", "cbp", "pmm", "hln" and "nuc" are left
  // out when false or empty. Empty texts and the false "e" and "r" are still written.
  EXPECT_EQ(record.dump(),
            R"({"amin":null,"c":true,"d":"","dc":"Uncategorized","dn":"","e":false,"fg":"","mt":"other",)"
            R"("n":["ACME"],"r":false,"s":"seed","u":""})");
}

TEST(CompactRecord, ReadingBackRestoresTheStoredFieldsAndDerivesTheRest) {
  MerchantProfile original = full_profile();
  // An additional product that the compact form cannot carry; it must be gone after reading back.
  original.products["extra"] = ProductInfo{};
  const MerchantProfile back = read(compact_from_profile("EXAMPLE", original).dump().c_str());

  MerchantProfile expected = full_profile();
  // The name comes back as the argument given to the writer, not as the member of the original
  // profile.
  expected.merchant_name = "EXAMPLE";
  expected.confidence = 0.8f;  // derived from the source "agent"
  EXPECT_EQ(back, expected);
  EXPECT_EQ(back.products.size(), 1u) << "products other than the default one are not stored";
}

TEST(FullRecord, ReadsTheObjectForm) {
  // In the full form the stated values are taken over, not derived: confidence stays 0.5, and the
  // product stays non_cancellable though is_essential is false. A key that is not known is
  // ignored, and the integer 10 reads as an amount.
  const json value = {
      {"merchant_name", "Acme"}, {"merchant_type", "retail"}, {"display_category", "Shopping"},
      {"products", {{"default", {{"product_type", "retail"}, {"classification", "non_cancellable"},
                                 {"typical_category", "Shopping"}, {"is_recurring", false}, {"cancellable", false}}}}},
      {"is_essential", false}, {"source", "community"}, {"confidence", 0.5}, {"updated_at", "2025-01-01T00:00:00"},
      {"billing_frequency", nullptr}, {"typical_amount_max", 10}, {"unknown", 1}};
  Result<MerchantProfile> p = profile_from_full_record(value);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->merchant_name, "Acme");
  EXPECT_FLOAT_EQ(p->confidence, 0.5f);
  EXPECT_TRUE(p->aliases.empty()) << "a missing list reads as empty";
  EXPECT_FALSE(p->billing_frequency) << "null counts as absent";
  EXPECT_EQ(p->typical_amount_max, 10.0);
  EXPECT_EQ(p->products.at("default").classification, MerchantClassification::NonCancellable);
  EXPECT_EQ(p->source, "community");
}

TEST(FullRecord, ReadsTheArrayForm) {
  // The array gives all 23 values by position, so absent ones need a placeholder such as null, ""
  // or []. 4.5 stands 18th and is the maximum amount, after two nulls; the true in 22nd place is
  // has_location_noise. A product may be an array as well, with five values.
  const json value = json::parse(R"(["Acme", "retail", "Shopping", "", "acme.com", "Acme",
      {"default": ["retail", "cancellable", "Shopping", true, true]}, false, "seed", 0.9, "",
      ["ACME CO"], [], [], "monthly", null, null, 4.5, false, false, false, true, false])");
  Result<MerchantProfile> p = profile_from_full_record(value);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->domain, "acme.com");
  EXPECT_EQ(p->aliases, std::vector<std::string>{"ACME CO"});
  EXPECT_EQ(p->billing_frequency, BillingFrequency::Monthly);
  EXPECT_EQ(p->typical_amount_max, 4.5);
  EXPECT_TRUE(p->has_location_noise);
  EXPECT_TRUE(p->products.at("default").is_recurring);
}

TEST(FullRecord, RejectsWhatTheStrictReadingForbids) {
  const json valid = {
      {"merchant_name", "Acme"}, {"merchant_type", "retail"}, {"display_category", "Shopping"},
      {"products", json::object()}, {"is_essential", false}, {"source", "seed"}, {"confidence", 0.9},
      {"updated_at", ""}};
  // The base record has to pass first. Each row made from it then differs in one point, so its
  // error can come from that point alone.
  ASSERT_TRUE(profile_from_full_record(valid).ok());
  struct Case {
    const char* name;
    json value;
    const char* error;
  };
  // Works on a copy, so the changes of one row do not reach the next. Assigning by key replaces a
  // member or adds one the base record lacks, such as "domain".
  const auto with = [&valid](const char* key, json v) {
    json out = valid;
    out[key] = std::move(v);
    return out;
  };
  json no_confidence = valid;
  no_confidence.erase("confidence");
  // Null is accepted for billing_frequency, where it means absent, but not for domain, even though
  // that field may be left out. Errors inside a product carry its name in front. An array of the
  // wrong length is refused as a whole, with the number of values found and expected.
  const Case cases[] = {
      {"missing confidence", no_confidence, "missing field `confidence`"},
      {"wrong type", with("is_essential", "no"), "invalid type for `is_essential`: expected a boolean"},
      {"null text with a default", with("domain", nullptr), "invalid type for `domain`: expected a string"},
      {"unknown frequency", with("billing_frequency", "Monthly"), "unknown variant `Monthly` for `billing_frequency`"},
      {"alias not a string", with("aliases", json::array({"A", 1})),
       "invalid type for `aliases`: expected an array of strings"},
      {"product missing a field", with("products", {{"default", {{"product_type", "x"}}}}),
       "product `default`: missing field `classification`"},
      {"product classification", with("products", json::parse(R"({"default": ["x", "Fee", "y", true, true]})")),
       "product `default`: unknown variant `Fee` for `classification`"},
      {"short array", json::array({"Acme"}), "invalid length 1, expected 23 values for a merchant profile"},
      {"not a record", json("Acme"), "invalid type: expected a merchant profile as an object or an array"},
  };
  for (const Case& c : cases) {
    Result<MerchantProfile> p = profile_from_full_record(c.value);
    // Stops at the first row that is accepted by mistake, because there would be no error text to
    // compare.
    ASSERT_FALSE(p.ok()) << c.name;
    EXPECT_EQ(p.error(), c.error) << c.name;
  }
}

TEST(Enumerations, ConvertToAndFromTheirNames) {
  for (const char* name : {"daily", "weekly", "bi_weekly", "monthly", "quarterly", "annual", "irregular"}) {
    const auto value = billing_frequency_from_string(name);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(to_string(*value), name);
  }
  for (const char* name : {"cancellable", "non_cancellable", "fee", "income", "transfer"}) {
    const auto value = classification_from_string(name);
    ASSERT_TRUE(value) << name;
    EXPECT_EQ(to_string(*value), name);
  }
  // Names are matched by case, so a capitalised one gives no value. The compact reader turns that
  // into an absent frequency, the strict one into an "unknown variant" error.
  EXPECT_FALSE(billing_frequency_from_string("Daily"));
  EXPECT_FALSE(classification_from_string("Income"));
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
