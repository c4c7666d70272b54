/*
 * Merges pulled community profiles into the merchant store and picks out the local ones to send
 * back. A pulled element is parsed, reduced to its merchant key and either collected as new or
 * used to enrich the stored profile of that key. The store holds each profile twice, as an entry
 * of name_index and as compact JSON records, so a change made in the index is afterwards written
 * to the records too. The source text drives the exchange: it decides what the pool may override,
 * what is offered and what counts as already sent.
 */
#include "teller/merchant_intel/community_profiles.h"

#include <set>
#include <utility>

#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "teller/analytics/merchant.h"
#include "teller/merchant_intel/indexes.h"

namespace wexo::teller::merchant_intel {
namespace {

constexpr std::string_view kCommunity = "community";
constexpr std::string_view kContributed = "agent_contributed";

// Exact comparison, so "agent_contributed" does not qualify and a profile already sent is not
// offered again.
bool awaits_contribution(std::string_view source) { return source == "agent" || source == "llm"; }

// Prefix comparison, unlike awaits_contribution: "agent_contributed" also counts, so the pool can
// still correct the category of a profile that was sent from here.
bool made_by_model(std::string_view source) { return source.starts_with("llm") || source.starts_with("agent"); }

// Member `name` when it has the JSON type that `is_type` accepts.
const json* member_of_type(const json& object, const char* name, bool (json::*is_type)() const noexcept) {
  // The returned pointer refers into `object` and is valid only while that member stays in place.
  const auto it = object.find(name);
  return it != object.end() && ((*it).*is_type)() ? &*it : nullptr;
}

// The merchant type outranks both flags. For other types only a cancellable, non-essential
// merchant is Cancellable; one that is both cancellable and essential is NonCancellable.
MerchantClassification classification_of(std::string_view merchant_type, bool cancellable, bool essential) {
  if (merchant_type == "fee") return MerchantClassification::Fee;
  if (merchant_type == "income" || merchant_type == "payroll") return MerchantClassification::Income;
  if (merchant_type == "transfer") return MerchantClassification::Transfer;
  return !cancellable || essential ? MerchantClassification::NonCancellable : MerchantClassification::Cancellable;
}

std::optional<MerchantProfile> tolerant_profile(const json& element, const std::string& now_stamp) {
  if (!element.is_object()) return std::nullopt;
  const std::string name(trim(text_member(element, "merchant_name", "")));
  if (name.empty()) return std::nullopt;
  MerchantProfile p;
  p.merchant_name = name;
  p.merchant_type = text_member(element, "merchant_type", "other");
  p.display_category = text_member(element, "display_category", "Uncategorized");
  p.functional_group = text_member(element, "functional_group", "");
  p.domain = text_member(element, "domain", "");
  p.display_name = text_member(element, "display_name", name);
  p.is_essential = flag_member(element, "is_essential", false);
  ProductInfo product;
  product.product_type = p.merchant_type;
  product.typical_category = p.display_category;
  product.is_recurring = flag_member(element, "is_recurring", false);
  // Without an explicit flag, an essential merchant is taken as not cancellable and any other as
  // cancellable.
  product.cancellable = flag_member(element, "cancellable", !p.is_essential);
  product.classification = classification_of(p.merchant_type, product.cancellable, p.is_essential);
  p.products.emplace(std::string(kDefaultProduct), std::move(product));
  // The stamp falls back from "updated_at" to the compact "u" and then to the caller's time.
  p.updated_at = text_member(element, "updated_at", text_member(element, "u", now_stamp));
  p.source = std::string(kCommunity);
  const json* confidence = member_of_type(element, "confidence", &json::is_number);
  p.confidence = confidence ? confidence->get<float>() : 0.9f;
  return p;  // lists, amounts and flags are not read: they keep their empty defaults
}

// Replaces the whole list instead of uniting the two, judging by length alone: three pulled
// aliases displace two stored ones even if they share none, and on equal length the stored list
// stays.
void take_longer(std::vector<std::string>& stored, const std::vector<std::string>& pulled, bool* changed) {
  if (pulled.size() <= stored.size()) return;
  stored = pulled;
  *changed = true;
}

// Enriches the stored profile `e` from the pulled `p`; true when it changed.
bool enrich(const std::string& key, MerchantProfile& e, const MerchantProfile& p) {
  bool changed = false;
  // Category, group and type move together so that they keep describing the same merchant. Setting
  // the source to "community" ends the model-made status, so a later pull no longer overrides the
  // category and the profile is not offered as a contribution.
  if (made_by_model(e.source) && !p.display_category.empty() && p.display_category != e.display_category) {
    log::info("[MerchantIntel] Server override: " + key + " category " + e.display_category + " \u2192 " +
              p.display_category);
    e.display_category = p.display_category;
    e.functional_group = p.functional_group;
    e.merchant_type = p.merchant_type;
    e.source = std::string(kCommunity);
    changed = true;
  }
  take_longer(e.aliases, p.aliases, &changed);
  take_longer(e.abbreviations, p.abbreviations, &changed);
  take_longer(e.prefix_patterns, p.prefix_patterns, &changed);
  if (!e.billing_frequency && p.billing_frequency) {
    e.billing_frequency = p.billing_frequency;
    changed = true;
  }
  // An empty stored domain accepts whatever non-empty text was pulled; a filled one gives way only
  // to a different text with a dot. Stored "acme" yields to "acme.com", but "acme.com" does not
  // yield to "acme".
  const bool better_domain =
      e.domain.empty() || (p.domain != e.domain && p.domain.find('.') != std::string::npos);
  if (!p.domain.empty() && better_domain) {
    e.domain = p.domain;
    changed = true;
  }
  return changed;
}

// The compact members that an enriched profile writes over its records.
json overlay_of(const MerchantProfile& p) {
  // These five members are written even when empty, whereas an empty list or unset frequency is
  // left out, so that whatever the record holds there survives.
  json overlay = {{"dc", p.display_category}, {"fg", p.functional_group}, {"mt", p.merchant_type},
                  {"s", p.source},            {"d", p.domain}};
  if (!p.aliases.empty()) overlay["al"] = p.aliases;
  if (!p.abbreviations.empty()) overlay["ab"] = p.abbreviations;
  if (!p.prefix_patterns.empty()) overlay["pp"] = p.prefix_patterns;
  if (p.billing_frequency) overlay["bf"] = std::string(to_string(*p.billing_frequency));
  return overlay;
}

// The merchant key of a record's first name, or none when its "n" is not a
// non-empty array starting with a text.
std::optional<std::string> first_name_key(const json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto names = record.find("n");
  if (names == record.end() || !names->is_array() || names->empty() || !names->front().is_string()) {
    return std::nullopt;
  }
  // The result may be an empty key; only a missing or malformed name gives none.
  return analytics::normalize_merchant(names->front().get<std::string>());
}

void overlay_records(SeedStore& store, const std::set<std::string>& enriched_keys) {
  std::map<std::string, json> overlays;
  // The at() call would throw for an unknown key; the keys passed in were all found in name_index
  // during the merge.
  for (const std::string& key : enriched_keys) overlays.emplace(key, overlay_of(store.indexes.name_index.at(key)));
  for (json& record : store.records) {
    const std::optional<std::string> key = first_name_key(record);
    if (!key) continue;
    const auto overlay = overlays.find(*key);
    if (overlay == overlays.end()) continue;
    for (const auto& [member, value] : overlay->second.items()) record[member] = value;
  }
  // Rebuilt from the overlaid records, so the overlay has to come first. Only four indexes are
  // taken over; name_index stays, since enrich has already updated its profiles in place.
  MerchantIndexes rebuilt = rebuild_all_indexes(store.records);
  store.indexes.alias_index = std::move(rebuilt.alias_index);
  store.indexes.abbreviation_index = std::move(rebuilt.abbreviation_index);
  store.indexes.prefix_index = std::move(rebuilt.prefix_index);
  store.indexes.fuzzy_candidates = std::move(rebuilt.fuzzy_candidates);
  store.cached_revision.reset();
}

}  // namespace

std::string latest_sync_marker(const std::vector<json>& records) {
  std::string marker;
  for (const json& record : records) {
    if (!record.is_object()) continue;
    const auto u = record.find("u");
    if (u == record.end() || !u->is_string()) continue;
    const std::string& stamp = u->get_ref<const std::string&>();
    // The order is that of text, not of numbers or times: "9" is greater than "10". The marker is
    // the latest stamp only if the stamps sort as text.
    if (!trim(stamp).empty() && stamp > marker) marker = stamp;
  }
  return marker;
}

std::optional<MerchantProfile> parse_cloud_profile(const json& element, const std::string& now_stamp) {
  // The strict reading goes first because it returns the profile as read, while the tolerant one
  // drops lists and amounts.
  if (Result<MerchantProfile> strict = profile_from_full_record(element)) return std::move(*strict);
  return tolerant_profile(element, now_stamp);
}

// Also serves as the snapshot that mark_contributed compares, so a member added here makes its
// changes during a push block the marking. Changes to members left out, such as confidence, do
// not.
json contributed_profile(const MerchantProfile& p) {
  json out = {{"merchant_name", p.merchant_name}, {"merchant_type", p.merchant_type},
              {"display_category", p.display_category}, {"functional_group", p.functional_group},
              {"domain", p.domain}, {"display_name", p.display_name}, {"is_essential", p.is_essential},
              {"source", p.source}};
  if (!p.aliases.empty()) out["aliases"] = p.aliases;
  if (!p.abbreviations.empty()) out["abbreviations"] = p.abbreviations;
  if (!p.prefix_patterns.empty()) out["prefix_patterns"] = p.prefix_patterns;
  if (p.billing_frequency) out["billing_frequency"] = std::string(to_string(*p.billing_frequency));
  if (p.amount_variability) out["amount_variability"] = *p.amount_variability;
  if (p.typical_amount_min) out["typical_amount_min"] = *p.typical_amount_min;
  if (p.typical_amount_max) out["typical_amount_max"] = *p.typical_amount_max;
  const std::pair<const char*, bool> flags[] = {{"could_be_transfer", p.could_be_transfer},
                                                {"could_be_payroll", p.could_be_payroll},
                                                {"processor_masks_merchant", p.processor_masks_merchant},
                                                {"has_location_noise", p.has_location_noise},
                                                {"needs_user_confirmation", p.needs_user_confirmation}};
  for (const auto& [name, set] : flags) {
    if (set) out[name] = true;
  }
  return out;
}

MergeOutcome merge_pulled_profiles(SeedStore& store, const std::vector<json>& pulled, const std::string& now_stamp) {
  MergeOutcome outcome;
  std::set<std::string> enriched_keys;
  for (const json& element : pulled) {
    std::optional<MerchantProfile> profile = parse_cloud_profile(element, now_stamp);
    if (!profile) continue;
    const std::string key = analytics::normalize_merchant(profile->merchant_name);
    if (key.empty()) continue;
    const auto stored = store.indexes.name_index.find(key);
    if (stored == store.indexes.name_index.end()) {
      // If two pulled elements share an unknown key, the later one replaces the earlier.
      outcome.new_profiles.insert_or_assign(key, std::move(*profile));
      continue;
    }
    if (enrich(key, stored->second, *profile)) {
      // Counts changing elements, not keys: two elements that each enrich the same profile add 2
      // here but one key to the set.
      ++outcome.enriched;
      enriched_keys.insert(key);
    }
  }
  // Done once after the loop, because it walks all records and rebuilds the indexes from them.
  if (outcome.enriched > 0) overlay_records(store, enriched_keys);
  return outcome;
}

std::map<std::string, json> collect_contributions(const SeedStore& store) {
  std::map<std::string, json> contributions;
  for (const auto& [key, profile] : store.indexes.name_index) {
    if (awaits_contribution(profile.source)) contributions.emplace(key, contributed_profile(profile));
  }
  return contributions;
}

std::size_t mark_contributed(SeedStore& store, const std::map<std::string, json>& sent) {
  std::set<std::string> marked;
  for (const auto& [key, form] : sent) {
    const auto stored = store.indexes.name_index.find(key);
    if (stored == store.indexes.name_index.end() || !awaits_contribution(stored->second.source)) continue;
    if (contributed_profile(stored->second) != form) continue;  // changed while the push was on its way
    stored->second.source = std::string(kContributed);
    marked.insert(key);
  }
  if (marked.empty()) return 0;
  for (json& record : store.records) {
    if (!record.is_object()) continue;
    const auto s = record.find("s");
    // Each record's own source is checked as well, so a record of a marked key that came from
    // elsewhere keeps its source.
    if (s == record.end() || !s->is_string() || !awaits_contribution(s->get_ref<const std::string&>())) continue;
    // Appended records are named by their key as given, which the
    // normaliser may not give back unchanged.
    const std::optional<std::string> key = first_name_key(record);
    if (!key) continue;
    // Indexing "n" and taking its front is valid here because first_name_key gave a value only
    // after checking both.
    if (marked.contains(*key) || marked.contains(record["n"].front().get<std::string>())) {
      *s = std::string(kContributed);
    }
  }
  store.cached_revision.reset();
  // The number of profiles marked, which can differ from the number of records rewritten.
  return marked.size();
}

}  // namespace wexo::teller::merchant_intel
