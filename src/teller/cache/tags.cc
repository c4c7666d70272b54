#include "teller/cache/tags.h"

#include <initializer_list>
#include <utility>

#include "common/uuid.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

// An existing link keeps its first `created_at`.
constexpr const char* kLinkInsert =
    "INSERT INTO transaction_tag_map (tx_id, tag_id, created_at) VALUES (?1, ?2, datetime('now')) "
    "ON CONFLICT(tx_id, tag_id) DO NOTHING";
constexpr const char* kLinkDelete = "DELETE FROM transaction_tag_map WHERE tx_id = ?1 AND tag_id = ?2";

using Keys = std::initializer_list<const char*>;
constexpr Keys kListedTag = {"tag_id", "name", "color", "kind", "created_at"};
constexpr Keys kTransactionTag = {"tag_id", "name", "color", "kind"};
constexpr Keys kExportedTag = {"tag_id", "name", "color"};

// Binds `texts` as ?1, ?2, ... and runs `stmt` to its end. The statement is
// reset either way, ready for its next run.
Status run_with(Statement& stmt, std::initializer_list<std::string_view> texts) {
  Status done;
  int index = 1;
  for (std::string_view text : texts) {
    if (done) done = stmt.bind_text(index++, text);
  }
  if (done) done = stmt.run();
  stmt.reset();
  return done;
}

// Prepares and runs one statement on `conn`; fails with `error` followed by
// the engine's message.
Status exec_with(Connection& conn, const char* sql, std::initializer_list<std::string_view> texts,
                 const std::string& error) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return fail(error + stmt.error());
  if (Status done = run_with(*stmt, texts); !done) return fail(error + done.error());
  return {};
}

// Runs `sql` once per (transaction, tag) pair, transactions outermost, with
// one prepared statement and no enclosing database transaction.
Status for_each_pair(const char* sql, const std::string& prepare_error, const std::string& pair_error,
                     const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  auto conn = db();
  if (!conn) return fail(prepare_error + conn.error());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return fail(prepare_error + stmt.error());
  for (const std::string& tx_id : tx_ids) {
    for (const std::string& tag_id : tag_ids) {
      if (Status done = run_with(*stmt, {tx_id, tag_id}); !done) return fail(pair_error + done.error());
    }
  }
  return {};
}

// The tag object of the columns from `first` on, named by `keys`.
Result<json> map_tag(RowReader& row, Keys keys, int first) {
  json tag = json::object();
  int column = first;
  for (const char* key : keys) tag[key] = row.text(column++);
  return row.finish(std::move(tag));
}

// One tag object per row of `sql`, whose ?1 (when it has one) is `tx_id`.
Result<std::vector<json>> read_tags(const char* sql, Keys keys, std::optional<std::string_view> tx_id) {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (tx_id) {
    if (Status bound = stmt->bind_text(1, *tx_id); !bound) return std::move(bound).take_error();
  }
  std::vector<json> tags;
  read_rows(
      *stmt, [keys](RowReader& row) { return map_tag(row, keys, 0); },
      [&tags](json tag) { tags.push_back(std::move(tag)); });
  return tags;
}

// The id of the first tag whose name matches `name` with ASCII letters
// folded (SQLite's LOWER), or nothing when none does or the lookup fails.
std::optional<std::string> find_tag_by_folded_name(Connection& conn, std::string_view name) {
  auto stmt = conn.prepare("SELECT tag_id FROM tags WHERE LOWER(name) = LOWER(?1)");
  if (!stmt || !stmt->bind_text(1, name) || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  std::string tag_id = row.text(0);
  if (!row.finish(0).ok()) return std::nullopt;
  return tag_id;
}

}  // namespace

Result<std::vector<json>> list_tags() {
  return read_tags("SELECT tag_id, name, color, kind, created_at FROM tags ORDER BY name", kListedTag, std::nullopt);
}

Status create_tag(std::string_view tag_id, std::string_view name, std::string_view color) {
  const std::string error = "Failed to create tag: ";
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  return exec_with(**conn,
                   "INSERT INTO tags (tag_id, name, color, kind, created_at) "
                   "VALUES (?1, ?2, ?3, 'custom', datetime('now'))",
                   {tag_id, name, color}, error);
}

Status update_tag(std::string_view tag_id, const std::optional<std::string>& name,
                  const std::optional<std::string>& color) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  if (name) {
    if (Status s = exec_with(**conn, "UPDATE tags SET name = ?2 WHERE tag_id = ?1", {tag_id, *name},
                             "Failed to update tag name: ");
        !s) {
      return s;
    }
  }
  if (color) {
    if (Status s = exec_with(**conn, "UPDATE tags SET color = ?2 WHERE tag_id = ?1", {tag_id, *color},
                             "Failed to update tag color: ");
        !s) {
      return s;
    }
  }
  if (Status s = tx->commit(); !s) return fail("Failed to commit tag update: " + s.error());
  return {};
}

Status delete_tag(std::string_view tag_id) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  if (Status s = exec_with(**conn, "DELETE FROM transaction_tag_map WHERE tag_id = ?1", {tag_id},
                           "Failed to remove tag mappings: ");
      !s) {
    return s;
  }
  if (Status s = exec_with(**conn, "DELETE FROM tags WHERE tag_id = ?1", {tag_id}, "Failed to delete tag: "); !s) {
    return s;
  }
  if (Status s = tx->commit(); !s) return fail("Failed to commit tag deletion: " + s.error());
  return {};
}

std::string find_or_create_tag(std::string_view name) {
  auto conn = db();
  // Without a store the import still gets an id; its links will not be stored either.
  if (!conn) return new_uuid_v4();
  if (auto found = find_tag_by_folded_name(**conn, name)) return *std::move(found);
  std::string tag_id = new_uuid_v4();
  // A failed insert is not the import's concern: it goes on with the id.
  (void)exec_with(**conn,
                  "INSERT INTO tags (tag_id, name, color, kind, created_at) "
                  "VALUES (?1, ?2, '#6b7280', 'import', datetime('now'))",
                  {tag_id, name}, "");
  return tag_id;
}

Status link_tag_to_transaction(std::string_view tx_id, std::string_view tag_id) {
  const std::string error = "Failed to link tag: ";
  auto conn = db();
  if (!conn) return fail(error + conn.error());
  return exec_with(**conn, kLinkInsert, {tx_id, tag_id}, error);
}

Status add_tags_to_transactions(const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  return for_each_pair(kLinkInsert, "Failed to prepare tag map insert: ", "Failed to add tag: ", tx_ids, tag_ids);
}

Status remove_tags_from_transactions(const std::vector<std::string>& tx_ids,
                                     const std::vector<std::string>& tag_ids) {
  return for_each_pair(kLinkDelete, "Failed to prepare tag map delete: ", "Failed to remove tag: ", tx_ids, tag_ids);
}

Result<std::vector<json>> get_tags_for_transaction(std::string_view tx_id) {
  return read_tags(
      "SELECT t.tag_id, t.name, t.color, t.kind FROM transaction_tag_map m JOIN tags t ON t.tag_id = m.tag_id "
      "WHERE m.tx_id = ?1",
      kTransactionTag, tx_id);
}

Result<std::unordered_map<std::string, std::vector<json>>> get_all_transaction_tags() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  auto stmt = (*conn)->prepare(
      "SELECT m.tx_id, t.tag_id, t.name, t.color FROM transaction_tag_map m JOIN tags t ON t.tag_id = m.tag_id");
  if (!stmt) return std::move(stmt).take_error();
  std::unordered_map<std::string, std::vector<json>> by_tx;
  read_rows(
      *stmt,
      [](RowReader& row) -> Result<std::pair<std::string, json>> {
        std::string tx_id = row.text(0);
        auto tag = map_tag(row, kExportedTag, 1);
        if (!tag) return std::move(tag).take_error();
        return std::pair(std::move(tx_id), std::move(tag).value());
      },
      [&by_tx](std::pair<std::string, json> link) { by_tx[std::move(link.first)].push_back(std::move(link.second)); });
  return by_tx;
}

}  // namespace wexo::teller::cache
