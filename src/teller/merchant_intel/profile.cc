/*
 * Converts merchant profiles between their struct and two JSON forms. The compact form, with short
 * member names, is read leniently: apart from a usable name, whatever is missing or mistyped falls
 * back to a default. The full-name form is read strictly, and the first problem rejects the whole
 * profile with a message. Both readers share the frequency name table, and the compact writer uses
 * it too. A compact record carries one default product, whose classification is derived on
 * reading, while a full record lists its products by name.
 */
#include "teller/merchant_intel/profile.h"

#include <array>
#include <cmath>
#include <utility>

#include "teller/merchant_intel/enum_names.h"

namespace wexo::teller::merchant_intel {
namespace {

// These names are stored data: the compact writer puts them under "bf" and both readers look them
// up. After a rename, old compact records would lose their frequency and old full records would be
// rejected.
constexpr EnumNames<BillingFrequency, 7> kFrequencyNames{{
    {BillingFrequency::Daily, "daily"},
    {BillingFrequency::Weekly, "weekly"},
    {BillingFrequency::BiWeekly, "bi_weekly"},
    {BillingFrequency::Monthly, "monthly"},
    {BillingFrequency::Quarterly, "quarterly"},
    {BillingFrequency::Annual, "annual"},
    {BillingFrequency::Irregular, "irregular"},
}};

// Only full records hold these names; compact records leave the classification out, and
// derive_classification works it out again.
constexpr EnumNames<MerchantClassification, 5> kClassificationNames{{
    {MerchantClassification::Cancellable, "cancellable"},
    {MerchantClassification::NonCancellable, "non_cancellable"},
    {MerchantClassification::Fee, "fee"},
    {MerchantClassification::Income, "income"},
    {MerchantClassification::Transfer, "transfer"},
}};

// ---- compact reading: a member of another JSON type counts as missing ----

std::optional<bool> flag(const json& record, const char* key) {
  // Nothing is converted, so 1 or "true" counts as missing. Returning an optional keeps a missing
  // flag apart from a stored false, which matters for "c", whose default depends on another flag.
  const auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::vector<std::string> texts(const json& record, const char* key) {
  std::vector<std::string> out;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_array()) return out;
  for (const json& element : *it) {
    // A bad element is dropped and the rest kept: ["a", 3, "b"] gives "a" and "b".
    // StrictReader::text_list rejects the same list.
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

// The order of the tests decides. An essential merchant of type "fee" is NonCancellable, not Fee,
// and the cancellable flag counts only when neither the essential flag nor the type has settled
// the matter.
MerchantClassification derive_classification(const MerchantProfile& p, bool cancellable) {
  if (p.is_essential) return MerchantClassification::NonCancellable;
  if (p.merchant_type == "transfer") return MerchantClassification::Transfer;
  if (p.merchant_type == "income") return MerchantClassification::Income;
  if (p.merchant_type == "fee") return MerchantClassification::Fee;
  return cancellable ? MerchantClassification::Cancellable : MerchantClassification::NonCancellable;
}

// ---- strict full-name reading ----

// The 23 field names in declaration order (the array form's positions).
constexpr std::array<std::string_view, 23> kProfileFields = {
    "merchant_name", "merchant_type", "display_category", "functional_group", "domain", "display_name",
    "products", "is_essential", "source", "confidence", "updated_at", "aliases", "abbreviations",
    "prefix_patterns", "billing_frequency", "amount_variability", "typical_amount_min", "typical_amount_max",
    "could_be_transfer", "could_be_payroll", "processor_masks_merchant", "has_location_noise",
    "needs_user_confirmation"};

// product_from_full addresses these by number, and they are also the positions of the array form,
// so a change of order must be made in both places and alters which arrays are understood.
constexpr std::array<std::string_view, 5> kProductFields = {"product_type", "classification", "typical_category",
                                                             "is_recurring", "cancellable"};

// Reads the members of one record, given as an object or as an array of its
// values in field order. The first failure is kept; later reads then do
// nothing, so that a reading is a straight sequence of field reads.
template <std::size_t N>
class StrictReader {
 public:
  // The reader keeps references to the value and the field table, so both must outlive it. Members
  // of an object that the table does not name are never looked at and cause no failure.
  StrictReader(const json& value, const std::array<std::string_view, N>& fields, std::string_view what)
      : value_(value), fields_(fields) {
    // The exact length is what keeps member's indexing within the array. A product given as four
    // values fails with "invalid length 4, expected 5 values for a product", and from then on
    // member returns null before it indexes anything.
    if (value.is_array() && value.size() != N) {
      fail_with("invalid length " + std::to_string(value.size()) + ", expected " + std::to_string(N) + " values for " +
                std::string(what));
    } else if (!value.is_object() && !value.is_array()) {
      fail_with("invalid type: expected " + std::string(what) + " as an object or an array");
    }
  }

  const std::optional<std::string>& error() const { return error_; }
  void fail_with(std::string message) {
    if (!error_) error_ = std::move(message);
  }

  // The member of field `index`, or null when an object lacks it. A
  // required member that is missing fails the reading.
  const json* member(std::size_t index, bool required) {
    if (error_) return nullptr;
    // In the array form every position is filled, so nothing can be missing and `required` has no
    // effect. A null there is handed on as a value, which only optional_member takes as absent.
    if (value_.is_array()) return &value_[index];
    const auto it = value_.find(std::string(fields_[index]));
    if (it != value_.end()) return &*it;
    if (required) fail_with("missing field `" + std::string(fields_[index]) + "`");
    return nullptr;
  }

  // When an optional member is absent, the target is left alone and the struct's own default
  // stands. A null is not absence here: a null "functional_group" fails as not being a string.
  void text(std::size_t index, bool required, std::string* out) {
    if (const json* m = member(index, required)) {
      if (m->is_string()) *out = m->get<std::string>();
      else wrong_type(index, "a string");
    }
  }

  void boolean(std::size_t index, bool required, bool* out) {
    if (const json* m = member(index, required)) {
      if (m->is_boolean()) *out = m->get<bool>();
      else wrong_type(index, "a boolean");
    }
  }

  // Absent leaves the list empty, but null or a single element of another type fails the reading.
  // Elements added before the bad one do no harm, since the caller discards the whole result on an
  // error.
  void text_list(std::size_t index, std::vector<std::string>* out) {
    const json* m = member(index, false);
    if (!m) return;
    if (!m->is_array()) return wrong_type(index, "an array of strings");
    for (const json& element : *m) {
      if (!element.is_string()) return wrong_type(index, "an array of strings");
      out->push_back(element.get<std::string>());
    }
  }

  // An optional member: absent or null gives none.
  const json* optional_member(std::size_t index) {
    const json* m = member(index, false);
    return m && !m->is_null() ? m : nullptr;
  }

  // An enumeration member given by its name.
  template <class Enum, std::size_t M>
  void enumeration(const json* m, std::size_t index, const EnumNames<Enum, M>& table, Enum* out) {
    // Null means an absent optional member or a failure that member has already recorded, so there
    // is nothing to add. The index serves only to name the field in messages.
    if (!m) return;
    if (!m->is_string()) return wrong_type(index, "a string");
    const auto value = value_of(table, m->get_ref<const std::string&>());
    if (!value) {
      return fail_with("unknown variant `" + m->get<std::string>() + "` for `" + std::string(fields_[index]) + "`");
    }
    *out = *value;
  }

  void wrong_type(std::size_t index, const char* expected) {
    fail_with("invalid type for `" + std::string(fields_[index]) + "`: expected " + expected);
  }

 private:
  const json& value_;
  const std::array<std::string_view, N>& fields_;
  std::optional<std::string> error_;
};

// All five fields are required. The reads need no checks between them, because after a failure the
// later ones do nothing; the single check at the end decides whether the partly filled product is
// dropped.
Result<ProductInfo> product_from_full(const json& value) {
  StrictReader<5> r(value, kProductFields, "a product");
  ProductInfo p;
  r.text(0, true, &p.product_type);
  r.enumeration(r.member(1, true), 1, kClassificationNames, &p.classification);
  r.text(2, true, &p.typical_category);
  r.boolean(3, true, &p.is_recurring);
  r.boolean(4, true, &p.cancellable);
  if (r.error()) return fail(*r.error());
  return p;
}

}  // namespace

std::string_view to_string(BillingFrequency frequency) { return name_of(kFrequencyNames, frequency); }

std::optional<BillingFrequency> billing_frequency_from_string(std::string_view name) {
  return value_of(kFrequencyNames, name);
}

std::string_view to_string(MerchantClassification classification) {
  return name_of(kClassificationNames, classification);
}

std::optional<MerchantClassification> classification_from_string(std::string_view name) {
  return value_of(kClassificationNames, name);
}

// Only the name can make this return none: "n" must be a non-empty array that starts with a
// non-empty string. Further names in the array are not read.
std::optional<MerchantProfile> profile_from_compact(const json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto names = record.find("n");
  if (names == record.end() || !names->is_array() || names->empty()) return std::nullopt;
  const json& first = names->front();
  if (!first.is_string() || first.get_ref<const std::string&>().empty()) return std::nullopt;

  MerchantProfile p;
  p.merchant_name = first.get<std::string>();
  p.functional_group = text_member(record, "fg");
  p.display_category = text_member(record, "dc", "Uncategorized");
  p.merchant_type = text_member(record, "mt", "other");
  p.domain = text_member(record, "d");
  p.display_name = text_member(record, "dn");
  p.source = text_member(record, "s", "seed");
  p.updated_at = text_member(record, "u");

  p.is_essential = flag(record, "e").value_or(false);
  const bool recurring = flag(record, "r").value_or(false);
  // Without a stored "c", a merchant is cancellable exactly when it is not essential: {"e": true}
  // gives false, and a record with neither flag gives true.
  const bool cancellable = flag(record, "c").value_or(!p.is_essential);

  p.aliases = texts(record, "al");
  p.abbreviations = texts(record, "ab");
  p.prefix_patterns = texts(record, "pp");

  if (const auto bf = record.find("bf"); bf != record.end() && bf->is_string()) {
    // An unknown frequency name leaves the field without a value instead of rejecting the record.
    p.billing_frequency = billing_frequency_from_string(bf->get_ref<const std::string&>());
  }
  if (const auto av = record.find("av"); av != record.end() && av->is_string()) p.amount_variability = av->get<std::string>();
  p.typical_amount_min = find_number(record, "amin");
  p.typical_amount_max = find_number(record, "amax");

  p.could_be_transfer = flag(record, "cbt").value_or(false);
  p.could_be_payroll = flag(record, "cbp").value_or(false);
  p.processor_masks_merchant = flag(record, "pmm").value_or(false);
  p.has_location_noise = flag(record, "hln").value_or(false);
  p.needs_user_confirmation = flag(record, "nuc").value_or(false);

  // Machine-classified profiles are trusted less than curated ones.
  p.confidence = (p.source == "llm" || p.source == "agent") ? 0.8f : 0.95f;

  // Built last because it copies the type and category and classifies by the essential flag, which
  // must be final by then. A record with only a name and "mt": "fee" gets a product of type "fee",
  // classified Fee, not recurring and cancellable.
  p.products.emplace(std::string(kDefaultProduct), ProductInfo{
                                                       .product_type = p.merchant_type,
                                                       .classification = derive_classification(p, cancellable),
                                                       .typical_category = p.display_category,
                                                       .is_recurring = recurring,
                                                       .cancellable = cancellable,
                                                   });
  return p;
}

// The record is named by the `name` argument; p.merchant_name is not written. Confidence is not
// written either, since profile_from_compact sets it from the source, and of the products only the
// default one contributes, through "r" and "c".
json compact_from_profile(std::string_view name, const MerchantProfile& p) {
  json record = json::object();
  record["n"] = json::array({std::string(name)});
  record["fg"] = p.functional_group;
  record["dc"] = p.display_category;
  record["mt"] = p.merchant_type;
  record["d"] = p.domain;
  record["dn"] = p.display_name;
  record["e"] = p.is_essential;
  record["s"] = p.source;
  record["u"] = p.updated_at;

  const auto product = p.products.find(std::string(kDefaultProduct));
  // Both flags are written even when false, so the reader's defaults never apply to a record made
  // here. A profile without the default product is written as not recurring and cancellable.
  record["r"] = product != p.products.end() && product->second.is_recurring;
  record["c"] = product == p.products.end() || product->second.cancellable;

  // Members are left out from here on when they hold nothing; an omitted list reads back as empty.
  if (!p.aliases.empty()) record["al"] = p.aliases;
  if (!p.abbreviations.empty()) record["ab"] = p.abbreviations;
  if (!p.prefix_patterns.empty()) record["pp"] = p.prefix_patterns;
  if (p.billing_frequency) record["bf"] = std::string(to_string(*p.billing_frequency));
  if (p.amount_variability) record["av"] = *p.amount_variability;
  // JSON has no notation for infinity or NaN, so such a bound becomes null, while 12.5 stays 12.5.
  const auto amount = [](double value) { return std::isfinite(value) ? json(value) : json(nullptr); };
  if (p.typical_amount_min) record["amin"] = amount(*p.typical_amount_min);
  if (p.typical_amount_max) record["amax"] = amount(*p.typical_amount_max);

  // Written only when true, because a missing flag reads back as false.
  if (p.could_be_transfer) record["cbt"] = true;
  if (p.could_be_payroll) record["cbp"] = true;
  if (p.processor_masks_merchant) record["pmm"] = true;
  if (p.has_location_noise) record["hln"] = true;
  if (p.needs_user_confirmation) record["nuc"] = true;
  return record;
}

// The numbers are positions in kProfileFields and must stay in step with it. As an object, a
// record may omit the fields read as not required; as an array it must supply all 23 values, with
// null accepted only for the frequency, the variability and the two amounts.
Result<MerchantProfile> profile_from_full_record(const json& value) {
  StrictReader<23> r(value, kProfileFields, "a merchant profile");
  MerchantProfile p;
  r.text(0, true, &p.merchant_name);
  r.text(1, true, &p.merchant_type);
  r.text(2, true, &p.display_category);
  r.text(3, false, &p.functional_group);
  r.text(4, false, &p.domain);
  r.text(5, false, &p.display_name);
  if (const json* products = r.member(6, true)) {
    // An empty object is accepted and gives a profile without products; no default product is
    // added, unlike in the compact form.
    if (!products->is_object()) {
      r.wrong_type(6, "an object of products");
    } else {
      for (const auto& [name, info] : products->items()) {
        Result<ProductInfo> product = product_from_full(info);
        if (!product) {
          // The product's name goes in front of its own error, as in "product `basic`: missing
          // field `cancellable`". Stopping here loses nothing, since only the first failure is
          // reported.
          r.fail_with("product `" + name + "`: " + product.error());
          break;
        }
        p.products.emplace(name, std::move(*product));
      }
    }
  }
  r.boolean(7, true, &p.is_essential);
  r.text(8, true, &p.source);
  if (const json* confidence = r.member(9, true)) {
    // Integers count as numbers too, so a confidence of 1 is accepted.
    if (confidence->is_number()) p.confidence = confidence->get<float>();
    else r.wrong_type(9, "a number");
  }
  r.text(10, true, &p.updated_at);
  r.text_list(11, &p.aliases);
  r.text_list(12, &p.abbreviations);
  r.text_list(13, &p.prefix_patterns);
  if (const json* bf = r.optional_member(14)) {
    BillingFrequency frequency{};
    r.enumeration(bf, 14, kFrequencyNames, &frequency);
    // After an unknown name `frequency` still holds its initial value, which must not pass for one
    // that was read.
    if (!r.error()) p.billing_frequency = frequency;
  }
  if (const json* av = r.optional_member(15)) {
    if (av->is_string()) p.amount_variability = av->get<std::string>();
    else r.wrong_type(15, "a string");
  }
  // Absent and null both mean no bound, so the null that compact_from_profile writes for a
  // non-finite amount would be accepted here as well.
  const auto amount = [&r](std::size_t index, std::optional<double>* out) {
    if (const json* m = r.optional_member(index)) {
      if (m->is_number()) *out = m->get<double>();
      else r.wrong_type(index, "a number");
    }
  };
  amount(16, &p.typical_amount_min);
  amount(17, &p.typical_amount_max);
  // These flags may be absent, but a null or a number in their place fails the reading, where the
  // compact reader would take it as false.
  r.boolean(18, false, &p.could_be_transfer);
  r.boolean(19, false, &p.could_be_payroll);
  r.boolean(20, false, &p.processor_masks_merchant);
  r.boolean(21, false, &p.has_location_noise);
  r.boolean(22, false, &p.needs_user_confirmation);
  // Every failure above ends up here, those of nested products included, so a partly read profile
  // never reaches the caller.
  if (r.error()) return fail(*r.error());
  return p;
}

}  // namespace wexo::teller::merchant_intel
