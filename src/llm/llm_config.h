// The language-model settings of the two tiers and their resolution into one
// LlmConfig at the moment of each request.
//
// The settings file "llm_config.json" in the data directory names a provider
// and a model for the tiers "balanced" and "power"; the keys are in the vault
// under "llm.<provider>_api_key" ("llm.wexo_pro_server_key" for the cloud's
// own provider, which may also use the cloud sign-in token, see
// sign_in_token.h). Nothing is cached: every resolution reads the file, the
// vault and the session file anew. Resolution never fails and never logs;
// every missing or malformed input gives nullopt. Blocking; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo::llm {

// The settings of one tier, resolved; no field is empty.
struct LlmConfig {
  std::string provider;  // as the settings file holds it
  std::string api_key;
  std::string model;     // the file's model, or the provider's default for the tier
  std::string base_url;  // from the provider table, without trailing "/"

  bool operator==(const LlmConfig&) const = default;
};

// "llm_config.json" in the data directory.
std::filesystem::path llm_config_path();

// The settings document shown when no usable file exists, built anew:
// {"provider_keys": {}, "tiers": {"balanced": {"model": "", "provider": "anthropic"},
//  "power": {"model": "", "provider": "anthropic"}}}. Resolution never uses it.
json default_config();

using DefaultModel = std::string (*)(std::string_view provider);

// The tier `first`, or `fallback` when the file has no member `first` under
// "tiers" (a present but unusable `first` gives nullopt). An empty model is
// replaced by `default_model` of the provider.
std::optional<LlmConfig> read_llm_config_inner(std::string_view first, std::string_view fallback,
                                               DefaultModel default_model);

// Balanced first, power as fallback, balanced default models.
std::optional<LlmConfig> read_llm_config();

// Power first, balanced as fallback, power default models.
std::optional<LlmConfig> read_llm_config_power();

// The key of the cloud's own provider for a request to `base_url`: the
// vault's server key when it is set; otherwise the cloud sign-in token, but
// only when `base_url` is one of the cloud's own origins.
std::optional<std::string> wexo_pro_key(std::string_view base_url);

}  // namespace wexo::llm
