/*
 * Converts the page's arguments to the types of the simulator service and returns its answers. The
 * command table puts each of these handlers behind the store guard, so none runs before the store
 * has opened.
 */
#include "commands/teller/simulator.h"

#include <cstdint>
#include <utility>

#include "host/json_text.h"
#include "teller/simulator/service.h"

namespace wexo::commands::teller {

namespace simulator = wexo::teller::simulator;

Result<json> simulator_forecast(const host::Call& call) {
  // Absent stays distinct from 0, as the two give different horizons. The cast relies on the table
  // declaring the argument opt_u32: a negative number would wrap, -1 becoming 4294967295.
  const auto horizon = call.opt_integer("horizon_days");
  return simulator::forecast_now(horizon ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*horizon))
                                         : std::nullopt,
                                 call.opt_text_list("account_ids"));
}

Result<json> simulator_forecast_at(const host::Call& call) { return simulator::forecast_at(call.text("date")); }

Result<json> simulator_decide(const host::Call& call) {
  // Designated initializers must follow the member order of the request struct, so the amount
  // stands last although the table lists it first.
  return simulator::decide_now({.date = call.opt_text("date"),
                                .description = call.opt_text("description"),
                                .recurring = call.opt_text("recurring"),
                                .amount = call.number("amount")});
}

Result<json> simulator_what_if(const host::Call& call) {
  auto text = simulator::what_if_now(call.value("scenario"));
  if (!text) return std::move(text).take_error();
  // The service answers with JSON already written as text, unlike the other simulator calls, so it
  // needs this step to become a command result.
  return host::json_text_answer(std::move(text).value());
}

Result<json> simulator_scenarios(const host::Call&) { return simulator::scenarios_now(); }

}  // namespace wexo::commands::teller
