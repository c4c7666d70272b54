/*
 * Turns a tier name into the provider, key, model and base URL that one request needs. The two
 * public readers differ only in tier order and default-model function. Both run
 * read_llm_config_inner, which picks the tier entry, then the provider, then the key, and gives up
 * at the first one it lacks. The small helpers fold file, parse and vault errors into "absent", so
 * a caller cannot tell a broken setting from an unset one.
 */
#include "llm/llm_config.h"

#include "common/json_depth.h"
#include "config/data_dir.h"
#include "llm/providers.h"
#include "llm/sign_in_token.h"
#include "vault/vault.h"
#include "wexo_vault/files.h"

namespace wexo::llm {
namespace {

// The vault's value of `key` when it is present and not empty; vault
// failures count as absent.
std::optional<std::string> vault_text(const std::string& key) {
  auto value = vault::get(key);
  // The result, the optional inside it and the string are tested in this order because each
  // dereference relies on the test before it.
  if (!value.ok() || !*value || (*value)->empty()) return std::nullopt;
  return std::move(**value);
}

json read_settings_file() {
  std::string text;
  if (!wexo_vault::read_file(llm_config_path(), &text).ok()) return json::object();
  Result<json> parsed = parse_json(text);
  return parsed ? std::move(*parsed) : json::object();
}

// The tier entry that the resolution uses, or null.
json tier_entry(const json& settings, std::string_view first, std::string_view fallback) {
  if (!settings.is_object()) return nullptr;
  const auto tiers = settings.find("tiers");
  if (tiers == settings.end() || !tiers->is_object()) return nullptr;
  for (const std::string_view name : {first, fallback}) {
    // The first member found wins whatever its type: {"balanced": 5, "power": {...}} yields 5 for
    // the balanced tier, and the caller rejects it as no object.
    if (const auto it = tiers->find(name); it != tiers->end()) return *it;
  }
  return nullptr;
}

}  // namespace

std::filesystem::path llm_config_path() { return config::data_dir() / "llm_config.json"; }

json default_config() {
  const json tier = {{"model", ""}, {"provider", "anthropic"}};
  return {{"provider_keys", json::object()}, {"tiers", {{"balanced", tier}, {"power", tier}}}};
}

std::optional<std::string> wexo_pro_key(std::string_view base_url) {
  if (auto key = vault_text("llm.wexo_pro_server_key")) return key;
  // Tested before the session file is read, so a foreign address never causes the token to be
  // loaded.
  if (!is_cloud_origin(base_url)) return std::nullopt;
  return read_sign_in_token(config::data_dir() / "auth.json");
}

std::optional<LlmConfig> read_llm_config_inner(std::string_view first, std::string_view fallback,
                                               DefaultModel default_model) {
  // The entry is held by value because the parsed settings are a temporary that ends with this
  // statement.
  const json entry = tier_entry(read_settings_file(), first, fallback);
  if (!entry.is_object()) return std::nullopt;
  const auto provider = entry.find("provider");
  if (provider == entry.end() || !provider->is_string() || provider->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  LlmConfig config;
  config.provider = provider->get<std::string>();
  const auto model = entry.find("model");
  // A model of another type is passed over and stays empty, so it gets the default below.
  if (model != entry.end() && model->is_string()) config.model = model->get<std::string>();
  config.base_url = provider_base_url(config.provider);

  const std::optional<std::string> key = config.provider == kWexoPro
                                             ? wexo_pro_key(config.base_url)
                                             : vault_text("llm." + config.provider + "_api_key");
  if (!key) return std::nullopt;
  config.api_key = *key;
  if (config.model.empty()) config.model = default_model(config.provider);
  return config;
}

std::optional<LlmConfig> read_llm_config() {
  return read_llm_config_inner("balanced", "power", default_model_balanced);
}

std::optional<LlmConfig> read_llm_config_power() {
  return read_llm_config_inner("power", "balanced", default_model_power);
}

}  // namespace wexo::llm
