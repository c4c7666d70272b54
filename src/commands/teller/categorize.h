// The categorisation command: brings every stored transaction's
// classification up to date (see teller/categorize/pending.h).
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"classified", "llm_count", "seed_overrides"}, all counts; never fails.
Result<json> teller_categorize_pending(const host::Call& call);

inline constexpr host::CommandSpec kCategorizeCommands[] = {
    {"teller_categorize_pending", {}, teller_categorize_pending},
};

}  // namespace wexo::commands::teller
