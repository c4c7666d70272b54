// Smart analysis: the full analysis of the stored transactions behind the
// scanner, the phone relay and the planner.
//
// One run: answers from the analysis cache while its key (transactions,
// merchant revision, classifications, manual income, categoriser version)
// is unchanged; otherwise identifies the merchants (asking the model about
// the ones no profile knows), categorises the transactions that have no
// stored classification yet, runs every detector over the transactions as
// plain records (those that need neither the merchant store nor the
// classifications on a thread of their own), builds the planner rows and
// the classified snapshot, types the new transactions, corrects provisional
// subtypes of older ones, and stores the classifications, the snapshot and
// the result. The result is stored under the key of the state it saw, its
// own writes included, so the next ask after one change is answered from
// the cache.
//
// Runs are serialised by one process-wide lock held for the whole run (not
// the store's lock, which each store call takes for itself only): asks that
// arrive while a run is under way wait for it and are then answered from
// its cached result, and two runs never send the same merchants to the
// model twice. Blocking; thread-safe.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::smart {

// The only error of a run.
inline constexpr std::string_view kNoTransactions = "No transactions found. Please connect a bank account first.";

// The analysis result as of `now` (month windows and activity in local
// time). Fails only with kNoTransactions, before anything is read or
// written. Text that is not valid UTF-8 is carried with its ill-formed
// bytes replaced by U+FFFD, so the result always serialises.
Result<json> smart_analyze(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The part of a run that the classified snapshot needs, without the
// detectors, summaries and result that only the analysis itself shows:
// identifies the merchants, builds the planner rows, classifies and types
// the new transactions, corrects provisional subtypes and stores the
// snapshot, exactly as a full run does. Neither reads nor stores the
// analysis result. Fails only with kNoTransactions. Holds the run lock.
Status refresh_classified_snapshot(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The three merchant-key sets (ASCII upper-cased) that decide a subtype.
struct SubtypeSets {
  std::unordered_set<std::string> subscriptions;
  std::unordered_set<std::string> recurring_income;
  std::unordered_set<std::string> recurring_expense;
};

// "subscription", "recurring_income" or "recurring_expense" when the
// description's merchant key is in that set (tested in that order), else
// "one_time_income" for `tx_type` "income" and "one_time_expense" for any
// other. Pure.
std::string resolve_tx_subtype(std::string_view description, std::string_view tx_type, const SubtypeSets& sets);

// A copy of `value` whose texts (keys included) are valid UTF-8, every
// ill-formed sequence replaced by U+FFFD. Pure.
json with_valid_utf8(json value);

}  // namespace wexo::teller::smart
