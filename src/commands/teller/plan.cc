/*
 * Gathers the page's four texts into one request for the financial plan; the command table runs
 * this handler only after the store has opened.
 */
#include "commands/teller/plan.h"

#include "teller/plan/financial_plan.h"

namespace wexo::commands::teller {

Result<json> financial_plan_generate(const host::Call& call) {
  // The two JSON arguments travel as unparsed text, so their parse errors come from the domain.
  return wexo::teller::plan::financial_plan_generate({.risk_tolerance = call.text("risk_tolerance"),
                                                      .goals_json = call.text("goals_json"),
                                                      .additional_context = call.text("additional_context"),
                                                      .retirement_json = call.text("retirement_json")});
}

}  // namespace wexo::commands::teller
