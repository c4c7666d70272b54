// The transaction explanation command of the transaction screen.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// Answers the explanation of "description" with "amount" inserted as the
// page shows it ({"clean_summary", "error"?, "explanation", "parsed_company",
// "source"}); rejects only with "No description provided". Runs as a task: it
// may wait for one model request.
Result<json> teller_explain_transaction(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kExplainCommands[] = {
    {"teller_explain_transaction", {arg::text("description"), arg::text("amount")}, teller_explain_transaction},
};

}  // namespace wexo::commands::teller
