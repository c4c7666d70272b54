// The "networth_timeline" layout, built from the net-worth snapshot.
//
// The snapshot tells assets from liabilities only in its account lists: a
// linked bank account of a debt type ("credit", "loan", "line_of_credit")
// and a manual account whose kind begins with "liability" carry a balance
// already made minus its magnitude; every other account is an asset and
// counts as it stands (an overdrawn checking account is a negative asset).
// Its monthly "timeline", by contrast, holds one net sum of the manual
// accounts per month: bank balances do not enter it and assets and
// liabilities are already summed together. A row per timeline month would
// therefore either leave the bank money out of every past month or invent
// an asset/liability split the snapshot does not hold. So the layout writes
// the one complete picture the snapshot gives, the accounts as they stand
// today, as one row: the date, the sum of the assets, the sum of the
// liabilities' magnitudes and the snapshot's net worth (which equals the
// first minus the second).
#include <cmath>
#include <utility>

#include "common/calendar.h"
#include "teller/cache/balance_history.h"
#include "teller/exports/escape_csv.h"
#include "teller/exports/layouts.h"
#include "teller/manual_accounts.h"

namespace wexo::teller::exports {
namespace {

struct Totals {
  double assets = 0;
  double liabilities = 0;

  void add(double signed_value, bool liability) {
    if (liability) {
      liabilities += std::abs(signed_value);
    } else {
      assets += signed_value;
    }
  }
};

// The snapshot's list `key`, or nothing to walk when it is not an array.
const json& list_of(const json& snapshot, const char* key) {
  static const json kEmpty = json::array();
  const auto it = snapshot.find(key);
  return it != snapshot.end() && it->is_array() ? *it : kEmpty;
}

Totals account_totals(const json& snapshot) {
  Totals totals;
  for (const json& bank : list_of(snapshot, "teller_accounts")) {
    totals.add(number_member(bank, "balance"), cache::is_debt_account_type(text_member(bank, "type")));
  }
  for (const json& manual : list_of(snapshot, "manual_accounts")) {
    totals.add(number_member(manual, "value"),
               manual_accounts::is_liability_kind(text_member(manual, "account_kind", "asset_cash")));
  }
  return totals;
}

}  // namespace

Result<std::string> networth_timeline_csv(const json& scope, std::chrono::year_month_day today) {
  const auto date = format_date(today);
  if (!date) return fail("Cannot write today's date");  // a year outside 0000 to 9999
  auto snapshot = manual_accounts::networth_snapshot_on(scope, today);
  if (!snapshot) return std::move(snapshot).take_error();
  const Totals totals = account_totals(*snapshot);

  std::string csv = kNetworthTimelineHeader;
  csv += '\n';
  append_row(csv, {*date, two_decimals(totals.assets), two_decimals(totals.liabilities),
                   two_decimals(number_member(*snapshot, "net_worth"))});
  return csv;
}

}  // namespace wexo::teller::exports
