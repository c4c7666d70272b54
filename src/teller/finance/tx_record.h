// A stored transaction read in place: the transaction record beside the
// details of its account, answering the same member names with the same
// texts as the transaction value that build_tx_values makes of it
// (simulator/input.h), without building that value.
//
// The readers that run over a whole history (the forecast's) take these,
// so that a hundred thousand transactions cost no object apiece.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teller/types.h"

namespace wexo::teller::finance {

// The account of a transaction as its enrollment lists it; an account that
// no enrollment lists is a "depository" with empty texts.
struct TxAccount {
  std::string type = "depository";
  std::string name;
  std::string last_four;
  std::string institution;  // the enrollment's institution name
};

// One transaction and its account; both outlive the record.
struct TxRecord {
  const CachedTransaction* tx = nullptr;
  const TxAccount* account = nullptr;
};

// The text that the transaction value holds under `key` ("amount", "date",
// "category" ("Uncategorized" for an empty one), "counterparty_name",
// "account_type", ...), or nothing for a key that the value has no member
// for. The view points into the record's transaction or account.
inline std::optional<std::string_view> tx_text(const TxRecord& r, std::string_view key) {
  const CachedTransaction& tx = *r.tx;
  if (key == "amount") return tx.amount;
  if (key == "date") return tx.date;
  if (key == "description") return tx.description;
  if (key == "category") return tx.category.empty() ? std::string_view("Uncategorized") : tx.category;
  if (key == "status") return tx.status;
  if (key == "tx_type") return tx.tx_type;
  if (key == "account_type") return r.account->type;
  if (key == "id") return tx.id;
  if (key == "account_id") return tx.account_id;
  if (key == "counterparty_name") return tx.counterparty;
  if (key == "account_name") return r.account->name;
  if (key == "account_last_four") return r.account->last_four;
  if (key == "institution") return r.account->institution;
  return std::nullopt;
}

// tx_text, or the empty text when absent.
inline std::string_view tx_text_or_empty(const TxRecord& r, std::string_view key) {
  return tx_text(r, key).value_or("");
}

// The "amount" text read as one complete decimal number (parse_decimal), or
// nothing.
std::optional<double> tx_amount(const TxRecord& r);

}  // namespace wexo::teller::finance
