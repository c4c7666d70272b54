// The saved-instruction commands: list, create, update and delete the
// schedules of "schedules.json" (schedules/store.h). Replies carry each
// schedule's keys in alphabetical order.
#pragma once

#include "host/call.h"

namespace wexo::commands::schedules {

// Every schedule, in file order; never fails.
Result<json> schedule_list(const host::Call& call);

// A new schedule from "name", "instruction", "cron", "schedule_label";
// rejects with "name, instruction, and cron are required" when one of the
// first three is only white space, with the cron validation text, or with
// a write error.
Result<json> schedule_create(const host::Call& call);

// The schedule "id" after "patch"; rejects with "Schedule not found" or the
// store's error text.
Result<json> schedule_update(const host::Call& call);

// {"status": "deleted"}; rejects with "Schedule not found" or a write error.
Result<json> schedule_delete(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"schedule_list", {}, schedule_list},
    {"schedule_create",
     {arg::text("name"), arg::text("instruction"), arg::text("cron"), arg::text("schedule_label")},
     schedule_create},
    {"schedule_update", {arg::text("id"), arg::value("patch")}, schedule_update},
    {"schedule_delete", {arg::text("id")}, schedule_delete},
};

}  // namespace wexo::commands::schedules
