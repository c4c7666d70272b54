// The cached dashboard: the accounts and transactions as the last live
// refresh left them in the store, answered without asking the bank.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::dashboard {

// The error text when the store holds no account.
inline constexpr const char* kNoCache = "no_cache";

// {"accounts", "from_cache": true, "transactions"}: every stored account
// object unchanged, in the store's order, then the imported accounts
// (load_imported_accounts), and the stored transactions of those accounts,
// pending twins of posted ones removed, newest date first (equal dates in
// account order, then the store's order), each with its stored
// classification's category or "Uncategorized". Fails with "no_cache" when
// neither an account nor an imported transaction is stored (or the accounts
// cannot be read, which is logged). Reads the store only; writes nothing.
// Thread-safe.
Result<json> cached_dashboard();

using SharedText = std::shared_ptr<const std::string>;

// cached_dashboard() as the compact JSON text that the page receives (keys
// in ascending order, text that is not UTF-8 with U+FFFD in place of its
// ill-formed bytes), written row by row without building the value: at a
// hundred thousand rows the value and its serialisation cost many times the
// writing. The text is kept and answered again while the store's version
// (cache/store_version.h) is the one read before it was written, so no write
// is ever missing from it. Never null on success; the text stays valid for as
// long as the caller holds it. Fails as cached_dashboard() does. Thread-safe;
// calls wait while another writes the text.
Result<SharedText> cached_dashboard_text();

// The text of cached_dashboard_text() with only its `newest` first
// transactions (all of them when it holds fewer): the same accounts and
// members, so that a screen can show the newest rows before the whole list
// has travelled. Read from the store's date index alone, a date at a time, so
// that right after a write it costs about the rows it answers rather than
// the whole listing; the kept text is neither read nor written. Fails as
// cached_dashboard() does. Thread-safe.
Result<std::string> cached_dashboard_newest_text(std::size_t newest);

// Writes and keeps the text of cached_dashboard_text() ahead of the first
// request, so that it is answered without reading the store. Failures are
// left to the request, which meets them again. Thread-safe; takes as long as
// writing the text does.
void warm_cached_dashboard();

}  // namespace wexo::teller::dashboard
