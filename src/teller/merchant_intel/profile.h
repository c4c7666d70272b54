// The merchant profile: what one merchant is, and the two JSON forms in which
// profiles travel.
//
// The compact profile record is a JSON object with short keys ("n", "dc",
// "mt", ...) and the only form in which profiles are stored: the store file
// and the compiled-in seed are JSON arrays of them. The full-name record uses
// the field names below as keys; profiles pulled from the cloud come in it.
//
// Profiles are plain values: whoever needs one gets a whole copy, never a
// reference into the store. Every function here is pure and thread-safe.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::merchant_intel {

enum class BillingFrequency { Daily, Weekly, BiWeekly, Monthly, Quarterly, Annual, Irregular };

enum class MerchantClassification { Cancellable, NonCancellable, Fee, Income, Transfer };

// "daily", "weekly", "bi_weekly", "monthly", "quarterly", "annual", "irregular".
std::string_view to_string(BillingFrequency frequency);
// The frequency whose name equals `name` exactly (case-sensitive), or none.
std::optional<BillingFrequency> billing_frequency_from_string(std::string_view name);

// "cancellable", "non_cancellable", "fee", "income", "transfer".
std::string_view to_string(MerchantClassification classification);
// The classification whose name equals `name` exactly, or none.
std::optional<MerchantClassification> classification_from_string(std::string_view name);

struct ProductInfo {
  std::string product_type;
  MerchantClassification classification = MerchantClassification::Cancellable;
  std::string typical_category;
  bool is_recurring = false;
  bool cancellable = true;

  bool operator==(const ProductInfo&) const = default;
};

struct MerchantProfile {
  std::string merchant_name;
  std::string merchant_type = "other";  // lower case: "subscription", "utility", ...
  std::string display_category = "Uncategorized";
  std::string functional_group;
  std::string domain;
  std::string display_name;
  std::map<std::string, ProductInfo> products;  // read from a compact record: one entry, "default"
  bool is_essential = false;
  std::string source = "seed";  // "seed", "agent", "llm", "agent_contributed", "community"
  float confidence = 0.95f;
  std::string updated_at;  // "%Y-%m-%dT%H:%M:%S" local time when stamped by this program
  std::vector<std::string> aliases;
  std::vector<std::string> abbreviations;
  std::vector<std::string> prefix_patterns;
  std::optional<BillingFrequency> billing_frequency;
  std::optional<std::string> amount_variability;  // "fixed" or "variable"
  std::optional<double> typical_amount_min;
  std::optional<double> typical_amount_max;
  bool could_be_transfer = false;
  bool could_be_payroll = false;
  bool processor_masks_merchant = false;
  bool has_location_noise = false;
  bool needs_user_confirmation = false;

  bool operator==(const MerchantProfile&) const = default;
};

// The key of the one product that compact records describe.
inline constexpr std::string_view kDefaultProduct = "default";

// The profile that the compact record `record` describes, or none unless its
// "n" is an array whose first element is a non-empty string (that string is
// the merchant name). Every other member falls back to its default when it is
// missing or of another JSON type; confidence, the product's type, category
// and classification are derived (0.8 for the sources "llm" and "agent",
// 0.95 otherwise).
std::optional<MerchantProfile> profile_from_compact(const json& record);

// The compact record of `profile` under `name` ("n" = [name]); the profile's
// own merchant_name is not written. Keys come out in byte order (the generic
// json type sorts them), which the store file and the revision token rely on.
json compact_from_profile(std::string_view name, const MerchantProfile& profile);

// The strict reading of a full-name record: an object keyed by the field
// names (products an object of objects keyed by ProductInfo's field names),
// or an array of the 23 field values in declaration order (a product an
// array of its 5 values). Fails with a text naming the first problem: a
// missing required member, a value of the wrong JSON type, an unknown
// enumeration name, an array of the wrong length. Members that are no field
// name are ignored; null counts as absent for the four optional members.
Result<MerchantProfile> profile_from_full_record(const json& value);

}  // namespace wexo::teller::merchant_intel
