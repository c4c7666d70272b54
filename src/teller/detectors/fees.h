// The bank fees among a list of analytics transaction values: each fee with
// its fee type, newest first, and their total.
//
// Pure and thread-safe; never fails.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::analytics {

// The fee report: {"fees": [{"amount", "date", "description", "fee_type"}],
// "summary": {"count", "total_amount"}}, money as fmt_money texts.
//
// A posted transaction is a fee when its "tx_type" is "service_charge" or
// "fee", or its lower-cased description holds one of the fee keywords ("bank
// fee", "overdraft", "returned item", ...) as whole words (no ASCII letter
// on either side). Its amount is its spending amount; a transaction typed
// "fee", which has none, counts by the magnitude of its "amount". Items are
// newest first by date text (stable), so items of one date keep input order.
json detect_fees(const std::vector<json>& transactions);

// The same over stored records (tx_record.h).
json detect_fees_over_records(std::span<const finance::TxRecord> transactions);

// The fee type of a fee from its lower-cased description, first match of
// whole words: "overdraft" or "nsf" give "Overdraft / NSF", then "atm" "ATM
// Fee", "wire" "Wire Fee", "foreign" "Foreign Transaction", "late" "Late
// Fee", "monthly" or "maintenance" "Account Maintenance"; otherwise "Bank
// Fee". The result is a constant.
std::string_view fee_type(std::string_view lower_description);

}  // namespace wexo::teller::analytics
