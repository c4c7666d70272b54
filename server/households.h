// Each account's copy of its household workspaces, which the account's
// installations push and pull to keep their households in step.
//
//   POST /api/v1/household/sync  {"version": 1, "workspaces": [entry, ...]}
//        -> {"ok": true, "workspace_count": N}  (N: workspaces in the copy)
//   GET  /api/v1/household/sync
//        -> {"version": 1, "workspaces": [entry, ...]}  (empty before the first push)
//
// An entry is {"workspace": {"workspace_id", "name", "owner_user_id",
// "created_at"}, "members": [{"id", "workspace_id", "user_id",
// "display_name", "role", "status", "invited_at", "accepted_at"}, ...]}.
// A push is merged into the copy rather than replacing it, so that an
// installation that has not pulled yet cannot erase what another pushed:
// a pushed workspace renames the stored one of the same id (its owner and
// creation time stay), and a pushed member replaces the stored member of
// the same workspace and user id (keeping its id and invitation time).
// Nothing is deleted. Pushes are checked for shape and size and refused
// whole with 400 "INVALID_HOUSEHOLD"; both routes refuse a missing or
// unknown token with 401 "INVALID_TOKEN".
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "server/refusal.h"
#include "server/routes.h"
#include "server/sqlite_db.h"

namespace wexo::server {

inline constexpr std::size_t kMaxHouseholdWorkspaces = 100;  // per push and per copy
inline constexpr std::size_t kMaxHouseholdMembers = 100;     // per workspace
inline constexpr std::size_t kMaxHouseholdTextBytes = 200;

// The pushed body's "workspaces" reduced to the members listed above, each
// of its type (the times may also be null or missing), or the refusal that
// names the first fault.
Outcome<json> checked_household_push(const json& body);

// `stored` (a copy's workspace list) with the checked `pushed` list merged
// in as described above; new workspaces follow the stored ones in pushed
// order, new members follow a workspace's stored members.
json merged_household_copy(const json& stored, const json& pushed);

// The copies, in the table "household_copies" of the server's database file
// through a connection of this store's own. Invariants:
//   1. One connection, guarded by one non-re-entrant mutex; no operation
//      calls another.
//   2. At most one copy per account, read and rewritten in one database
//      transaction by each push.
// Every operation fails with the engine's message. Thread-safe.
class HouseholdStore {
 public:
  static Result<std::unique_ptr<HouseholdStore>> open(const std::filesystem::path& file);

  HouseholdStore(const HouseholdStore&) = delete;
  HouseholdStore& operator=(const HouseholdStore&) = delete;

  // The account's workspace list; empty when it has no copy.
  Result<json> workspaces(std::string_view account_id);

  // Merges the checked `pushed` list into the account's copy and gives the
  // merged list; the copy is left unchanged, with the refusal
  // "HOUSEHOLD_COPY_FULL" (413), when the merge would exceed
  // kMaxHouseholdWorkspaces.
  Result<Outcome<json>> merge_push(std::string_view account_id, const json& pushed);

 private:
  explicit HouseholdStore(Database db) : db_(std::move(db)) {}

  std::mutex mutex_;
  Database db_;  // guarded by mutex_
};

std::vector<Route> household_routes();

}  // namespace wexo::server
