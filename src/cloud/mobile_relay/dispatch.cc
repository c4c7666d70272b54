/*
 * Looks a command name up in a constant table and runs its handler with the parameters and a
 * bundle of service functions. Handlers unwrap the Result values of those services into plain
 * JSON, so the caller gets one value whether the work succeeded or not. The job commands reach the
 * schedules module through ScheduleStore, whose functions convert its records to JSON on the way
 * out. Handlers keep nothing themselves; lasting changes happen behind the services.
 */
#include "cloud/mobile_relay/dispatch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/uuid.h"
#include "schedules/records.h"
#include "schedules/store.h"
#include "teller/chat/engine.h"
#include "teller/dashboard/cached.h"
#include "teller/dashboard/live.h"
#include "teller/smart/analysis_run.h"
#include "teller/smart/insights.h"

namespace wexo::cloud::mobile_relay {
namespace {

json error_value(std::string text) { return json{{"error", std::move(text)}}; }

// A parameter read as text; missing or of another kind gives "".
std::string text_param(const json& params, std::string_view key) { return text_member(params, key); }

// Takes the Result by value so that its JSON can be moved out instead of copied.
json value_or_error(Result<json> result) {
  if (!result) return error_value(result.error());
  return std::move(*result);
}

using Handler = json (*)(const json& params, const DispatchServices& services);

json job_list(const json&, const DispatchServices& s) {
  json list = json::array();
  // load() returns its vector by value and the loop keeps that vector alive, so moving elements
  // out of it leaves the store untouched.
  for (json& schedule : s.schedules.load()) list.push_back(std::move(schedule));
  return list;
}

json job_get(const json& params, const DispatchServices& s) {
  const std::string id = text_param(params, "id");
  for (json& schedule : s.schedules.load()) {
    if (text_member(schedule, "id") == id) return std::move(schedule);
  }
  return error_value("not_found");
}

json job_create(const json& params, const DispatchServices& s) {
  const std::string name = text_param(params, "name");
  const std::string instruction = text_param(params, "instruction");
  const std::string cron = text_param(params, "cron");
  // Tested as received: a name of blanks passes here.
  if (name.empty() || instruction.empty() || cron.empty()) {
    return error_value("name, instruction, and cron are required");
  }
  // The label is not among the required texts, so a missing one goes to the store as "". The cron
  // text is only known to be non-empty here; the store validates it, and its refusal comes back as
  // an error value.
  return value_or_error(s.schedules.create(name, instruction, cron, text_param(params, "schedule_label")));
}

json job_update(const json& params, const DispatchServices& s) {
  // The whole parameters object is the patch: "id" stands beside the patch keys.
  Result<std::optional<json>> updated = s.schedules.update(text_param(params, "id"), params);
  // There are three outcomes to tell apart: a store error, a success holding no schedule because
  // the id is unknown, and the updated schedule. The double dereference below unwraps first the
  // Result, then the optional.
  if (!updated) return error_value(updated.error());
  if (!updated->has_value()) return error_value("not_found");
  return std::move(**updated);
}

json job_delete(const json& params, const DispatchServices& s) {
  Result<bool> removed = s.schedules.remove(text_param(params, "id"));
  if (!removed) return error_value(removed.error());
  // `*removed` is the store's answer, while `removed` only says that no error occurred. Testing
  // the latter here would report an unknown id as deleted.
  return *removed ? json{{"status", "deleted"}} : error_value("not_found");
}

// Runs the chat within the call and answers once it has finished. A chat error keeps the same
// reply shape, with the error text in place of the answer and "status" still "completed". The task
// id is new for each call and is not stored, so get_task_detail answers "not_found" for it.
json run_task(const json& params, const DispatchServices& s) {
  const std::string instruction = text_param(params, "instruction");
  if (instruction.empty()) return error_value("instruction required");
  // The instruction is the user's own text: the log gets its size only.
  s.log("run_task: processing instruction of " + std::to_string(instruction.size()) + " bytes");
  std::string answer;
  if (Result<json> replied = s.chat(instruction); replied) {
    // The order of the tests matters: looking up a key with [] throws on JSON that is neither
    // object nor null, and adds a missing key to an object.
    answer = replied->is_object() && replied->contains("answer") && (*replied)["answer"].is_string()
                 ? (*replied)["answer"].get<std::string>()
                 : "No answer available.";
    s.log("run_task success, answer length=" + std::to_string(answer.size()));
  } else {
    answer = replied.error();
    s.log("run_task teller_chat error: " + answer);
  }
  return json{{"result", answer},
              {"result_summary", answer},
              {"status", "completed"},
              {"task_id", "relay_" + new_uuid_v4()}};
}

json agent_status(const json&, const DispatchServices& s) {
  const std::vector<json> schedules = s.schedules.load();
  // Counts enabled schedules without looking at when they run. A missing or non-boolean "enabled"
  // does not count: with true, false and "true" in three schedules the result is 1.
  const auto due = std::count_if(schedules.begin(), schedules.end(), [](const json& schedule) {
    const auto enabled = schedule.find("enabled");
    return enabled != schedule.end() && enabled->is_boolean() && enabled->get<bool>();
  });
  return json{{"active_count", 0}, {"jobs_due_today", due}, {"last_activity", nullptr}, {"status", "online"}};
}

json empty_list(const json&, const DispatchServices&) { return json::array(); }

json task_detail(const json&, const DispatchServices&) { return error_value("not_found"); }

json finance_dashboard(const json&, const DispatchServices& s) {
  // The live dashboard is asked only when the cache fails. The cache's error is dropped, so an
  // error in the reply is the live one.
  if (Result<json> cached = s.cached_dashboard(); cached) return std::move(*cached);
  return value_or_error(s.live_dashboard());
}

json finance_analysis(const json&, const DispatchServices& s) { return value_or_error(s.analysis()); }

json finance_insights(const json&, const DispatchServices& s) { return value_or_error(s.insights()); }

struct Command {
  std::string_view name;
  Handler handler;
};

// The array's size follows from its rows, so a new command needs only a row here and a handler.
// Names must stay unique, because dispatch stops at the first match.
constexpr std::array kCommands = {
    Command{"job_list", job_list},
    Command{"job_get", job_get},
    Command{"job_create", job_create},
    Command{"job_update", job_update},
    Command{"job_delete", job_delete},
    Command{"run_task", run_task},
    Command{"agent_status", agent_status},
    Command{"active_tasks", empty_list},
    Command{"get_task_history", empty_list},
    Command{"get_task_detail", task_detail},
    Command{"finance_dashboard", finance_dashboard},
    Command{"finance_analysis", finance_analysis},
    Command{"finance_insights", finance_insights},
};

// The program's "schedules.json", each schedule in the form the page's
// schedule commands answer.
ScheduleStore schedule_file() {
  // Designated initialisers must keep the order in which ScheduleStore declares its members. The
  // functions capture nothing, so each call goes to the schedules module anew.
  return ScheduleStore{
      .load =
          [] {
            std::vector<json> list;
            for (const schedules::Schedule& schedule : schedules::load_schedules()) {
              list.push_back(schedules::schedule_reply(schedule));
            }
            return list;
          },
      .create = [](const std::string& name, const std::string& instruction, const std::string& cron,
                   const std::string& schedule_label) -> Result<json> {
        auto created = schedules::create_schedule(name, instruction, cron, schedule_label);
        if (!created) return std::move(created).take_error();
        return schedules::schedule_reply(*created);
      },
      .update = [](const std::string& id, const json& patch) -> Result<std::optional<json>> {
        auto updated = schedules::update_schedule(id, patch);
        if (!updated) return std::move(updated).take_error();
        // An empty optional inside a successful Result means that no schedule has the id;
        // job_update turns it into "not_found".
        if (!*updated) return std::optional<json>();
        return std::optional<json>(schedules::schedule_reply(**updated));
      },
      .remove = [](const std::string& id) { return schedules::delete_schedule(id); },
  };
}

}  // namespace

DispatchServices default_services(std::function<void(std::string_view)> log) {
  return DispatchServices{
      .schedules = schedule_file(),
      .chat = [](std::string_view question) { return teller::chat::teller_chat(question); },
      .cached_dashboard = [] { return teller::dashboard::cached_dashboard(); },
      .live_dashboard = [] { return teller::dashboard::live_dashboard(); },
      .analysis = [] { return teller::smart::smart_analyze(); },
      .insights = [] { return teller::smart::get_insights(); },
      .log = std::move(log),
  };
}

json dispatch(std::string_view cmd, const json& params, const DispatchServices& services) {
  for (const Command& command : kCommands) {
    if (command.name != cmd) continue;
    return command.handler(params, services);
  }
  // Reached only when no row matched; the name is echoed as received.
  return error_value("unknown_command: " + std::string(cmd));
}

}  // namespace wexo::cloud::mobile_relay
