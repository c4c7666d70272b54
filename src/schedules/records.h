// The saved instructions and their runs, and their JSON forms.
//
// "schedules.json" holds a JSON array of Schedule objects with the keys in
// the order of the fields below; replies to the page carry the same keys in
// alphabetical order. Reading is strict: every key is required but
// `next_run` and `result_summary` (missing or null reads as absent), each
// has its JSON type, `duration_ms` is a non-negative integer, and other keys
// are ignored. Writing always writes both optional keys, as null when absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::schedules {

// One run of a schedule, written by the runner.
struct ScheduleRun {
  std::string id;                             // "run_" and 32 lower-case hexadecimal digits
  std::string status;                         // "completed" or "failed"
  std::string started_at;                     // RFC 3339, local offset
  std::uint64_t duration_ms = 0;              // whole milliseconds the chat engine took
  std::optional<std::string> result_summary;  // the answer, or the error of a failed run
};

// One saved instruction.
struct Schedule {
  std::string id;                       // "sched_" and 32 lower-case hexadecimal digits; never changes
  std::string name;                     // as received
  std::string instruction;              // the question for the chat engine, as received
  std::string cron;                     // five-field expression (schedules/cron.h), as received
  std::string schedule_label;           // free text for display; may be empty
  std::optional<std::string> next_run;  // RFC 3339; absent when the expression never fires
  bool enabled = true;
  std::string created_at;               // RFC 3339, local offset
  std::vector<ScheduleRun> last_runs;   // newest first, at most kMaxRuns
};

inline constexpr std::size_t kMaxRuns = 10;

// "sched_" or "run_" followed by a new random version-4 UUID without hyphens.
std::string new_schedule_id();
std::string new_run_id();

// The file's form of `schedules`: keys in field order.
ordered_json schedules_file_json(const std::vector<Schedule>& schedules);

// A reply's form: keys in alphabetical order.
json schedule_reply(const Schedule& schedule);
json schedules_reply(const std::vector<Schedule>& schedules);

// The list that the JSON value `file` holds, or the reason it is none (not
// an array, or the first record that breaks the reading rules).
Result<std::vector<Schedule>> parse_schedules(const json& file);

}  // namespace wexo::schedules
