// Stored transactions as an analysis of one period (the cash-flow sankey)
// reads them: only the columns its rules use, each row with its
// classification's category and type joined in, and the pending twins
// removed. Unlike the common loader (transactions.h), this reads only the
// dates asked for, through the date index, and builds no map of the
// classifications.
//
// Every operation takes the store's lock while it reads and is safe to call
// from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo::teller::cache {

// One stored transaction with its classification.
struct ClassifiedTransaction {
  std::string account_id;
  std::string amount;  // the stored decimal text
  std::string date;
  std::string status;
  bool excluded = false;
  std::string counterparty;
  std::string tx_type;          // the bank's type
  std::string category;         // the classification's category; "Uncategorized" when none or empty
  std::string classified_type;  // the classification's `tx_type`; empty without a classification
};

// The stored transactions whose date starts with `date_prefix` (all of them
// for the empty prefix), in the common loader's order (newest date first,
// on equal dates the later stored first), without the pending transactions
// that have a posted twin (remove_pending_twins; a twin has the same date,
// so the rule sees every twin of the rows it is given). Fails with the
// engine's message when the store cannot be opened or the statement cannot
// be prepared; rows that cannot be read (a value that is not text) are
// logged and left out.
Result<std::vector<ClassifiedTransaction>> load_classified_transactions(std::string_view date_prefix);

}  // namespace wexo::teller::cache
