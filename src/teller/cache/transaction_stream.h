// Every stored transaction handed over one at a time, for an analysis that
// needs the whole history but keeps only a digest of each record (the
// anomaly detector): the rows are read in date order and the pending-twin
// rule is applied one date at a time, so the full list never exists.
//
// Safe to call from any thread; takes the store's lock while it reads.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace wexo::teller::cache {

// What the stream gives of one stored transaction.
struct StreamedTransaction {
  std::string account_id;
  std::string amount;  // the stored decimal text
  std::string date;
  std::string status;
  bool excluded = false;
  std::string description;
  std::string counterparty;
  std::string category;  // the classification's category; "Uncategorized" when none or empty
};

// Hands every stored transaction to `take`, in the common loader's order
// (newest date first, on equal dates the later stored first), without the
// pending transactions that have a posted twin (remove_pending_twins: a twin
// has the same date, so the rule sees every twin among one date's rows).
// At most one date's rows are held at a time. `take` may run while the
// store's lock is held, so it must not call the store; what it is given
// lives only for its call. Fails with the engine's message when the store cannot be
// opened or the statement cannot be prepared, before anything is handed
// over; a row that cannot be read (a value that is not text) is logged and
// left out, and an error while stepping is logged and ends the stream.
Status for_each_transaction_by_date(const std::function<void(const StreamedTransaction&)>& take);

}  // namespace wexo::teller::cache
