// The language-model classification of merchants that no profile knows, and
// the adding of new profiles to the merchant store.
//
// Smart analysis hands the merchant keys that the lookup cascade left
// unresolved to llm_classify_batch, which asks the model of the "balanced"
// tier ("power" as the fallback tier) about them twenty at a time and makes
// one profile of each answer; append_profiles then adds them to the store so
// that the next lookup of those keys resolves without the model.
//
// Model replies are data: only the members of the entry table below are
// read, each by its JSON type, and nothing of a reply is executed. Nothing
// here reports a failure to the caller; every failure is logged with the tag
// "[MerchantIntel]" and leaves merchants unclassified.
#pragma once

#include <string>
#include <string_view>
#include <map>
#include <optional>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "llm/llm_config.h"
#include "teller/merchant_intel/append.h"
#include "teller/merchant_intel/merchant_map.h"
#include "teller/merchant_intel/profile.h"

namespace wexo::teller::merchant_intel {

// Merchant key (as the caller gave it) to the profile made for it.
using ProfileMap = std::map<std::string, MerchantProfile>;

// The most merchant names in one request.
inline constexpr std::size_t kClassifyChunkSize = 20;

// One profile per merchant of `keys` that the model answered for; none
// without model settings (logged as a warning) and none for a chunk whose
// request or reply failed (logged, the other chunks go on). An empty list
// returns at once without reading the settings. Chunks are sent one after
// the other, each as one request without retry (60 seconds in all).
// Blocking; thread-safe (nothing is shared between calls).
ProfileMap llm_classify_batch(const std::vector<std::string>& keys);

// The prompt for the names of one chunk, numbered from 1, one per line.
// Each name is one line: its control characters become blanks, so that a
// bank description cannot add lines of its own to the prompt.
std::string build_batch_llm_prompt(const std::vector<std::string>& names);

// One classification request to the provider of `config` ("anthropic"
// exactly: the Anthropic Messages endpoint; any other: `base_url` followed
// by "/chat/completions" with a bearer key). Gives the reply's text (the
// empty text when the reply holds none where expected) or "Network error:
// ...", "API error: <body>" or the JSON parser's message. Blocking.
Result<std::string> call_classify_llm(const llm::LlmConfig& config, std::string_view prompt);

// The profile that the model's entry `entry` describes for `merchant_key`:
// every member of the wrong JSON type counts as missing and takes its
// default; even a value that is not an object gives a profile of defaults.
// Source "agent", empty `updated_at`. Pure.
MerchantProfile parse_llm_entry(std::string_view merchant_key, const json& entry);

// The reply text of one chunk read against its names: fences of a code
// block around the object are removed, then every member whose name is a
// position of the chunk ("1".."N", a leading "+" and leading zeros allowed)
// gives a profile of the name at that position; members are taken in name
// order, so of "03" and "3" the entry of "3" wins. Fails with the parser's
// message when the cleaned text is not JSON; a value that is not an object
// gives an empty map. Pure.
Result<ProfileMap> parse_chunk_reply(std::string_view reply, const std::vector<std::string>& names);

// The merchant pass of smart analysis over `transactions` (analytics
// transaction values): loads the store, matches every distinct merchant
// key (match_merchants) under the store's read lock, and sends the keys
// that nothing resolves, once each in first-seen order, to
// llm_classify_batch; the profiles it gives go to append_profiles (append.h).
// The read lock is released before the model is asked. Gives the pass's
// matches when it added no profile, so that the run's merchant map can be
// made of them without a second cascade per key; nullopt when it added
// some. Blocking; never fails.
std::optional<std::vector<KeyMatch>> ensure_classified(const std::vector<json>& transactions);

// The same over stored records (tx_record.h).
std::optional<std::vector<KeyMatch>> ensure_classified(std::span<const finance::TxRecord> transactions);

}  // namespace wexo::teller::merchant_intel
