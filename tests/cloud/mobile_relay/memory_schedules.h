// A schedule store for the relay's tests that keeps its schedules in memory
// and refuses a cron expression with the schedule store's own validation.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud/mobile_relay/dispatch.h"
#include "schedules/cron.h"

namespace wexo::testing {

struct MemorySchedules {
  std::mutex mutex;  // the relay's commands run on worker threads
  std::vector<json> schedules;  // guarded by mutex
  int next = 0;                 // guarded by mutex

  cloud::mobile_relay::ScheduleStore store() {
    return cloud::mobile_relay::ScheduleStore{
        .load =
            [this] {
              std::lock_guard lock(mutex);
              return schedules;
            },
        .create = [this](const std::string& name, const std::string& instruction, const std::string& cron,
                         const std::string& label) -> Result<json> {
          std::lock_guard lock(mutex);
          if (Status valid = schedules::validate_cron(cron); !valid) return std::move(valid).take_error();
          json schedule{{"id", "sched_" + std::to_string(next++)}, {"name", name},       {"instruction", instruction},
                        {"cron", cron},   {"schedule_label", label}, {"enabled", true}, {"last_runs", json::array()}};
          schedules.push_back(schedule);
          return schedule;
        },
        .update = [this](const std::string& id, const json& patch) -> Result<std::optional<json>> {
          std::lock_guard lock(mutex);
          for (json& schedule : schedules) {
            if (schedule["id"] != id) continue;
            if (patch.contains("enabled") && patch["enabled"].is_boolean()) schedule["enabled"] = patch["enabled"];
            return std::optional<json>(schedule);
          }
          return std::optional<json>();
        },
        .remove = [this](const std::string& id) -> Result<bool> {
          std::lock_guard lock(mutex);
          return std::erase_if(schedules, [&](const json& s) { return s["id"] == id; }) > 0;
        },
    };
  }
};

}  // namespace wexo::testing
