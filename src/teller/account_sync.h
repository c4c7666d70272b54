// One account's sync into the store: the ids already stored, the new
// transactions from the bank, and the upsert.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.h"
#include "teller/client.h"

namespace wexo::teller {

// Downloads the account's transactions that the store does not hold yet and
// stores them. Answers how many of them the store holds afterwards (the rows
// actually stored), or the bank's or the store's error text. Thread-safe.
Result<std::size_t> sync_account_into_store(const client::BankClient& client, std::string_view token,
                                            std::string_view account_id);

}  // namespace wexo::teller
