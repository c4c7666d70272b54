/*
 * Returns the smart analysis and the insights as the domain gives them, reading no argument from
 * the call.
 */
#include "commands/teller/smart.h"

#include "teller/smart/analysis_run.h"
#include "teller/smart/insights.h"

namespace wexo::commands::teller {

Result<json> teller_smart_analyze(const host::Call&) { return wexo::teller::smart::smart_analyze(); }

Result<json> teller_get_insights(const host::Call&) { return wexo::teller::smart::get_insights(); }

}  // namespace wexo::commands::teller
