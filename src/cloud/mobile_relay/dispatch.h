// The fixed table of commands that the phone app may run on this desktop
// through the relay.
//
// `dispatch` takes a command name and its parameters and always yields one
// JSON value: errors are {"error": text}. Names match exactly. The work is
// done by the domain modules that the services name, so that tests can
// stand in for a slow or failing one; `default_services` gives the real
// ones. Keeps no state between calls; thread-safe as the services are.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::cloud::mobile_relay {

// The schedule store's operations, as the relay's job commands use them.
// Schedules are given in their JSON form.
struct ScheduleStore {
  std::function<std::vector<json>()> load;  // every schedule, in file order; never fails
  std::function<Result<json>(const std::string& name, const std::string& instruction, const std::string& cron,
                             const std::string& schedule_label)>
      create;  // the new schedule, or the store's error text (cron validation included)
  std::function<Result<std::optional<json>>(const std::string& id, const json& patch)>
      update;  // the updated schedule; nothing when no schedule has the id; or the store's error text
  std::function<Result<bool>(const std::string& id)> remove;  // whether one was removed, or the error text
};

struct DispatchServices {
  ScheduleStore schedules;
  std::function<Result<json>(std::string_view question)> chat;  // {"answer": text} or the engine's error
  std::function<Result<json>()> cached_dashboard;               // fails when the cache holds no account
  std::function<Result<json>()> live_dashboard;
  std::function<Result<json>()> analysis;
  std::function<Result<json>()> insights;
  std::function<void(std::string_view)> log;  // the relay log
};

// The schedule file, the chat engine, the cached and live dashboards, the
// smart analysis and the insights of this program, logging through `log`.
DispatchServices default_services(std::function<void(std::string_view)> log);

// The value of command `cmd` with `params` (see the table in dispatch.cc).
json dispatch(std::string_view cmd, const json& params, const DispatchServices& services);

}  // namespace wexo::cloud::mobile_relay
