/*
 * Converts schedules and their runs between structs and JSON, and makes their ids. Writing uses
 * one template per struct, with ordered_json for the file and json for replies. Reading starts at
 * parse_schedules, checks the type of each field it needs and stops at the first error, to which
 * the outer levels add where it arose. Builders and parsers spell the same keys, so a required key
 * renamed on one side alone makes parse_schedules refuse what schedules_file_json wrote.
 */
#include "schedules/records.h"

#include <utility>

#include "common/uuid.h"

namespace wexo::schedules {
namespace {

// Without its four dashes a UUID leaves 32 hex digits, which follow the prefix in an id.
std::string uuid_hex() {
  std::string hex;
  for (const char c : new_uuid_v4()) {
    if (c != '-') hex.push_back(c);
  }
  return hex;
}

// An absent text is written as null and its key stays, a form that read_optional_text accepts back
// as absent.
template <class J>
J optional_text(const std::optional<std::string>& text) {
  return text ? J(*text) : J(nullptr);
}

// Both forms come from one builder: J decides the key order.
template <class J>
J run_json(const ScheduleRun& run) {
  J out = J::object();
  out["id"] = run.id;
  out["status"] = run.status;
  out["started_at"] = run.started_at;
  out["duration_ms"] = run.duration_ms;
  out["result_summary"] = optional_text<J>(run.result_summary);
  return out;
}

template <class J>
J schedule_json(const Schedule& s) {
  J runs = J::array();
  for (const ScheduleRun& run : s.last_runs) runs.push_back(run_json<J>(run));
  // With ordered_json the order of these assignments is the order of the keys in the file.
  J out = J::object();
  out["id"] = s.id;
  out["name"] = s.name;
  out["instruction"] = s.instruction;
  out["cron"] = s.cron;
  out["schedule_label"] = s.schedule_label;
  out["next_run"] = optional_text<J>(s.next_run);
  out["enabled"] = s.enabled;
  out["created_at"] = s.created_at;
  out["last_runs"] = std::move(runs);
  return out;
}

using TextField = std::pair<std::string_view, std::string*>;

// Reads the required text `key` of `record` into *out.
Status read_text(const json& record, std::string_view key, std::string* out) {
  const std::optional<std::string_view> text = find_text(record, key);
  if (!text) return fail("\"" + std::string(key) + "\" must be a string");
  *out = std::string(*text);
  return {};
}

// Reads the optional text `key`: missing or null is absent.
Status read_optional_text(const json& record, std::string_view key, std::optional<std::string>* out) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) {
    // Clears *out, so a value it held before cannot pass for one that was read.
    out->reset();
    return {};
  }
  if (!it->is_string()) return fail("\"" + std::string(key) + "\" must be a string or null");
  *out = it->get<std::string>();
  return {};
}

Result<ScheduleRun> parse_run(const json& record) {
  if (!record.is_object()) return fail("a run must be an object");
  ScheduleRun run;
  // The pointers lead into `run`, so the loop fills it in place; another required text needs an
  // entry here and a line in run_json.
  const TextField texts[] = {{"id", &run.id}, {"status", &run.status}, {"started_at", &run.started_at}};
  for (const auto& [key, field] : texts) {
    if (Status read = read_text(record, key, field); !read.ok()) return std::move(read).take_error();
  }
  const auto duration = record.find("duration_ms");
  // The JSON parser stores 5 as unsigned, -5 as signed and 5.0 as floating point, so only the
  // first passes. An integer too large for 64 bits becomes floating point and is refused too.
  if (duration == record.end() || !duration->is_number_unsigned()) {
    return fail("\"duration_ms\" must be a non-negative integer");
  }
  run.duration_ms = duration->get<std::uint64_t>();
  if (Status read = read_optional_text(record, "result_summary", &run.result_summary); !read.ok()) {
    return std::move(read).take_error();
  }
  return run;
}

// Checks presence and type only: the cron text and the times are taken as written, and unknown
// keys are ignored.
Result<Schedule> parse_schedule(const json& record) {
  if (!record.is_object()) return fail("a schedule must be an object");
  Schedule s;
  const TextField texts[] = {{"id", &s.id},
                             {"name", &s.name},
                             {"instruction", &s.instruction},
                             {"cron", &s.cron},
                             {"schedule_label", &s.schedule_label},
                             {"created_at", &s.created_at}};
  for (const auto& [key, field] : texts) {
    if (Status read = read_text(record, key, field); !read.ok()) return std::move(read).take_error();
  }
  if (Status read = read_optional_text(record, "next_run", &s.next_run); !read.ok()) {
    return std::move(read).take_error();
  }
  const auto enabled = record.find("enabled");
  if (enabled == record.end() || !enabled->is_boolean()) return fail("\"enabled\" must be true or false");
  s.enabled = enabled->get<bool>();
  const auto runs = record.find("last_runs");
  // An empty list is accepted, a missing key is not.
  if (runs == record.end() || !runs->is_array()) return fail("\"last_runs\" must be a list");
  for (const json& entry : *runs) {
    Result<ScheduleRun> run = parse_run(entry);
    if (!run) return fail("in \"last_runs\": " + run.error());
    s.last_runs.push_back(std::move(*run));
  }
  return s;
}

}  // namespace

std::string new_schedule_id() { return "sched_" + uuid_hex(); }
std::string new_run_id() { return "run_" + uuid_hex(); }

ordered_json schedules_file_json(const std::vector<Schedule>& schedules) {
  ordered_json out = ordered_json::array();
  for (const Schedule& s : schedules) out.push_back(schedule_json<ordered_json>(s));
  return out;
}

json schedule_reply(const Schedule& schedule) { return schedule_json<json>(schedule); }

json schedules_reply(const std::vector<Schedule>& schedules) {
  json out = json::array();
  for (const Schedule& s : schedules) out.push_back(schedule_reply(s));
  return out;
}

// All or nothing: one bad record fails the whole file, and no partial list is returned. An empty
// array gives an empty list.
Result<std::vector<Schedule>> parse_schedules(const json& file) {
  if (!file.is_array()) return fail("the file does not hold a JSON array");
  std::vector<Schedule> schedules;
  for (std::size_t i = 0; i < file.size(); ++i) {
    Result<Schedule> s = parse_schedule(file[i]);
    // Counts from 1 for the reader. A bad run in the second record reads: schedule 2: in
    // "last_runs": a run must be an object.
    if (!s) return fail("schedule " + std::to_string(i + 1) + ": " + s.error());
    schedules.push_back(std::move(*s));
  }
  return schedules;
}

}  // namespace wexo::schedules
