// The schedule store: "schedules.json" in the data directory, the only state
// of the saved instructions. There is no cache: every operation reads the
// file afresh.
//
// Invariants of the file:
//   1. It is written only under SCHEDULES_LOCK, always whole, through a
//      temporary file and a rename, so a crash leaves the old list or the
//      new one.
//   2. Every read-modify-write holds SCHEDULES_LOCK from its read to the end
//      of its write, so concurrent changes and run records never lose one
//      another's changes.
//   3. A file that exists but does not read as a list is never overwritten:
//      the next write first moves it aside ("schedules.json.unreadable",
//      then "-1", "-2", ...) and logs where; if it cannot be moved the write
//      fails and the file stays.
// SCHEDULES_LOCK is never held while the chat engine runs.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "schedules/records.h"

namespace wexo::schedules {

// The one process-wide lock of the file.
inline std::mutex SCHEDULES_LOCK;

// "schedules.json" directly in the data directory.
std::filesystem::path schedules_path();

// Every schedule in file order. A missing file, a read error, malformed
// JSON or a record that breaks the reading rules gives an empty list; never
// fails. load_schedules takes SCHEDULES_LOCK for the read;
// load_schedules_unlocked is for callers that hold it.
std::vector<Schedule> load_schedules();
std::vector<Schedule> load_schedules_unlocked();

// Replaces the file with `schedules` (two-space indentation, keys in field
// order), moving an unreadable file aside first (invariant 3). Fails with
// the serialiser's or the operating system's message. The caller holds
// SCHEDULES_LOCK.
Status save_schedules(const std::vector<Schedule>& schedules);

// Validates `cron` (its error text unchanged) and appends a new enabled
// schedule with no runs, `next_run` from the expression and `created_at`
// now; the texts are stored as received. Does not check that name and
// instruction are non-empty.
Result<Schedule> create_schedule(std::string_view name, std::string_view instruction, std::string_view cron,
                                 std::string_view schedule_label);

// Applies `patch` to the schedule `id`: "name", "instruction", "cron",
// "schedule_label", "enabled", in that order, each only when its value has
// the right JSON type. Nothing (and nothing written) when no schedule has
// that id; an error ("name cannot be empty", "instruction cannot be empty",
// "cron cannot be empty", a cron validation text, a write error) leaves the
// file as it was. A patch that changes nothing still rewrites the file.
Result<std::optional<Schedule>> update_schedule(std::string_view id, const json& patch);

// Removes every schedule `id`: true when one was removed (and the file
// saved), false when none was (nothing written), or the write's error.
Result<bool> delete_schedule(std::string_view id);

}  // namespace wexo::schedules
