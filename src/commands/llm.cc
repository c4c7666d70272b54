/*
 * Passes the settings screen's calls on to the wexo::llm functions of the same names and returns
 * their results or errors.
 */
#include "commands/llm.h"

#include "llm/config_store.h"
#include "llm/connection_test.h"

namespace wexo::commands::llm {

Result<json> load_llm_config(const host::Call&) { return wexo::llm::load_llm_config(); }

Result<json> save_llm_config(const host::Call& call) {
  // Saving yields a bare status, so success needs a fixed reply for the page.
  if (Status saved = wexo::llm::save_llm_config(call.value("config")); !saved.ok()) {
    return std::move(saved).take_error();
  }
  return json{{"status", "saved"}};
}

Result<json> test_llm_connection(const host::Call& call) {
  // The values come from the call, which lets the page try a key it has not saved.
  return wexo::llm::test_llm_connection({.provider = call.text("provider"),
                                         .api_key = call.text("api_key"),
                                         .model = call.text("model"),
                                         .base_url = call.opt_text("base_url")});
}

}  // namespace wexo::commands::llm
