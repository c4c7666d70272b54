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
  // normalize_merchant of the description, when the maker of the records
  // worked it out once for all their readers: from one MerchantKeyMemo over
  // all of them, so that equal descriptions share one key object and
  // distinct ones have their own. It outlives the record. Null when each
  // reader works it out itself.
  const std::string* merchant_key = nullptr;
};

// The merchant key of the record's description: its own when it carries
// one, else the one that `keys` (a MerchantKeyMemo) gives.
template <class Memo>
const std::string& merchant_key_of(const TxRecord& r, Memo& keys) {
  return r.merchant_key ? *r.merchant_key : keys.key_of(r.tx->description);
}

// The text that the transaction value holds under `key` ("amount", "date",
// "category" ("Uncategorized" for an empty one), "counterparty_name",
// "account_type", ...), or nothing for a key that the value has no member
// for. The view points into the record's transaction or account.
inline std::optional<std::string_view> tx_text(const TxRecord& r, std::string_view key) {
  const CachedTransaction& tx = *r.tx;
  // Told apart by length first: the detectors ask for a member of every
  // record several times, and most lengths name one member only.
  switch (key.size()) {
    case 2:
      if (key == "id") return tx.id;
      break;
    case 4:
      if (key == "date") return tx.date;
      break;
    case 6:
      if (key == "amount") return tx.amount;
      if (key == "status") return tx.status;
      break;
    case 7:
      if (key == "tx_type") return tx.tx_type;
      break;
    case 8:
      if (key == "category")
        return tx.category.empty() ? std::string_view("Uncategorized") : std::string_view(tx.category);
      break;
    case 10:
      if (key == "account_id") return tx.account_id;
      break;
    case 11:
      if (key == "description") return tx.description;
      if (key == "institution") return r.account->institution;
      break;
    case 12:
      if (key == "account_type") return r.account->type;
      if (key == "account_name") return r.account->name;
      break;
    case 17:
      if (key == "counterparty_name") return tx.counterparty;
      if (key == "account_last_four") return r.account->last_four;
      break;
    default:
      break;
  }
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
