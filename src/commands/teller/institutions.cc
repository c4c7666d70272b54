/*
 * Answers the page's bank list with the domain function's result, reading no argument.
 */
#include "commands/teller/institutions.h"

#include "teller/institutions.h"

namespace wexo::commands::teller {

Result<json> teller_list_institutions(const host::Call&) { return wexo::teller::list_institutions(); }

}  // namespace wexo::commands::teller
