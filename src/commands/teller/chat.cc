/*
 * Hands the question to the chat engine and returns its result unchanged.
 */
#include "commands/teller/chat.h"

#include "teller/chat/engine.h"

namespace wexo::commands::teller {

Result<json> teller_chat(const host::Call& call) { return wexo::teller::chat::teller_chat(call.text("query")); }

}  // namespace wexo::commands::teller
