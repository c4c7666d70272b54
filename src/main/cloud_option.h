// The command line's "--cloud URL": the address of the account server that
// this run uses for both cloud settings ("cloud.auth_base_url" and
// "cloud.api_base_url") in place of their compiled-in defaults, without
// writing to settings.json, which still overrides it. ./run.sh passes the
// address of the account server it started.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace wexo {

// The address after "--cloud" among `arguments` (arguments[0] is the
// program), or nullopt without the option. Fails when the option has no
// value, its value is not an http:// or https:// address, or it is given
// twice.
Result<std::optional<std::string>> cloud_option(const std::vector<std::string>& arguments);

// Reads "--cloud URL" from `arguments` and, when it is there, makes its
// address the default of both cloud settings (config::use_cloud_base_url)
// and returns true. Call before the settings are read.
Result<bool> apply_cloud_option(const std::vector<std::string>& arguments);

// Logs the two cloud addresses in effect (after settings.json), so that a
// run started with --cloud shows where its sign-ins go.
void log_cloud_addresses();

}  // namespace wexo
