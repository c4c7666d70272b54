// The planner's rows of one smart analysis: one income row per detected
// income stream, one recurring row per running recurring charge, and the
// readable names and subscription test that they and the classified
// snapshot share.
//
// Rows are generic JSON objects (keys in sorted order); amounts are
// unrounded JSON numbers. The merchant map is the one build_merchant_map
// gives (merchant key to profile summary). None of these fails; the name and
// subscription lookups read the merchant store under its shared lock.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/detectors/income_streams.h"

namespace wexo::teller::smart {

// The display name of `name`: the merchant map's non-blank "display_name"
// for it, else the non-blank display name of the profile that lookup finds,
// else title_case_words(name). A candidate is returned untrimmed.
std::string planner_display_name(std::string_view name, const json& merchant_map);

// One income row per stream ("name", "merchant", "amount" and
// "monthly_amount" (the monthly equivalent), "frequency", "base_amount",
// "last_received", "next_expected", "confidence", "category" "Income",
// "subcategory", "source" "detected"), largest "amount" first (stable).
std::vector<json> build_planner_income_sources(const std::vector<simulator::IncomeStream>& streams,
                                               const json& merchant_map);

// One recurring row per item of `recurring`'s "recurring_charges" that is
// not marked inactive, has a text "merchant" and a monthly equivalent above
// zero, largest "amount" first (stable).
std::vector<json> build_planner_recurring_charges(const json& recurring, const json& merchant_map);

// True when the recurring row looks like a subscription: merchant type
// "subscription", a category holding "subscription" or "software", or a
// functional group naming a subscription-like service (streaming, SaaS,
// gym, ...). Types and groups come from the merchant map, else the profile.
bool is_subscription_row(const json& row, const json& merchant_map);

// Stable sort of `rows` by the number under `key`, largest first; a
// non-number counts as 0 and NaN compares equal to everything.
void sort_rows_by_amount(std::vector<json>& rows, std::string_view key);

// The number under `key` of `row`, 0 when it is missing or not a number.
double row_number(const json& row, std::string_view key);

}  // namespace wexo::teller::smart
