// The records that the bank side and the store exchange.
#pragma once

#include <cstdint>
#include <string>

#include "common/interned_text.h"
#include "common/json.h"

namespace wexo::teller {

// A transaction as fetched from the bank API. The fields drawn from small
// sets are interned, as in CachedTransaction below.
struct TellerTransaction {
  std::string id;
  std::string amount;  // the API's decimal text unchanged
  InternedText date;   // "YYYY-MM-DD"
  std::string description;
  InternedText category;      // the API's details category
  InternedText counterparty;  // the API's details counterparty name
  InternedText tx_type;
  InternedText status;      // "pending" or "posted"
  InternedText account_id;  // the account whose transactions were fetched
};

// One row of `transactions` as the rest of the program handles it. The
// fields drawn from small sets are interned (common/interned_text.h): at a
// hundred thousand rows a list of these is read whole by every analysis,
// and they made up half of its size.
struct CachedTransaction {
  std::string id;
  InternedText account_id;
  std::string amount;  // decimal text exactly as the bank or the import gave it
  InternedText date;   // "YYYY-MM-DD"
  std::string description;
  // Written: the bank's own category. Read back: the classification's
  // category, "Uncategorized" when there is none or it is empty.
  InternedText category;
  InternedText counterparty;
  InternedText tx_type;
  InternedText status;
  bool excluded = false;
  InternedText merchant_override;
  InternedText source_type = "teller";  // "teller" for bank rows; stored on insert only
  InternedText import_job_id;           // the CSV import job of an imported row; stored on insert only

  // The bank's nine fields copied; not excluded, no merchant override, source "teller".
  static CachedTransaction from_teller(const TellerTransaction& tx);
  // The nine bank fields moved over; the store's own fields are dropped.
  TellerTransaction into_teller() &&;
};

// The classification of one transaction.
struct TxIntelligence {
  std::string tx_id;
  std::string tx_type;
  std::string tx_subtype;
  std::string category;  // empty counts as no category
  std::string subcategory;
};

// The rows that one purge removed.
struct PurgeStats {
  std::int64_t accounts = 0;
  std::int64_t transactions = 0;
  std::int64_t balance_history = 0;
  std::int64_t intelligence = 0;
  std::int64_t edits = 0;
  std::int64_t splits = 0;
  std::int64_t tag_map = 0;
  std::int64_t notes = 0;
  std::int64_t global_caches_cleared = 0;
};

// The nine counts as one JSON object, keys in field order.
ordered_json to_json(const PurgeStats& stats);

// The classified snapshot as the store returns it: the transaction
// fingerprint stored with it and the parsed payload.
struct ClassifiedSnapshot {
  std::string tx_fingerprint;
  json payload;
};

}  // namespace wexo::teller
