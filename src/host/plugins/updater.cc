// plugin:updater: finding, downloading and installing a newer version.
//
// The endpoint and the public key are the settings "updater.endpoint" and
// "updater.pubkey"; the installed version is the package version. `check`
// keeps the update it found under a number (`rid`) that the page hands back
// to `download_and_install`, so the page never names what is downloaded.
// Only the latest check's update is kept.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/settings.h"
#include "host/executable.h"
#include "host/plugins/plugins.h"
#include "host/updater/check.h"
#include "host/updater/download.h"

namespace wexo::host::plugins {
namespace {

// The update of the latest check, by its rid. Application state, registered
// at the first use.
struct FoundUpdate {
  struct Shelf {
    std::mutex mutex;
    std::uint32_t last_rid = 0;                       // guarded by mutex
    std::optional<updater::AvailableUpdate> update;  // guarded by mutex; found under last_rid
  };
  std::shared_ptr<Shelf> shelf = std::make_shared<Shelf>();
};

FoundUpdate::Shelf& found_update(const AppHandle& app) {
  (void)app.states().manage(FoundUpdate{});  // refused, keeping the first, after the first call
  return *app.states().try_get<FoundUpdate>()->shelf;
}

Result<json> check(const Call& call) {
  Result<std::optional<updater::AvailableUpdate>> found =
      updater::check_for_update(config::setting_text("updater.endpoint"), call.app().context().package.version,
                                updater::this_platform());
  if (!found) return std::move(found).take_error();
  FoundUpdate::Shelf& shelf = found_update(call.app());
  std::lock_guard lock(shelf.mutex);
  shelf.update = std::move(*found);
  if (!shelf.update) return json(nullptr);
  ++shelf.last_rid;
  return json{
      {"rid", shelf.last_rid},
      {"version", shelf.update->version},
      {"current_version", shelf.update->current_version},
      {"date", shelf.update->date ? json(*shelf.update->date) : json(nullptr)},
      {"body", shelf.update->body},
  };
}

// The page also sends a progress channel ("onEvent"), which this host does
// not carry; no progress is reported.
Result<json> download_and_install(const Call& call) {
  const std::int64_t rid = call.integer("rid");
  std::optional<updater::AvailableUpdate> update;
  {
    FoundUpdate::Shelf& shelf = found_update(call.app());
    std::lock_guard lock(shelf.mutex);
    if (shelf.update && rid == shelf.last_rid) update = shelf.update;
  }
  if (!update) return fail("no update found under rid " + std::to_string(rid) + ": check for updates again");
  Result<std::filesystem::path> target = executable_path();
  if (!target) return fail("cannot install the update: " + target.error());
  if (Status installed = updater::download_and_install(*update, config::setting_text("updater.pubkey"), *target);
      !installed) {
    return fail(installed.error());
  }
  return json(nullptr);
}

constexpr CommandSpec kUpdaterCommands[] = {
    {"plugin:updater|check", {}, check},
    {"plugin:updater|download_and_install", {arg::u32("rid"), arg::opt_value("onEvent")}, download_and_install},
};

}  // namespace

Plugin updater() { return {"updater", kUpdaterCommands}; }

}  // namespace wexo::host::plugins
