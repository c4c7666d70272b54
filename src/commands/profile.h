// The user profile: one JSON document that the page keeps about the user in
// "user_profile.json" of the data directory, with no schema. While no
// readable profile is stored, a fixed default stands in (never written).
// Nothing is cached: every read sees the last save.
#pragma once

#include "host/call.h"

namespace wexo::commands::profile {

// The default profile: "agent_style" "concise", "always_confirm_before" [],
// "avoid" [], "language" "en", "name" "", "preferred_browser" "chrome",
// "role" "", "timezone" "", "work_hours" null.
json default_profile();

// The stored JSON value, whatever its type, or the default profile when the
// file is missing, unreadable, not UTF-8 or not exactly one JSON value. Never
// rejects and creates nothing.
Result<json> get_user_profile(const host::Call&);

// Stores `profile` (any JSON value) with two-space indentation and sorted
// keys, through a temporary file and a rename; creates the data folder first.
// Rejects with the bare I/O error text.
Result<json> save_user_profile(const host::Call&);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"get_user_profile", {}, get_user_profile},
    {"save_user_profile", {arg::value("profile")}, save_user_profile},
};

}  // namespace wexo::commands::profile
