// Helpers for the schedule tests: a clean "schedules.json" for every test,
// the file's text, and schedule records built in place.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/data_dir.h"
#include "schedules/records.h"
#include "schedules/store.h"

namespace wexo::testing {

// Removes "schedules.json" and any file moved aside from it.
inline void remove_schedule_files() {
  std::error_code ec;
  const std::filesystem::path dir = config::data_dir();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().starts_with("schedules.json")) std::filesystem::remove_all(entry.path(), ec);
  }
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline schedules::Schedule make_schedule(std::string id, std::string cron, std::optional<std::string> next_run,
                                         bool enabled = true, std::string instruction = "How can I save money?") {
  schedules::Schedule s;
  s.id = std::move(id);
  s.name = "Schedule " + s.id;
  s.instruction = std::move(instruction);
  s.cron = std::move(cron);
  s.schedule_label = "";
  s.next_run = std::move(next_run);
  s.enabled = enabled;
  s.created_at = "2026-01-01T09:00:00.123-05:00";
  return s;
}

// Writes `list` as the whole file.
inline void store_schedules(const std::vector<schedules::Schedule>& list) {
  std::lock_guard lock(schedules::SCHEDULES_LOCK);
  const Status saved = schedules::save_schedules(list);
  ASSERT_TRUE(saved.ok()) << saved.error();
}

}  // namespace wexo::testing
