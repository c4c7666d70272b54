// The live refresh's bills pass over the rows it holds. Once the refresh has
// stored the new rows and written the classifications back, its listing and
// the stored rows it did not list are the store's rows as they now stand:
// handed to the bill generator in the store's order, they spare the bills a
// second reading of every stored row.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "teller/bills/recurring_inputs.h"
#include "teller/dashboard/merchant_categories.h"
#include "teller/dashboard/outcome_fold.h"
#include "teller/finance/categories.h"
#include "teller/types.h"

namespace wexo::teller::dashboard {

// A stored row of an account the refresh does not list, with its place in
// StoredRows::rows.
struct UnlistedRow {
  std::uint32_t order = 0;
  CachedTransaction tx;
};

// What the pass reads; every member views the refresh's own lists.
struct ListedRows {
  const std::vector<TellerTransaction>& transactions;  // as listed, pending twins removed
  const std::vector<RowPlace>& places;                 // one per transaction
  const std::vector<UnlistedRow>& unlisted;
  std::size_t stored_count = 0;  // the number of StoredRows::rows
  // The categories written back (for the transactions whose place says
  // `written`), and the stored categories of the new transactions.
  const ShownCategories& written;
  const finance::CategoryMap& fresh;
};

// Hands every row to `take` as each_stored_bill_source would hand the
// store's rows now: in the store's order (newest date first, on equal dates
// the later stored first, new rows after every stored one), each with the
// category the store now gives it. The removed pending twins are not handed
// over; the generator passes over pending rows. Only when the fold's places
// are exact.
void each_listed_bill_source(const ListedRows& rows,
                             const std::function<void(const bills_calendar::BillSource&)>& take);

}  // namespace wexo::teller::dashboard
