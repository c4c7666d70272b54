// The financial plan behind the page's plan screen: from the classified
// snapshot that smart analysis stores, the cached bank accounts and the
// user's risk tolerance, goals, retirement data and context, a plan asked
// of the model of the "power" tier ("balanced" as the fallback) in a strict
// schema, adapted to the page's shape and merged over the rule-based plan.
//
// A plan from the model is kept in the store's plan cache under the SHA-256
// of every input (plan_input.h); the rule-based plan, returned when no model
// is configured or the model fails twice, is never cached. Nothing marks in
// the result which of the two produced it. Blocking (up to two model
// requests, and a smart analysis run when the snapshot is stale); no lock
// is held across a model call. Thread-safe: two overlapping calls may both
// ask the model, and the later save wins.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "teller/plan/plan_input.h"

namespace wexo::teller::plan {

inline constexpr std::string_view kNoSnapshot = "No classified transaction snapshot available. Run Teller sync first.";

// The classified snapshot's payload when the stored one still matches the
// transactions, the merchant profiles, the classifications and the
// categoriser version; otherwise smart analysis runs (its error is passed
// on) and the stored snapshot is tested once more, failing with
// kNoSnapshot when it is still missing or stale. Of the payload only what
// the plan reads is parsed: "metadata", "totals", "spending_categories"
// and, of "groups", "income_streams", "recurring_charges" and
// "subscriptions".
Result<json> load_or_refresh_classified_snapshot();

// The plan for the page (plan_shape.h). Fails, before any other work, with
// validate_plan_request's text; then with the snapshot's error.
Result<json> financial_plan_generate(const PlanRequest& request);

}  // namespace wexo::teller::plan
