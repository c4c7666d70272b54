// Constants generated at build time from the application-configuration
// directory (see tools/gen_app_context.cc).
#pragma once

#include <cstddef>
#include <string_view>

namespace wexo::host::generated {

// The application configuration, as compact JSON text.
extern const std::string_view kConfigurationJson;

// The windows to which the capability applies.
extern const std::string_view kCapabilityWindows[];
extern const std::size_t kCapabilityWindowCount;

// Every allowed framework and plugin command key, sorted.
extern const std::string_view kAllowedCommands[];
extern const std::size_t kAllowedCommandCount;

}  // namespace wexo::host::generated
