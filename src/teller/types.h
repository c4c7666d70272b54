// The records that the bank side and the store exchange.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"

namespace wexo::teller {

// A transaction as fetched from the bank API.
struct TellerTransaction {
  std::string id;
  std::string amount;  // the API's decimal text unchanged
  std::string date;    // "YYYY-MM-DD"
  std::string description;
  std::string category;      // the API's details category
  std::string counterparty;  // the API's details counterparty name
  std::string tx_type;
  std::string status;      // "pending" or "posted"
  std::string account_id;  // the account whose transactions were fetched
};

// One row of `transactions` as the rest of the program handles it.
struct CachedTransaction {
  std::string id;
  std::string account_id;
  std::string amount;  // decimal text exactly as the bank or the import gave it
  std::string date;    // "YYYY-MM-DD"
  std::string description;
  // Written: the bank's own category. Read back: the classification's
  // category, "Uncategorized" when there is none or it is empty.
  std::string category;
  std::string counterparty;
  std::string tx_type;
  std::string status;
  bool excluded = false;
  std::string merchant_override;
  std::string source_type = "teller";  // "teller" for bank rows; stored on insert only
  std::string import_job_id;           // the CSV import job of an imported row; stored on insert only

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
