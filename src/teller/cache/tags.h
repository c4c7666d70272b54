// Tags and their links to transactions (`tags`, `transaction_tag_map`).
//
// A tag name is unique byte for byte, so names that differ in letter case
// are distinct tags. A link names a transaction and a tag by id only; the
// readers join links with `tags`, so a link to a missing tag drops out while
// a link to a transaction that is not stored still counts. Tag objects are
// generic JSON objects whose values are the columns' texts.
//
// Every operation takes the store's lock for its whole run. Thread-safe.
// Writers fail with the quoted text followed by the engine's message and
// log nothing; readers fail with the engine's message when their statement
// cannot be prepared and leave out (and log) the rows they cannot read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/connection.h"

namespace wexo::teller::cache {

// Every tag as {"tag_id", "name", "color", "kind", "created_at"}, ordered by
// name in byte order (capitals before small letters).
Result<std::vector<json>> list_tags();

// Stores a tag of kind "custom" with the caller's id. Fails with "Failed to
// create tag: ", among others when the id or the name is taken already.
Status create_tag(std::string_view tag_id, std::string_view name, std::string_view color);

// Sets the name and/or the color given (an empty text counts as given), all
// or nothing. An id that no tag has changes nothing and succeeds. Fails with
// "Failed to begin transaction: ", "Failed to update tag name: " (for
// instance a name another tag holds), "Failed to update tag color: " or
// "Failed to commit tag update: ".
Status update_tag(std::string_view tag_id, const std::optional<std::string>& name,
                  const std::optional<std::string>& color);

// Deletes the tag and every link to it, all or nothing. An id that no tag
// has succeeds. Fails with "Failed to begin transaction: ", "Failed to
// remove tag mappings: ", "Failed to delete tag: " or "Failed to commit tag
// deletion: ".
Status delete_tag(std::string_view tag_id);

// The id of a tag whose name equals `name` with ASCII letters folded (the
// first one the database finds), or else of a new tag of kind "import" with
// color "#6b7280" and a new version-4 UUID as id. Never fails: when the
// lookup fails a new tag is made, and when its insert fails the new id is
// given all the same.
std::string find_or_create_tag(std::string_view name);

// find_or_create_tag and link_tag_to_transaction for a store operation that
// holds the connection already; used only under that hold.
class ImportTagLinker {
 public:
  // Fails with the engine's message.
  static Result<ImportTagLinker> prepare(Connection& connection);
  // find_or_create_tag on the held connection.
  std::string find_or_create(std::string_view name);
  // Fails with "Failed to link tag: ".
  Status link(std::string_view tx_id, std::string_view tag_id);

 private:
  ImportTagLinker(Connection& connection, Statement link) : connection_(&connection), link_(std::move(link)) {}
  Connection* connection_;
  Statement link_;
};

// Links the tag to the transaction; an existing link is kept with its first
// `created_at`. Fails with "Failed to link tag: ".
Status link_tag_to_transaction(std::string_view tx_id, std::string_view tag_id);

// Links every tag to every transaction (transactions in order, tags in order
// within each), keeping existing links. Stops at the first failing pair with
// "Failed to add tag: "; the pairs before it stay linked. Fails with
// "Failed to prepare tag map insert: " before writing anything.
Status add_tags_to_transactions(const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids);

// Unlinks every tag from every transaction, in the order of
// add_tags_to_transactions; a pair that is not linked is no error. Fails
// with "Failed to prepare tag map delete: " or, stopping half way, "Failed
// to remove tag: ".
Status remove_tags_from_transactions(const std::vector<std::string>& tx_ids,
                                     const std::vector<std::string>& tag_ids);

// The two above on a connection the caller holds under the store's lock,
// inside the caller's database transaction; same failure texts.
Status add_tags_on(Connection& conn, const std::vector<std::string>& tx_ids, const std::vector<std::string>& tag_ids);
Status remove_tags_on(Connection& conn, const std::vector<std::string>& tx_ids,
                      const std::vector<std::string>& tag_ids);

// The transaction's tags as {"tag_id", "name", "color", "kind"}, in the
// database's order.
Result<std::vector<json>> get_tags_for_transaction(std::string_view tx_id);

// For every transaction with links: its tags as {"tag_id", "name", "color"}
// objects, in the order the join gives them.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_transaction_tags();

}  // namespace wexo::teller::cache
