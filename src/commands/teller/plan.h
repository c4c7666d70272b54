// The command of the financial plan.
#pragma once

#include "commands/teller/store_open.h"
#include "host/call.h"

namespace wexo::commands::teller {

// The plan for the page (see teller/plan/financial_plan.h) from the texts
// "risk_tolerance", "goals_json" (JSON text of the goals array),
// "additional_context" and "retirement_json" (JSON text of the retirement
// object). Rejects with "Invalid goals_json: ..." or "Invalid
// retirement_json: ..." before any other work, with smart analysis's error,
// with "No classified transaction snapshot available. Run Teller sync
// first.", or with the store's error when it cannot be opened.
Result<json> financial_plan_generate(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kPlanCommands[] = {
    {"financial_plan_generate",
     {arg::text("risk_tolerance"), arg::text("goals_json"), arg::text("additional_context"),
      arg::text("retirement_json")},
     when_store_opens<financial_plan_generate>},
};

}  // namespace wexo::commands::teller
