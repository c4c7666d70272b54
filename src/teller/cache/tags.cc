/*
 * Reads and writes tags and their links to transactions in the SQLite store. The plain functions
 * get their connection through db() or a db_ helper, while ImportTagLinker and the functions
 * ending in _on work on one the caller holds already. Both routes share the SQL and helpers:
 * run_for_each_pair carries bulk linking and unlinking, find_or_create_on the lookup of imported
 * names. update_tag and delete_tag wrap their statements in one transaction, and the readers build
 * JSON through the Member lists.
 */
#include "teller/cache/tags.h"

#include <utility>

#include "common/uuid.h"
#include "teller/cache/record_columns.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// An existing link keeps its first `created_at`.
constexpr const char* kLinkInsert =
    "INSERT INTO transaction_tag_map (tx_id, tag_id, created_at) VALUES (?1, ?2, datetime('now')) "
    "ON CONFLICT(tx_id, tag_id) DO NOTHING";
// Takes the transaction id as ?1 and the tag id as ?2 like kLinkInsert, so run_for_each_pair can
// bind either statement the same way.
constexpr const char* kLinkDelete = "DELETE FROM transaction_tag_map WHERE tx_id = ?1 AND tag_id = ?2";

// The tag objects of the readers, their columns in order.
constexpr Member kListedTag[] = {{"tag_id"}, {"name"}, {"color"}, {"kind"}, {"created_at"}};
// Matches the SELECT of get_tags_for_transaction; a column added or moved there must change here
// too, or values land under the wrong member.
constexpr Member kTransactionTag[] = {{"tag_id"}, {"name"}, {"color"}, {"kind"}};
constexpr Member kExportedTag[] = {{"tag_id"}, {"name"}, {"color"}};

constexpr const char* kPrepareLinkError = "Failed to prepare tag map insert: ";
constexpr const char* kLinkError = "Failed to add tag: ";
constexpr const char* kPrepareUnlinkError = "Failed to prepare tag map delete: ";
constexpr const char* kUnlinkError = "Failed to remove tag: ";

// Runs the statement once per (transaction, tag) pair, transactions outermost.
Status run_for_each_pair(Statement& stmt, const char* pair_error, const std::vector<std::string>& tx_ids,
                         const std::vector<std::string>& tag_ids) {
  // Two transactions and three tags make six runs, the first transaction going through all three
  // tags before the second gets any.
  for (const std::string& tx_id : tx_ids) {
    for (const std::string& tag_id : tag_ids) {
      if (Status done = stmt.run_with({tx_id, tag_id}); !done) return fail(pair_error + done.error());
    }
  }
  // Also reached when either list is empty: no statement runs and the call succeeds.
  return {};
}

// run_for_each_pair with one prepared statement, in one committed
// transaction: the pairs before a failing one stay linked or unlinked.
Status for_each_pair(const char* sql, const char* prepare_error, const char* pair_error,
                     const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  return db_with_statement_committed(prepare_error, pair_error, sql, [&](Statement& stmt) {
    return run_for_each_pair(stmt, pair_error, tx_ids, tag_ids);
  });
}

// Inserts a tag only when the lookup gives nothing. With "travel" stored, the name "Travel" gets
// that tag's id, while "É" does not match a stored "é" and becomes a new tag, spelled as given.
std::string find_or_create_on(Connection& conn, std::string_view name) {
  // The first tag whose name matches with ASCII letters folded (SQLite's
  // LOWER); a lookup that fails finds none.
  if (auto found = read_first(conn, "SELECT tag_id FROM tags WHERE LOWER(name) = LOWER(?1)", {name},
                              first_column_text)) {
    return *std::move(found);
  }
  std::string tag_id = new_uuid_v4();
  // A failed insert is not the import's concern: it goes on with the id.
  (void)execute(conn, "",
                "INSERT INTO tags (tag_id, name, color, kind, created_at) "
                "VALUES (?1, ?2, '#6b7280', 'import', datetime('now'))",
                {tag_id, name});
  return tag_id;
}

// run_for_each_pair on a statement prepared on `conn`.
Status for_each_pair_on(Connection& conn, const char* sql, const char* prepare_error, const char* pair_error,
                        const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return fail(prepare_error + stmt.error());
  // Commits nothing itself: the pairs done before a failure stand or fall with the caller's
  // transaction.
  return run_for_each_pair(*stmt, pair_error, tx_ids, tag_ids);
}

Result<json> map_listed_tag(RowReader& row) { return map_members(row, kListedTag); }
Result<json> map_transaction_tag(RowReader& row) { return map_members(row, kTransactionTag); }

}  // namespace

Result<std::vector<json>> list_tags() {
  return db_read_all("SELECT tag_id, name, color, kind, created_at FROM tags ORDER BY name", {}, map_listed_tag);
}

Status create_tag(std::string_view tag_id, std::string_view name, std::string_view color) {
  return db_execute("Failed to create tag: ",
                    "INSERT INTO tags (tag_id, name, color, kind, created_at) "
                    "VALUES (?1, ?2, ?3, 'custom', datetime('now'))",
                    {tag_id, name, color});
}

Status update_tag(std::string_view tag_id, const std::optional<std::string>& name,
                  const std::optional<std::string>& color) {
  auto conn = db();
  if (!conn) return fail("Failed to begin transaction: " + conn.error());
  auto tx = Transaction::begin(**conn);
  if (!tx) return fail("Failed to begin transaction: " + tx.error());
  // Tests whether a name was given, not whether it is empty. With neither name nor color, the
  // function only begins and commits.
  if (name) {
    if (Status s = execute(**conn, "Failed to update tag name: ", "UPDATE tags SET name = ?2 WHERE tag_id = ?1",
                           {tag_id, *name});
        !s) {
      return s;
    }
  }
  if (color) {
    if (Status s = execute(**conn, "Failed to update tag color: ", "UPDATE tags SET color = ?2 WHERE tag_id = ?1",
                           {tag_id, *color});
        !s) {
      // A name already set above is not kept either, as the commit is not reached.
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
  // The links go in the same transaction as the tag, so a failure of the second delete does not
  // leave the tag stripped of its links.
  if (Status s = execute(**conn, "Failed to remove tag mappings: ", "DELETE FROM transaction_tag_map WHERE tag_id = ?1",
                         {tag_id});
      !s) {
    return s;
  }
  if (Status s = execute(**conn, "Failed to delete tag: ", "DELETE FROM tags WHERE tag_id = ?1", {tag_id}); !s) {
    return s;
  }
  if (Status s = tx->commit(); !s) return fail("Failed to commit tag deletion: " + s.error());
  return {};
}

std::string find_or_create_tag(std::string_view name) {
  auto conn = db();
  // Without a store the import still gets an id; its links will not be stored either.
  if (!conn) return new_uuid_v4();
  // The connection is held across lookup and insert, so another thread that goes through the
  // store's lock cannot add the same name in between.
  return find_or_create_on(**conn, name);
}

// Prepares the insert once, so that each link call only runs it with new ids. The linker keeps a
// pointer to the connection, which must therefore outlive it.
Result<ImportTagLinker> ImportTagLinker::prepare(Connection& connection) {
  auto stmt = connection.prepare(kLinkInsert);
  if (!stmt) return std::move(stmt).take_error();
  return ImportTagLinker(connection, std::move(*stmt));
}

std::string ImportTagLinker::find_or_create(std::string_view name) { return find_or_create_on(*connection_, name); }

Status ImportTagLinker::link(std::string_view tx_id, std::string_view tag_id) {
  if (Status linked = link_.run_with({tx_id, tag_id}); !linked) return fail("Failed to link tag: " + linked.error());
  return {};
}

Status link_tag_to_transaction(std::string_view tx_id, std::string_view tag_id) {
  return db_execute("Failed to link tag: ", kLinkInsert, {tx_id, tag_id});
}

Status add_tags_to_transactions(const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  return for_each_pair(kLinkInsert, kPrepareLinkError, kLinkError, tx_ids, tag_ids);
}

Status remove_tags_from_transactions(const std::vector<std::string>& tx_ids,
                                     const std::vector<std::string>& tag_ids) {
  return for_each_pair(kLinkDelete, kPrepareUnlinkError, kUnlinkError, tx_ids, tag_ids);
}

Status add_tags_on(Connection& conn, const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids) {
  // Runs on the caller's connection, since add_tags_to_transactions would ask for the store's lock
  // while the caller holds it.
  return for_each_pair_on(conn, kLinkInsert, kPrepareLinkError, kLinkError, tx_ids, tag_ids);
}

Status remove_tags_on(Connection& conn, const std::vector<std::string>& tx_ids,
                      const std::vector<std::string>& tag_ids) {
  return for_each_pair_on(conn, kLinkDelete, kPrepareUnlinkError, kUnlinkError, tx_ids, tag_ids);
}

Result<std::vector<json>> get_tags_for_transaction(std::string_view tx_id) {
  return db_read_all(
      "SELECT t.tag_id, t.name, t.color, t.kind FROM transaction_tag_map m JOIN tags t ON t.tag_id = m.tag_id "
      "WHERE m.tx_id = ?1",
      {tx_id}, map_transaction_tag);
}

Result<std::unordered_map<std::string, std::vector<json>>> get_all_transaction_tags() {
  // Gains one tag per row read; a transaction without such a row has no entry, so a caller's
  // lookup may find nothing.
  std::unordered_map<std::string, std::vector<json>> by_tx;
  Status read = db_read_each(
      "SELECT m.tx_id, t.tag_id, t.name, t.color FROM transaction_tag_map m JOIN tags t ON t.tag_id = m.tag_id", {},
      [](RowReader& row) -> Result<std::pair<std::string, json>> {
        std::string tx_id = row.text(0);
        // Column 0 is the transaction id, so mapping starts at 1: columns 1, 2 and 3 become
        // tag_id, name and color.
        auto tag = map_members(row, kExportedTag, 1);
        if (!tag) return std::move(tag).take_error();
        return std::pair(std::move(tx_id), std::move(tag).value());
      },
      [&by_tx](std::pair<std::string, json> link) { by_tx[std::move(link.first)].push_back(std::move(link.second)); });
  if (!read) return std::move(read).take_error();
  return by_tx;
}

}  // namespace wexo::teller::cache
