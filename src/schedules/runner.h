// The schedule runner: the background task that answers each due saved
// instruction with the chat engine and records the outcome.
//
// A pass reads the store once, takes the time once, and runs every enabled
// schedule whose `next_run` (RFC 3339, any offset) is not later than that
// time, one after another, in file order: the chat engine's answer (or its
// error) becomes a ScheduleRun at the head of the schedule's `last_runs`
// (at most kMaxRuns kept) and `next_run` moves on from the time the run
// ended. The run is recorded into a fresh read of the file under
// SCHEDULES_LOCK, which is not held while the engine works; a schedule
// deleted meanwhile drops its run. Log lines: "[Scheduler] Background
// scheduler started", "[Scheduler] Previous tick still running, skipping"
// (debug), "[Scheduler] Running schedule '<name>': <instruction>",
// "[Scheduler] Failed to save schedule run: <error>".
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "host/runtime.h"

namespace wexo::schedules {

// True while a pass is under way anywhere in the process, so that passes
// never overlap: a pass that finds it set skips.
inline std::atomic<bool> SCHEDULER_RUNNING{false};

// The wall clock a pass reads: when schedules are due, `started_at`, the
// chat engine's dates and the new `next_run`.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The time between two passes.
inline constexpr std::chrono::seconds kSchedulerInterval{60};

// One pass over the store with `clock` (the system clock when empty).
// Blocking for as long as the chat engine takes; thread-safe.
void run_due_schedules(const WallClock& clock = {});

// Starts the runner on `runtime` and returns at once: a first pass at once,
// then one every kSchedulerInterval. A pass that ends after its next ticks
// were due is followed by those ticks' passes at once, one after another.
// The runtime must outlive the runner (it runs until the runtime stops).
void start_scheduler(host::Runtime& runtime);

}  // namespace wexo::schedules
