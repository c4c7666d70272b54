// The community profile exchange's work on the merchant profile store,
// apart from the network: the marker of what this machine already holds,
// reading a pulled profile, merging pulled profiles, and choosing and
// marking the profiles that this machine contributes.
//
// Sources read or written here: "agent" and "llm" (made by the model here,
// not yet contributed), "agent_contributed" (made here and contributed),
// "community" (taken over from the pool). The functions that take a
// SeedStore expect its lock held by the caller (read or write as said) and
// touch nothing else: no file, no memo.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/profile.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {

// The greatest non-blank "u" text among `records`, compared byte-wise; the
// empty text when none has one. Pure.
std::string latest_sync_marker(const std::vector<json>& records);

// A pulled element as a profile: the strict full-name reading when it
// succeeds (taken as read), else the tolerant reading (source "community",
// confidence 0.9 unless given, one "default" product derived from the
// merchant type), which needs a non-blank "merchant_name". `now_stamp`
// stands in for a missing "updated_at" and "u". Pure.
std::optional<MerchantProfile> parse_cloud_profile(const json& element, const std::string& now_stamp);

// The contributed form of `profile`: full field names; lists only when not
// empty, the optional members only when set, the five flags only when true;
// never confidence, updated_at or products. Pure.
json contributed_profile(const MerchantProfile& profile);

struct MergeOutcome {
  std::map<std::string, MerchantProfile> new_profiles;  // by merchant key, for append_profiles
  std::size_t enriched = 0;
};

// Merges the pulled elements into `store` (write lock held): unknown keys
// are collected as new profiles; known profiles are enriched in place (a
// model-made category overridden by a different pulled one, longer lists,
// a missing billing frequency, a better domain), the records of enriched
// keys overlaid and the indexes other than `name_index` rebuilt, and
// `cached_revision` cleared. The caller saves the records when `enriched`
// is not 0 and appends the new profiles.
MergeOutcome merge_pulled_profiles(SeedStore& store, const std::vector<json>& pulled, const std::string& now_stamp);

// The profiles to contribute (read lock held): merchant key -> contributed
// form of every profile of `name_index` whose source is "agent" or "llm".
std::map<std::string, json> collect_contributions(const SeedStore& store);

// After a successful push of `sent` (write lock held): the profiles that are
// still exactly what was sent become "agent_contributed", in `name_index`
// and in the records of their keys; a profile made or changed since keeps
// its source and is offered next time. Clears `cached_revision` and gives
// the number marked; the caller saves the records when it is not 0.
std::size_t mark_contributed(SeedStore& store, const std::map<std::string, json>& sent);

}  // namespace wexo::teller::merchant_intel
