// The five lookup indexes over the store's compact profile records.
//
// Every index is keyed by merchant keys, the output of normalize_merchant:
// a record's primary key is the first non-empty key among its names ("n",
// in order), and a record without one is in no index. Aliases,
// abbreviations and prefix patterns are keyed by their ASCII upper-cased,
// Unicode-trimmed text and point to the primary key; the fuzzy candidates
// are the primary keys and the upper-cased display names that differ from
// them. Plain values: no locks of their own (the store's lock guards them).
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json.h"
#include "teller/merchant_intel/profile.h"

namespace wexo::teller::merchant_intel {

struct MerchantIndexes {
  // Every non-empty normalised name of every indexed record; when two
  // records claim one name, the later record's profile.
  std::unordered_map<std::string, MerchantProfile> name_index;
  std::unordered_map<std::string, std::string> alias_index;         // alias -> primary key
  std::unordered_map<std::string, std::string> abbreviation_index;  // abbreviation -> primary key
  // (pattern, primary key), longest pattern in bytes first; equal lengths in
  // the order of addition.
  std::vector<std::pair<std::string, std::string>> prefix_index;
  std::vector<std::string> fuzzy_candidates;  // in the order of addition; duplicates allowed
};

// The merchant key of one element of a record's "n" (normalize_merchant of
// its text; an element that is not a string counts as the empty text).
std::string name_key(const json& name);

// The indexes of `records`, in store order. Pure; never fails: records that
// cannot be indexed are skipped.
MerchantIndexes rebuild_all_indexes(const std::vector<json>& records);

// Sorts `prefix_index` by pattern length in bytes, longest first, keeping
// the order of equal lengths.
void sort_prefix_index(std::vector<std::pair<std::string, std::string>>& prefix_index);

// Adds the indexes `extra`, built over records appended after those of
// `into`: map entries replace equal keys, prefix pairs are appended and the
// list sorted again, fuzzy candidates appended.
void merge_indexes(MerchantIndexes& into, MerchantIndexes extra);

}  // namespace wexo::teller::merchant_intel
