/*
 * Picks the fees out of a transaction list, labels each one and totals them. Each posted
 * transaction first needs a paid amount from `fee_amount`; it then counts by its type or, failing
 * that, by a keyword in its description. The lower-cased description serves both the keyword test
 * and `fee_type`, while the report shows the original text. One template serves JSON values and
 * stored records alike.
 */
#include "teller/detectors/fees.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/money.h"
#include "common/text.h"
#include "teller/analytics/subcategory.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_value.h"

namespace wexo::teller::analytics {
namespace {

using finance::tx_text;
using finance::tx_text_or_empty;

// Whole words, like the bank-fee keywords of the subcategories: as
// substrings, "nsf" and "atm" would hit "transfer" and "treatment".
const Keyword FEE_KEYWORDS[] = {
    word("bank fee"),    word("service fee"),     word("overdraft"), word("nsf fee"),
    word("wire fee"),    word("atm fee"),         word("monthly fee"), word("maintenance fee"),
    word("foreign transaction fee"), word("late fee"), word("returned item"),
};

struct FeeType {
  std::vector<Keyword> words;
  std::string_view type;
};

// Row order decides when several words match: "foreign atm fee" is an "ATM Fee" because that row
// comes before the foreign one. The table is built on first use and kept, so the returned `type`
// views stay valid.
const std::vector<FeeType>& fee_types() {
  static const std::vector<FeeType> types = {
      {{word("overdraft"), word("nsf")}, "Overdraft / NSF"},
      {{word("atm")}, "ATM Fee"},
      {{word("wire")}, "Wire Fee"},
      {{word("foreign")}, "Foreign Transaction"},
      {{word("late")}, "Late Fee"},
      {{word("monthly"), word("maintenance")}, "Account Maintenance"},
  };
  return types;
}

// The paid amount of a fee: its spending amount, or for a transaction typed
// "fee" (which has no spending amount) the magnitude of its amount.
template <class Tx>
std::optional<double> fee_amount(const Tx& tx, std::string_view tx_type) {
  if (const auto spent = finance::spending_amount(tx)) return spent;
  // Just "fee" gets the fallback; a "service_charge" without a spending amount is dropped by the
  // caller.
  if (tx_type != "fee") return std::nullopt;
  const auto amount = finance::tx_amount(tx);
  if (!amount || *amount == 0) return std::nullopt;
  // The sign is discarded, so -12.50 and 12.50 both count as 12.50.
  return std::fabs(*amount);
}

template <class Tx>
json fees_of(std::span<const Tx> transactions) {
  json fees = json::array();
  double total = 0;
  for (const Tx& tx : transactions) {
    // Checked here because the fallback in `fee_amount` does not look at the status. A transaction
    // with no status text compares unequal and goes on.
    if (tx_text(tx, "status") == std::optional<std::string_view>("pending")) continue;
    const std::string_view tx_type = tx_text_or_empty(tx, "tx_type");
    const auto amount = fee_amount(tx, tx_type);
    if (!amount) continue;
    const std::string_view description = tx_text_or_empty(tx, "description");
    const std::string lower = ascii_lower(description);
    const bool typed_fee = tx_type == "service_charge" || tx_type == "fee";
    // Keywords matter only for other types: a "pos" transaction described as "ATM FEE" is still
    // listed.
    if (!typed_fee && !has_kw(lower, {}, FEE_KEYWORDS)) continue;
    fees.push_back({{"amount", fmt_money(*amount)},
                    {"date", tx_text_or_empty(tx, "date")},
                    {"description", description},
                    {"fee_type", fee_type(lower)}});
    // Sums the unrounded amounts; formatting happens once, at the end.
    total += *amount;
  }
  // Compares date texts bytewise, which is chronological for year-month-day dates. A missing date
  // is stored as empty text and so sorts last.
  std::stable_sort(fees.begin(), fees.end(), [](const json& a, const json& b) {
    return a["date"].get_ref<const std::string&>() > b["date"].get_ref<const std::string&>();
  });
  // Must precede the move of `fees` into the result, after which its size would read as 0.
  const std::size_t count = fees.size();
  return {{"fees", std::move(fees)}, {"summary", {{"count", count}, {"total_amount", fmt_money(total)}}}};
}

}  // namespace

std::string_view fee_type(std::string_view lower_description) {
  for (const FeeType& t : fee_types()) {
    if (has_kw(lower_description, {}, t.words)) return t.type;
  }
  // Reached by fees that no row names, such as "returned item" or "service fee".
  return "Bank Fee";
}

json detect_fees(const std::vector<json>& transactions) { return fees_of(std::span<const json>(transactions)); }

json detect_fees_over_records(std::span<const finance::TxRecord> transactions) { return fees_of(transactions); }

}  // namespace wexo::teller::analytics
