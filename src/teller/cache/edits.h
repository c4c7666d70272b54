// The user's edits of a transaction's own data: the chosen category (written
// into its classification, `transaction_intelligence`), the merchant name
// shown in place of the bank's (`transactions.merchant_override`) and the
// exclusion mark (`transactions.excluded`). The bank's own columns stay as
// received. None of these writes an edit-ledger row; the callers record
// their edits themselves (edit_ledger.h).
//
// Each operation prepares its statement once and runs it for the ids in the
// given order: it stops at the first id that fails, the ids before it
// keeping the change. The runs share one database transaction, committed
// also after a failing id, so a long list costs one commit (an engine error
// that ends the transaction itself, such as a full disk, loses the earlier
// ids too). An empty list writes nothing and succeeds once the statement is
// prepared. Failures carry the quoted text followed by the engine's message;
// nothing is logged.
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "teller/cache/edit_ledger.h"

namespace wexo::teller::cache {

// Sets each transaction's classified category and subcategory and
// `classified_at` to now, keeping its `tx_type` and `tx_subtype` (empty
// texts for a transaction without a classification, which gets one even
// when no such transaction is stored). Fails with "Failed to prepare
// category override: " or "Failed to override category: ".
Status override_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory);

// override_category and the appending of `ledger` (normally one
// "category_override" row per id) as one database transaction, so that no
// category the user set lacks the ledger row that marks it as theirs: all
// of it is written or none. Fails with "Failed to begin transaction: ", the
// texts of override_category and insert_transaction_edits, or "Failed to
// commit category override: ", each followed by the engine's message.
Status override_category_recorded(const std::vector<std::string>& tx_ids, std::string_view category,
                                  std::string_view subcategory, const std::vector<EditRow>& ledger);

// Sets each stored transaction's merchant override; an id that is not
// stored changes nothing. Fails with "Failed to prepare merchant override: "
// or "Failed to set merchant override: ".
Status set_merchant_override(const std::vector<std::string>& tx_ids, std::string_view merchant_override);

// Stores `excluded` (1 excluded, 0 not; the value is stored as given) on
// each stored transaction; an id that is not stored changes nothing. Fails
// with "Failed to prepare exclude update: " or "Failed to set excluded: ".
Status set_excluded(const std::vector<std::string>& tx_ids, std::int32_t excluded);

// override_category, set_merchant_override and set_excluded on a connection
// the caller holds under the store's lock, inside the caller's database
// transaction: the ids before a failing one keep the change unless the
// caller rolls back. Same failure texts.
Status override_category_on(Connection& conn, const std::vector<std::string>& tx_ids, std::string_view category,
                            std::string_view subcategory);
Status set_merchant_override_on(Connection& conn, const std::vector<std::string>& tx_ids,
                                std::string_view merchant_override);
Status set_excluded_on(Connection& conn, const std::vector<std::string>& tx_ids, std::int32_t excluded);

}  // namespace wexo::teller::cache
