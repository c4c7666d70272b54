/*
 * Prepares the process in an order the steps depend on: the mask before anything is created, the
 * log sink before the claim whose outcome it reports, and the lock handed to the caller last,
 * empty if a step before it failed.
 */
#include "main/process_start.h"

#include <sys/stat.h>

#include <string>

#include "common/log.h"
#include "config/data_dir.h"
#include "config/settings.h"

namespace wexo {
namespace {

std::string names_of(const std::vector<std::filesystem::path>& paths) {
  std::string names;
  for (const auto& path : paths) names += (names.empty() ? "" : ", ") + path.filename().string();
  return names;
}

}  // namespace

FileLock prepare_process() {
  ::umask(077);

  const std::filesystem::path& dir = config::data_dir();
  const Status& created = config::data_dir_creation();
  const Status logging = log::log_to_stderr_and_file(dir / "logs");
  // Tested before the sink's own result, so that a missing directory gives one error for both.
  if (!created) {
    log::error("[Startup] " + created.error() + "; nothing can be kept, and no log file is written");
    return {};
  }
  if (!logging) log::warn("[Startup] " + logging.error());

  config::read_settings();

  Result<DataDirClaim> claim = claim_data_dir(dir);
  if (!claim) {
    log::warn("[Startup] " + claim.error() + "; leftovers of earlier runs are not removed");
    return {};
  }
  if (!claim->sole) {
    log::info("[Startup] another run of Wexo uses " + dir.string() + "; its temporary files are left in place");
  } else if (!claim->removed.empty()) {
    log::info("[Startup] removed temporary files left by an earlier run: " + names_of(claim->removed));
  }
  // A FileLock cannot be copied, so it is moved out of the claim, which then closes nothing when
  // it goes.
  return std::move(claim->lock);
}

}  // namespace wexo
