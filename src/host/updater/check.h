// The update check: is there a newer version of the program for this
// platform at the update endpoint?
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::host::updater {

// This build's platform key in a manifest's "platforms" ("linux-x86_64").
std::string_view this_platform();

// A newer version found by check_for_update().
struct AvailableUpdate {
  std::string version;          // the manifest's version
  std::string current_version;  // the installed version it replaces
  std::optional<std::string> date{};  // the manifest's pub_date
  std::string body;             // the manifest's notes
  std::string url;              // this platform's file
  std::string signature;        // Base64 text of its minisign signature file
};

// Fetches the manifest at `endpoint` (see fetch.h for the address rule) and
// answers its entry for `platform` when its version is newer than
// `installed_version`; nullopt when it is not newer or names no file for
// `platform`. Fails with "update check failed: ..." when the manifest cannot
// be fetched (no endpoint set, refused address, no answer, "HTTP 404") and
// with "invalid update manifest: ..." when it does not parse. Blocks.
Result<std::optional<AvailableUpdate>> check_for_update(std::string_view endpoint, std::string_view installed_version,
                                                        std::string_view platform);

}  // namespace wexo::host::updater
