/*
 * Keeps one merged copy of an account's workspaces and members, as JSON text in a single database
 * row. A push passes the token check, then checked_household_push, which rebuilds it from known
 * fields, and then HouseholdStore::merge_push, which reads, merges and writes the row in one
 * transaction. The merge functions index members without testing for them, so they rely on pushed
 * data having been through that check. Reads and merges share one connection under the store's
 * mutex.
 */
#include "server/households.h"

#include <chrono>
#include <string>

#include "server/auth_routes.h"
#include "server/json_body.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

constexpr std::string_view kHouseholdDatabase = "Household database";

// One row per account. The upsert in merge_push names account_id as its conflict target, which
// SQLite accepts only with a unique key such as this one.
constexpr const char* kHouseholdSchema =
    "CREATE TABLE IF NOT EXISTS household_copies ("
    "  account_id TEXT PRIMARY KEY,"
    "  workspaces TEXT NOT NULL,"
    "  updated_at INTEGER NOT NULL)";

// A Text must be present, though it may be empty. A TimeOrNull may be missing or null; otherwise
// it passes the same check as a Text, and its format is not parsed.
enum class FieldKind { Text, TimeOrNull };

struct Field {
  const char* name;
  FieldKind kind;
};

// What is not listed here is dropped from a push. merged_household_copy reads "workspace_id" and
// "name" without looking whether they exist, so both must stay in the list.
constexpr Field kWorkspaceFields[] = {{"workspace_id", FieldKind::Text},
                                      {"name", FieldKind::Text},
                                      {"owner_user_id", FieldKind::Text},
                                      {"created_at", FieldKind::TimeOrNull}};
// merge_members relies on "user_id", "display_name", "role", "status" and "accepted_at" from this
// list. A "workspace_id" sent with a member is dropped, and checked_entry sets its own.
constexpr Field kMemberFields[] = {{"id", FieldKind::Text},
                                   {"user_id", FieldKind::Text},
                                   {"display_name", FieldKind::Text},
                                   {"role", FieldKind::Text},
                                   {"status", FieldKind::Text},
                                   {"invited_at", FieldKind::TimeOrNull},
                                   {"accepted_at", FieldKind::TimeOrNull}};

Refusal invalid_household(std::string message) { return refuse(400, "INVALID_HOUSEHOLD", std::move(message)); }

bool is_short_household_text(const json& value) {
  // The type test must come first, because get_ref throws on a value that is not a string. The
  // size is in bytes, not characters.
  return value.is_string() && value.get_ref<const std::string&>().size() <= kMaxHouseholdTextBytes;
}

// `object` reduced to `fields`: texts are required, times may be missing or
// null (kept as null).
template <std::size_t N>
Outcome<json> reduced(const json& object, const Field (&fields)[N], std::string_view what) {
  if (!object.is_object()) return invalid_household(std::string(what) + " must be an object.");
  json out = json::object();
  // Builds a new object instead of trimming the old one, so the result has exactly the listed
  // names, with null for an absent time.
  for (const Field& field : fields) {
    const auto found = object.find(field.name);
    const bool absent = found == object.end() || found->is_null();
    if (field.kind == FieldKind::TimeOrNull && absent) {
      out[field.name] = nullptr;
    } else if (absent || !is_short_household_text(*found)) {
      return invalid_household(std::string(what) + "'s \"" + field.name + "\" must be a text of at most " +
                               std::to_string(kMaxHouseholdTextBytes) + " bytes.");
    } else {
      out[field.name] = *found;
    }
  }
  return out;
}

Outcome<json> checked_entry(const json& entry) {
  if (!entry.is_object()) return invalid_household("Each workspace entry must be an object.");
  // A missing workspace becomes null here, which `reduced` refuses as not being an object.
  auto workspace = reduced(entry.value("workspace", json()), kWorkspaceFields, "A workspace");
  if (!workspace.ok()) return workspace.refusal();
  const std::string id = workspace.value()["workspace_id"];
  if (id.empty()) return invalid_household("A workspace's \"workspace_id\" must not be empty.");
  // A missing list counts as empty, but an explicit null is returned as it is and refused below.
  const json members = entry.value("members", json::array());
  if (!members.is_array() || members.size() > kMaxHouseholdMembers) {
    return invalid_household("A workspace's \"members\" must be a list of at most " +
                             std::to_string(kMaxHouseholdMembers) + " members.");
  }
  json checked_members = json::array();
  for (const json& member : members) {
    auto reduced_member = reduced(member, kMemberFields, "A member");
    if (!reduced_member.ok()) return reduced_member.refusal();
    // Ties the member to the workspace it was sent under, whatever the client wrote in it.
    reduced_member.value()["workspace_id"] = id;
    checked_members.push_back(std::move(reduced_member.value()));
  }
  return json{{"workspace", std::move(workspace.value())}, {"members", std::move(checked_members)}};
}

// Returns the first item whose `key` equals `value`, looked up inside the item's `inner` object if
// one is named. Items must have that key. The pointer goes into the list itself, so it is only
// good until the list grows.
json* find_by(json& list, const char* key, const json& value, const char* inner = nullptr) {
  for (json& item : list) {
    const json& holder = inner ? item[inner] : item;
    if (holder[key] == value) return &item;
  }
  return nullptr;
}

// Members are matched by user_id. A known one takes over four values, null accepted_at included,
// and keeps its stored id and invited_at; stored members that the push leaves out remain. If a
// push names a new user_id twice, the second entry updates the one just added.
void merge_members(json& stored_members, const json& pushed_members) {
  for (const json& pushed : pushed_members) {
    json* stored = find_by(stored_members, "user_id", pushed["user_id"]);
    if (!stored) {
      stored_members.push_back(pushed);
      continue;
    }
    for (const char* key : {"display_name", "role", "status", "accepted_at"}) (*stored)[key] = pushed[key];
  }
}

Response post_sync(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  auto body = read_json_object(in.request.body());
  if (!body.ok()) return refusal_reply(in.request, body.refusal());
  auto pushed = checked_household_push(body.value());
  if (!pushed.ok()) return refusal_reply(in.request, pushed.refusal());
  // The outer result fails when the database does, which becomes an internal failure; the inner
  // one carries a refusal meant for the client.
  auto merged = services.households.merge_push(account.value().id, pushed.value());
  if (!merged) return refusal_reply(in.request, internal_failure(merged.error()));
  if (!merged->ok()) return refusal_reply(in.request, merged->refusal());
  // Counts the merged copy, not the push: two stored workspaces and a push of one known and one
  // new give 3.
  return json_reply(in.request, {{"ok", true}, {"workspace_count", merged->value().size()}});
}

// An account that has never pushed gets an empty list, not an error.
Response get_sync(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  auto workspaces = services.households.workspaces(account.value().id);
  if (!workspaces) return refusal_reply(in.request, internal_failure(workspaces.error()));
  return json_reply(in.request, {{"version", 1}, {"workspaces", std::move(*workspaces)}});
}

}  // namespace

// All or nothing: the first bad entry refuses the whole push, before the store is touched. An
// empty list is accepted.
Outcome<json> checked_household_push(const json& body) {
  const auto found = body.find("workspaces");
  if (found == body.end() || !found->is_array() || found->size() > kMaxHouseholdWorkspaces) {
    return invalid_household("\"workspaces\" must be a list of at most " + std::to_string(kMaxHouseholdWorkspaces) +
                             " entries.");
  }
  json entries = json::array();
  for (const json& entry : *found) {
    auto checked = checked_entry(entry);
    if (!checked.ok()) return checked.refusal();
    entries.push_back(std::move(checked.value()));
  }
  return entries;
}

// Adds and updates but never removes. For a known workspace only the name and the members change;
// owner_user_id and created_at stay as first stored. A stored value that is not a list counts as
// empty.
json merged_household_copy(const json& stored, const json& pushed) {
  json copy = stored.is_array() ? stored : json::array();
  for (const json& entry : pushed) {
    json* known = find_by(copy, "workspace_id", entry["workspace"]["workspace_id"], "workspace");
    if (!known) {
      copy.push_back(entry);
      continue;
    }
    (*known)["workspace"]["name"] = entry["workspace"]["name"];
    merge_members((*known)["members"], entry["members"]);
  }
  return copy;
}

Result<std::unique_ptr<HouseholdStore>> HouseholdStore::open(const std::filesystem::path& file) {
  Result<Database> db = open_database(file, kHouseholdDatabase, kHouseholdSchema);
  if (!db) return std::move(db).take_error();
  return std::unique_ptr<HouseholdStore>(new HouseholdStore(std::move(*db)));
}

Result<json> HouseholdStore::workspaces(std::string_view account_id) {
  // Shares the mutex with merge_push, because a read on the same connection in the middle of its
  // transaction would see changes that are not committed yet.
  std::lock_guard lock(mutex_);
  Statement read(db_.get(), kHouseholdDatabase, "SELECT workspaces FROM household_copies WHERE account_id = ?1",
                 {account_id});
  const int rc = read.step();
  if (rc == SQLITE_DONE) return json::array();
  if (rc != SQLITE_ROW) return read.failure();
  json list = json::parse(read.text(0), nullptr, /*allow_exceptions=*/false);
  return list.is_array() ? list : json::array();  // written by this server as a list
}

Result<Outcome<json>> HouseholdStore::merge_push(std::string_view account_id, const json& pushed) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_.get();
  // Takes SQLite's write lock before the read, so no other connection can change the row between
  // the read and the write and have its change overwritten.
  if (Status begun = exec_sql(db, kHouseholdDatabase, "BEGIN IMMEDIATE"); !begun) return std::move(begun).take_error();
  // Every early return below rolls back; the failure it carries is the one to report.
  const auto rolled_back = [db](auto outcome) {
    (void)exec_sql(db, kHouseholdDatabase, "ROLLBACK");
    // The caller builds `outcome` before ROLLBACK runs, so an error text taken from the connection
    // is the one from the failed step.
    return outcome;
  };

  json stored = json::array();
  {
    // Reads here instead of calling workspaces(), which would lock the mutex a second time. The
    // block destroys the statement before the write begins.
    Statement read(db, kHouseholdDatabase, "SELECT workspaces FROM household_copies WHERE account_id = ?1",
                   {account_id});
    const int rc = read.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rolled_back(Result<Outcome<json>>(read.failure()));
    // Text that does not parse gives a discarded value instead of an exception;
    // merged_household_copy then starts from an empty list.
    if (rc == SQLITE_ROW) stored = json::parse(read.text(0), nullptr, /*allow_exceptions=*/false);
  }
  json merged = merged_household_copy(stored, pushed);
  // The limit is tested again after the merge, since a push within it can still add to what is
  // stored. The refusal rolls back, so the old copy stays.
  if (merged.size() > kMaxHouseholdWorkspaces) {
    return rolled_back(Result<Outcome<json>>(Outcome<json>(
        refuse(413, "HOUSEHOLD_COPY_FULL",
               "The account keeps at most " + std::to_string(kMaxHouseholdWorkspaces) + " workspaces."))));
  }
  // Invalid UTF-8 is replaced because dump would otherwise throw, leaving this function without a
  // ROLLBACK and the transaction open.
  const std::string text = merged.dump(-1, ' ', false, json::error_handler_t::replace);
  Statement write(db, kHouseholdDatabase,
                  "INSERT INTO household_copies (account_id, workspaces, updated_at) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (account_id) DO UPDATE SET workspaces = excluded.workspaces, "
                  "updated_at = excluded.updated_at",
                  {account_id, text, now_seconds()});
  if (Status written = write.run(); !written)
    return rolled_back(Result<Outcome<json>>(std::move(written).take_error()));
  // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
  // then fail, so this path rolls back too.
  if (Status committed = exec_sql(db, kHouseholdDatabase, "COMMIT"); !committed) {
    return rolled_back(Result<Outcome<json>>(std::move(committed).take_error()));
  }
  return Outcome<json>(std::move(merged));
}

// The table does not mark these routes as needing an account; each handler checks the token
// itself, and a new one must do the same.
std::vector<Route> household_routes() {
  return {
      {http::verb::get, "/api/v1/household/sync", get_sync},
      {http::verb::post, "/api/v1/household/sync", post_sync},
  };
}

}  // namespace wexo::server
