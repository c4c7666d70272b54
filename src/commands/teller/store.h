// Commands over the transaction store.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// Deletes the automatic classifications (keeping those of transactions whose
// category the user chose) and answers {"deleted", "preserved_overrides"};
// rejects with the store's error text.
Result<json> teller_invalidate_auto_categories(const host::Call& call);

// Answers {"transactions": [...]} with the stored transactions that match
// the filter "filter_json" (a JSON value); rejects with the store's error.
Result<json> transaction_query_advanced(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kStoreCommands[] = {
    {"teller_invalidate_auto_categories", {}, teller_invalidate_auto_categories},
    {"transaction_query_advanced", {arg::value("filter_json")}, transaction_query_advanced},
};

}  // namespace wexo::commands::teller
