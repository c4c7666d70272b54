// The adaptation of the model's plan, written in the strict schema that the
// plan prompt dictates, to the page's plan shape (see plan_shape.h): fields
// read leniently, renamed, the page fields that the strict schema lacks
// derived (approach labels, timelines, risk labels, a readiness score, low
// and high projections, the retirement income), and fixed texts where the
// answer left a text empty.
#pragma once

#include <cstdint>

#include "common/json.h"

namespace wexo::teller::plan {

// The page plan built from `reply` when it has the strict schema's shape (a
// "monthly_savings_target" object and a non-empty "action_items" array whose
// first element is an object with an "action" key); otherwise `reply`
// unchanged, so an answer already in the page's shape passes through. The
// built plan has exactly the nine sections; numbers that are not finite are
// written as null. Pure; never fails.
json adapt_strict_schema_to_legacy(json reply);

// A whole number of the answer: a JSON integer that is not negative as it
// is; a JSON string, trimmed of Unicode white space, of decimal digits with
// at most one leading "+" that fits 64 bits; 0 for anything else (2.0, 1e3,
// -3, "3.5", "", null). Pure.
std::uint64_t v_u64(const json& value);

}  // namespace wexo::teller::plan
