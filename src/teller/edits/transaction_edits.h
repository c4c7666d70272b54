// The user's corrections of single transactions and of lists of them: a
// category of their own, a note, tags, exclusion and a split into lines.
// Each change goes to the store's own tables and is also appended to the
// edit ledger (`transaction_edits`), one row per affected transaction, with
// the actor "local_user".
//
// Every operation is synchronous, holds no lock of its own and takes the
// store's lock once per store call, so the steps of one operation may
// interleave with other commands (the category override excepted: its
// classification rows and ledger rows are one database transaction).
// Failures are texts for the page; store failures come back unchanged.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/edit_ledger.h"

namespace wexo::teller::transaction_edits {

// The ids of a JSON list argument: the string items of an array, in order,
// duplicates kept; other items are skipped, and a value that is not an array
// gives no ids.
std::vector<std::string> id_list(const json& value);

// Appends one ledger row (a new version-4 UUID, `tx_id`, `op_type`,
// `payload` as compact JSON, actor "local_user"). Never fails: a row that
// cannot be written is dropped, since the ledger never fails the edit that
// it records.
void record_edit(std::string_view tx_id, std::string_view op_type, const json& payload);

// record_edit for every id of `tx_ids`, in order, with one payload: the
// rows go in one database transaction, and a row that cannot be written is
// dropped. Never fails.
void record_edits(const std::vector<std::string>& tx_ids, std::string_view op_type, const json& payload);

// The ledger rows that record_edits writes, for a caller that writes them
// inside a change of its own.
std::vector<cache::EditRow> ledger_rows(const std::vector<std::string>& tx_ids, std::string_view op_type,
                                        const json& payload);

// Sets the user category of every id of `tx_ids` together with one
// "category_override" ledger row {"category", "subcategory"} per id, in one
// database transaction: all or nothing, failing with the store's text.
Status set_user_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory);

// Sets the user category of every id of `tx_ids_json` (id_list), with one
// "category_override" ledger row {"category", "subcategory"} per id, all in
// one database transaction: on failure nothing is changed and the store's
// text comes back. Then every listed id that is a stored transaction is
// handed to rule learning (rules/learning.h), whose outcome is ignored.
// Answers {"ok": true, "tx_count", "category",
// "subcategory"}; tx_count counts the ids, duplicates included.
Result<json> category_override(const json& tx_ids_json, std::string_view category, std::string_view subcategory);

// Stores the note of `tx_id` (replacing the old one) and records "note_set"
// {"note"}. Fails with "Note exceeds maximum length of 1000 characters" for
// more than 1000 characters (nothing stored), or with the store's text.
// Answers {"ok": true, "tx_id"}.
Result<json> note_set(std::string_view tx_id, std::string_view note);

// Links (tags_add) or unlinks (tags_remove) every tag of `tag_ids_json` to or
// from every transaction of `tx_ids_json`, then records one "tags_add" or
// "tags_remove" row {"tag_ids": tag_ids_json as received} per transaction
// id, also when there are no tags. On a store failure no row is recorded
// (the pairs before the failing one keep the change). Answers {"ok": true,
// "tx_count", "tag_count"}.
Result<json> tags_add(const json& tx_ids_json, const json& tag_ids_json);
Result<json> tags_remove(const json& tx_ids_json, const json& tag_ids_json);

// Sets (does not invert) the exclusion flag of every listed transaction and
// records "exclude_toggle" {"excluded"} per id. Answers {"ok": true,
// "tx_count", "excluded"}.
Result<json> exclude_toggle(const json& tx_ids_json, bool excluded);

// Replaces the split lines of the stored transaction `tx_id` with the lines
// of `split_lines_json` (objects with a JSON number "amount" and optional
// text "category", "subcategory", "memo"), which must add up to the
// transaction's amount within 0.01, sign included, and records "split_set"
// with the lines as received. Fails, in this order of checks, with
// "Transaction not found: <id>", "Invalid parent amount: <amount text>",
// "split_lines must be an array", "Missing amount on split line <i>" (i from
// 0), "Split total (<sum>) does not match parent amount (<amount>)" (two
// decimals each), or the store's text; nothing is stored before the checks
// pass. Answers {"ok": true, "tx_id", "split_count"}.
Result<json> split_set(std::string_view tx_id, const json& split_lines_json);

// Deletes the split lines of `tx_id` (none, or no such transaction, is no
// error) and records "split_clear" {}. Answers {"ok": true, "tx_id"}.
Result<json> split_clear(std::string_view tx_id);

// The transaction's edit state: {"tx_id", "note" (empty when none), "tags":
// [{"tag_id", "name", "color", "kind"}...] of the linked tags that exist,
// "splits": [{"split_id", "tx_id", "line_no", "amount", "category",
// "subcategory", "memo"}...] by line number}. An id without edits gives an
// empty note and empty lists. Fails only when the store cannot be read.
Result<json> edit_state(std::string_view tx_id);

}  // namespace wexo::teller::transaction_edits
