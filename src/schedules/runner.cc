#include "schedules/runner.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/rfc3339.h"
#include "schedules/cron.h"
#include "schedules/store.h"
#include "teller/chat/engine.h"

namespace wexo::schedules {
namespace {

using std::chrono::steady_clock;
using std::chrono::system_clock;

// Clears SCHEDULER_RUNNING when the pass ends, however it ends.
class PassFlag {
 public:
  PassFlag() = default;
  PassFlag(const PassFlag&) = delete;
  PassFlag& operator=(const PassFlag&) = delete;
  ~PassFlag() {
    if (held_) SCHEDULER_RUNNING.store(false);
  }
  bool take() {
    bool expected = false;
    held_ = SCHEDULER_RUNNING.compare_exchange_strong(expected, true);
    return held_;
  }

 private:
  bool held_ = false;
};

bool is_due(const Schedule& s, system_clock::time_point now) {
  if (!s.enabled || !s.next_run) return false;
  const std::optional<system_clock::time_point> at = parse_rfc3339(*s.next_run);
  return at && *at <= now;  // a next_run that does not parse is never due
}

// The chat engine's outcome as a run record (its id and timing included).
ScheduleRun ask_engine(const std::string& instruction, const WallClock& clock) {
  ScheduleRun run;
  run.started_at = rfc3339_local(clock());
  const steady_clock::time_point stopwatch = steady_clock::now();
  const Result<json> reply = teller::chat::teller_chat(instruction, teller::chat::ReportClock(clock()));
  run.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - stopwatch).count());
  run.id = new_run_id();
  if (reply.ok()) {
    run.status = "completed";
    run.result_summary = text_member(*reply, "answer");
  } else {
    run.status = "failed";
    run.result_summary = reply.error();
  }
  return run;
}

// Puts `run` at the head of schedule `id` in a fresh read of the file and
// moves its next_run on from `cron` as read at the start of the pass.
void record_run(const std::string& id, const std::string& cron, ScheduleRun run, const WallClock& clock) {
  std::lock_guard lock(SCHEDULES_LOCK);
  std::vector<Schedule> schedules = load_schedules_unlocked();
  for (Schedule& s : schedules) {
    if (s.id != id) continue;
    s.last_runs.insert(s.last_runs.begin(), std::move(run));
    if (s.last_runs.size() > kMaxRuns) s.last_runs.resize(kMaxRuns);
    s.next_run = compute_next_run(cron, clock());
    break;
  }
  // Saved also when the schedule was deleted meanwhile: the run is dropped.
  if (Status saved = save_schedules(schedules); !saved.ok()) {
    log::error("[Scheduler] Failed to save schedule run: " + saved.error());
  }
}

void run_schedule(const Schedule& s, const WallClock& clock) {
  log::info("[Scheduler] Running schedule '" + s.name + "': " + s.instruction);
  const std::string id = s.id;
  const std::string instruction = s.instruction;
  const std::string cron = s.cron;
  record_run(id, cron, ask_engine(instruction, clock), clock);
}

// Runs the pass of one tick, then waits for the next tick. `tick` is when
// this tick fell due: the next one is an interval later, so ticks missed
// during a long pass come at once, one after another.
void tick_at(host::Runtime& runtime, steady_clock::time_point tick) {
  run_due_schedules();
  const steady_clock::time_point next = tick + kSchedulerInterval;
  const steady_clock::duration wait = std::max(steady_clock::duration::zero(), next - steady_clock::now());
  runtime.run_after(wait, [&runtime, next] { tick_at(runtime, next); });
}

}  // namespace

void run_due_schedules(const WallClock& clock) {
  const WallClock now = clock ? clock : WallClock([] { return system_clock::now(); });
  PassFlag flag;
  if (!flag.take()) {
    log::event(log::Level::Debug, "[Scheduler] Previous tick still running, skipping");
    return;
  }
  const std::vector<Schedule> schedules = load_schedules();
  const system_clock::time_point pass_time = now();
  for (const Schedule& s : schedules) {
    if (is_due(s, pass_time)) run_schedule(s, now);
  }
}

void start_scheduler(host::Runtime& runtime) {
  // The runtime outlives every task it runs, so a tick may hold it by reference.
  runtime.spawn([&runtime] {
    log::info("[Scheduler] Background scheduler started");
    tick_at(runtime, steady_clock::now());
  });
}

}  // namespace wexo::schedules
