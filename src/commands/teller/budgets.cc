/*
 * Forwards the budget month commands to the rollover domain, whose answers and errors return
 * unchanged.
 */
#include "commands/teller/budgets.h"

#include "teller/budgets/rollover.h"

namespace wexo::commands::teller {

namespace domain = wexo::teller::budget_rollover;

Result<json> budget_month_get(const host::Call& call) { return domain::get_month(call.text("month")); }

Result<json> budget_month_set(const host::Call& call) {
  // The categories go on as the JSON value that came in, so checking their shape is left to
  // set_month.
  return domain::set_month(call.text("month"), call.value("categories_json"));
}

Result<json> budget_rollover_preview(const host::Call& call) {
  return domain::rollover_preview(call.text("from_month"), call.text("to_month"));
}

Result<json> budget_rollover_apply(const host::Call& call) {
  // Takes just the two months; nothing from an earlier preview is handed over.
  return domain::rollover_apply(call.text("from_month"), call.text("to_month"));
}

Result<json> budget_month_close(const host::Call& call) {
  return domain::close_month(call.text("month"), call.value("close_mode_json"));
}

}  // namespace wexo::commands::teller
