/*
 * Checks the page's arguments, calls the schedule store and turns its results into replies. Store
 * errors pass through with their own text, while an id that the store does not find gets the
 * shared not-found text.
 */
#include "commands/schedules.h"

#include "common/text.h"
#include "schedules/cron.h"
#include "schedules/store.h"

namespace wexo::commands::schedules {

namespace domain = wexo::schedules;

namespace {

constexpr const char* kNotFound = "Schedule not found";

}  // namespace

Result<json> schedule_list(const host::Call&) { return domain::schedules_reply(domain::load_schedules()); }

Result<json> schedule_create(const host::Call& call) {
  const std::string name = call.text("name");
  const std::string instruction = call.text("instruction");
  const std::string cron = call.text("cron");
  // Trimming serves only this test: "  " is refused, but " Daily " goes to the store with its
  // spaces. The label may be empty.
  if (trim(name).empty() || trim(instruction).empty() || trim(cron).empty()) {
    return fail("name, instruction, and cron are required");
  }
  if (Status valid = domain::validate_cron(cron); !valid.ok()) return std::move(valid).take_error();
  Result<domain::Schedule> created = domain::create_schedule(name, instruction, cron, call.text("schedule_label"));
  if (!created) return std::move(created).take_error();
  return domain::schedule_reply(*created);
}

Result<json> schedule_update(const host::Call& call) {
  // Two levels of outcome: a failed Result is a store error, and an empty optional inside a good
  // one means that no schedule has this id.
  Result<std::optional<domain::Schedule>> updated = domain::update_schedule(call.text("id"), call.value("patch"));
  if (!updated) return std::move(updated).take_error();
  if (!*updated) return fail(kNotFound);
  return domain::schedule_reply(**updated);
}

Result<json> schedule_delete(const host::Call& call) {
  Result<bool> removed = domain::delete_schedule(call.text("id"));
  if (!removed) return std::move(removed).take_error();
  if (!*removed) return fail(kNotFound);
  return json{{"status", "deleted"}};
}

}  // namespace wexo::commands::schedules
