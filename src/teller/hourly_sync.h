// The hourly bank sync: every linked account's new transactions into the
// store, then "teller_data_refreshed" {"new_count": n} and the notification
// check. The interval is the setting "bank.sync_interval_seconds" (3,600 by
// default); every run starts one interval after the previous one ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "host/emit.h"
#include "host/runtime.h"

namespace wexo::teller {

// One run. Answers the number of rows stored, or nullopt when the run ended
// before syncing (no enrollments or accounts, no credentials, no client);
// such a run emits nothing. An enrollment whose token does not decrypt is
// skipped; accounts sync concurrently, each failure logged.
std::optional<std::size_t> run_hourly_sync(const host::Emit& emit);

// The interval from the settings; 3,600 s when it is missing or not a
// positive integer.
std::chrono::seconds hourly_sync_interval();

// Schedules the runs on `runtime` for its lifetime and returns at once.
void hourly_sync_task(host::Runtime& runtime, host::Emit emit);

}  // namespace wexo::teller
