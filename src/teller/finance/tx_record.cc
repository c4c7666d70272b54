/*
 * Turns the amount text behind a record's `tx` pointer, which must not be null, into a number.
 */
#include "teller/finance/tx_record.h"

#include "common/money.h"

namespace wexo::teller::finance {

std::optional<double> tx_amount(const TxRecord& r) { return parse_decimal(r.tx->amount); }

}  // namespace wexo::teller::finance
