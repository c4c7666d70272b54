// The per-user data guard: one person's bank data, keys and settings per
// data directory.
//
// The id of the last cloud user on this machine is kept in ".last_user_id".
// When a sign-in brings a different user, or a user arrives while no id is
// recorded, the local user data is wiped before the new id is recorded; the
// id is recorded only after a complete wipe, so a wipe that fails is tried
// again at the next sign-in instead of leaving the old user's data behind.
// Nothing here stops a sign-in: failures are logged ("[UserData] ...").
// All operations are thread-safe; on_login and
// ensure_marker_for_existing_session run one at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::user_data {

// Called by every successful sign-in with the signed-in user's account
// information: wipes and records the user as described above; does nothing
// when the account information yields no user id, or names the recorded user.
void on_login(const json& account_info);

// Called when a sign-in is restored at start: records the user when no user
// is recorded yet. Never wipes.
void ensure_marker_for_existing_session(const json& account_info);

// Wipes the local user data, every step whatever the earlier ones gave: the
// vault except the machine's bank-API identity, every table of the store but
// the merchant logos and the category rules, and the user's files, databases
// and folders of the data directory. Fails, after logging each failed step,
// when any step failed.
Status wipe_local_user_data();

// The recorded user id with surrounding white space trimmed, or nothing when
// the marker is missing, unreadable or empty.
std::optional<std::string> read_marker();

// Records `user_id` as the marker's whole content (no newline), creating the
// data directory when needed; a failure is logged.
void write_marker(std::string_view user_id);

// The user id of `account_info`: the first usable member of "id", "user_id",
// "uid", "sub" (a non-empty string as it is, or an integer within the signed
// 64-bit range as decimal text), else a non-empty "email" lower-cased, else
// nothing.
std::optional<std::string> extract_user_id(const json& account_info);

}  // namespace wexo::user_data
