/*
 * Keeps the schedule list as one JSON file and changes it by reading the whole list, editing it in
 * memory and writing the whole list back. Creating, updating and deleting hold SCHEDULES_LOCK from
 * that read to the end of the write. The lock is a plain std::mutex, so code that holds it must
 * read through load_schedules_unlocked; load_schedules would lock it a second time. A read yields
 * a list or the reason there is none: the loading functions drop the reason, while save_schedules
 * uses it to decide whether the present file must first be moved aside.
 */
#include "schedules/store.h"

#include <algorithm>
#include <system_error>

#include "common/json_depth.h"
#include "common/log.h"
#include "common/rfc3339.h"
#include "common/text.h"
#include "config/data_dir.h"
#include "schedules/cron.h"
#include "wexo_vault/files.h"

namespace wexo::schedules {
namespace {

// What a read of the file found.
struct FileRead {
  std::vector<Schedule> schedules;
  // Absent for a good list and also for a missing file, so callers that test it treat a missing
  // file as an empty list.
  std::optional<std::string> unreadable;  // why a file that exists gives no list
};

// symlink_status does not follow links, so a link whose target is gone still counts as present. A
// check that fails, for example on a denied permission, gives a type other than not_found and
// counts as present too.
bool is_missing(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  return status.type() == std::filesystem::file_type::not_found;
}

FileRead read_file() {
  const std::filesystem::path path = schedules_path();
  std::string text;
  if (wexo_vault::Status read = wexo_vault::read_file(path, &text); !read.ok()) {
    if (is_missing(path)) return {};
    return {{}, read.message()};
  }
  // A value nested beyond the bound would overflow the stack of the parser.
  if (exceeds_json_depth(text)) return {{}, "it is " + too_deep_reason()};
  // With exceptions off, malformed text comes back as a discarded value, which the next test turns
  // into a reason.
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return {{}, "it is not valid JSON"};
  Result<std::vector<Schedule>> schedules = parse_schedules(parsed);
  if (!schedules) return {{}, schedules.error()};
  return {std::move(*schedules), std::nullopt};
}

// Moves a file that did not read out of the way of the write to come.
Status move_unreadable_aside(const std::string& reason) {
  const std::filesystem::path path = schedules_path();
  std::filesystem::path moved_to;
  if (wexo_vault::Status moved = wexo_vault::move_aside(path, ".unreadable", &moved_to); !moved.ok()) {
    log::error("[Scheduler] schedules.json could not be read (" + reason + ") nor moved aside (" + moved.message() +
               "); it is left in place and not overwritten");
    // This error makes save_schedules return before its write, which is what keeps the file from
    // being overwritten.
    return fail("schedules.json could not be read and could not be moved aside: " + moved.message());
  }
  log::warn("[Scheduler] schedules.json could not be read (" + reason + "); it was moved to " + moved_to.string());
  return {};
}

struct RequiredText {
  std::string_view key;
  std::string_view empty_error;
  std::string Schedule::*field;
};

constexpr RequiredText kRequiredTexts[] = {
    {"name", "name cannot be empty", &Schedule::name},
    {"instruction", "instruction cannot be empty", &Schedule::instruction},
};

// Applies `patch` to `s` key by key in the fixed order; a key of another
// JSON type is ignored. On an error `s` may be partly changed: the caller
// works on a copy and drops it.
Status apply_patch(Schedule& s, const json& patch) {
  if (!patch.is_object()) return {};
  for (const RequiredText& text : kRequiredTexts) {
    const std::optional<std::string_view> value = find_text(patch, text.key);
    if (!value) continue;
    // Text made only of blanks is refused, but accepted text keeps its outer blanks: " Rent " is
    // stored as " Rent ".
    if (trim(*value).empty()) return fail(std::string(text.empty_error));
    s.*text.field = std::string(*value);
  }
  if (const std::optional<std::string_view> cron = find_text(patch, "cron")) {
    if (trim(*cron).empty()) return fail("cron cannot be empty");
    if (Status valid = validate_cron(*cron); !valid.ok()) return valid;
    s.cron = std::string(*cron);
    // The old time belonged to the old expression, so it is replaced even while the schedule is
    // disabled.
    s.next_run = compute_next_run(s.cron);
  }
  if (const std::optional<std::string_view> label = find_text(patch, "schedule_label")) {
    s.schedule_label = std::string(*label);
  }
  if (const auto enabled = patch.find("enabled"); enabled != patch.end() && enabled->is_boolean()) {
    s.enabled = enabled->get<bool>();
    // Comes after the cron step, so a new expression in the same patch is the one used. A time
    // that is already set is kept.
    if (s.enabled && !s.next_run) s.next_run = compute_next_run(s.cron);
  }
  return {};
}

}  // namespace

std::filesystem::path schedules_path() { return config::data_dir() / "schedules.json"; }

std::vector<Schedule> load_schedules_unlocked() { return read_file().schedules; }

std::vector<Schedule> load_schedules() {
  std::lock_guard lock(SCHEDULES_LOCK);
  return load_schedules_unlocked();
}

Status save_schedules(const std::vector<Schedule>& schedules) {
  std::string text;
  try {
    // Serialising comes before the file is touched: dump throws on text that is not valid UTF-8,
    // and the old file then stays in place.
    text = schedules_file_json(schedules).dump(2);
  } catch (const ordered_json::exception& e) {
    return fail(e.what());
  }
  // The caller's list may come from a read that showed a broken file as empty, so the file is read
  // again here to learn whether the write would destroy something.
  if (const FileRead current = read_file(); current.unreadable) {
    if (Status moved = move_unreadable_aside(*current.unreadable); !moved.ok()) return moved;
  }
  if (wexo_vault::Status written = wexo_vault::write_file_durably(schedules_path(), text); !written.ok()) {
    return fail(written.message());
  }
  return {};
}

Result<Schedule> create_schedule(std::string_view name, std::string_view instruction, std::string_view cron,
                                 std::string_view schedule_label) {
  // Checked before the lock is taken, so a bad expression neither waits for other writers nor
  // reads the file.
  if (Status valid = validate_cron(cron); !valid.ok()) return std::move(valid).take_error();
  Schedule s;
  s.id = new_schedule_id();
  s.name = std::string(name);
  s.instruction = std::string(instruction);
  s.cron = std::string(cron);
  s.schedule_label = std::string(schedule_label);
  s.next_run = compute_next_run(cron);
  s.enabled = true;
  s.created_at = rfc3339_local(std::chrono::system_clock::now());

  std::lock_guard lock(SCHEDULES_LOCK);
  std::vector<Schedule> schedules = load_schedules_unlocked();
  schedules.push_back(s);
  if (Status saved = save_schedules(schedules); !saved.ok()) return std::move(saved).take_error();
  return s;
}

Result<std::optional<Schedule>> update_schedule(std::string_view id, const json& patch) {
  std::lock_guard lock(SCHEDULES_LOCK);
  std::vector<Schedule> schedules = load_schedules_unlocked();
  auto it = std::find_if(schedules.begin(), schedules.end(), [id](const Schedule& s) { return s.id == id; });
  if (it == schedules.end()) return std::optional<Schedule>();
  Schedule updated = *it;
  if (Status applied = apply_patch(updated, patch); !applied.ok()) return std::move(applied).take_error();
  *it = updated;
  if (Status saved = save_schedules(schedules); !saved.ok()) return std::move(saved).take_error();
  return std::optional<Schedule>(std::move(updated));
}

Result<bool> delete_schedule(std::string_view id) {
  std::lock_guard lock(SCHEDULES_LOCK);
  std::vector<Schedule> schedules = load_schedules_unlocked();
  // A file that does not read gives an empty list, so nothing matches, the answer is false and the
  // file is not moved.
  const auto removed = std::erase_if(schedules, [id](const Schedule& s) { return s.id == id; });
  if (removed == 0) return false;
  if (Status saved = save_schedules(schedules); !saved.ok()) return std::move(saved).take_error();
  return true;
}

}  // namespace wexo::schedules
