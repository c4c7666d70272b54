/*
 * Answers whether the transactions table has a row, using a single EXISTS query.
 */
#include "teller/cache/transaction_presence.h"

#include "teller/cache/statements.h"

namespace wexo::teller::cache {

bool has_transactions() {
  auto conn = db();
  return conn && integer_or_zero(**conn, "SELECT EXISTS (SELECT 1 FROM transactions)") != 0;
}

}  // namespace wexo::teller::cache
