#include "llm/config_store.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/json_depth.h"
#include "common/log.h"
#include "common/stored_json.h"
#include "common/text.h"
#include "common/utf8.h"
#include "llm/llm_config.h"
#include "llm/providers.h"
#include "vault/vault.h"
#include "wexo_vault/files.h"

namespace wexo::llm {
namespace {

// The providers whose vault keys the load shows, in this order.
constexpr std::array<std::string_view, 10> kShownProviders = {
    "anthropic", "openai", "google", "deepseek", "mistral", "xai", "groq", "cohere", "openrouter", kWexoPro};

// The providers whose keys the save stores.
constexpr std::array<std::string_view, 10> kStoredProviders = {
    "anthropic", "openai", "google", "deepseek", "mistral", "xai", "groq", "cohere", "openrouter", "ollama"};

bool is_stored_provider(std::string_view id) {
  for (const std::string_view known : kStoredProviders) {
    if (known == id) return true;
  }
  return false;
}

std::string vault_key_of(std::string_view provider) { return "llm." + std::string(provider) + "_api_key"; }

json read_config_or_default() {
  std::string text;
  if (!wexo_vault::read_file(llm_config_path(), &text).ok() || !is_valid_utf8(text)) return default_config();
  Result<json> parsed = parse_json(text);
  // A valid JSON value that is neither an object nor null cannot take
  // "provider_keys": it counts as unparsable.
  if (!parsed || !(parsed->is_object() || parsed->is_null())) return default_config();
  return std::move(*parsed);
}

}  // namespace

std::string mask_key(std::string_view key) {
  const std::size_t n = char_count(key);
  if (n == 0) return {};
  if (n <= 10) return std::string(kMask);
  const std::size_t head = offset_of_char(key, 4);
  const std::size_t tail = offset_of_char(key, n - 4);
  return std::string(key.substr(0, head)) + std::string(kMask) + std::string(key.substr(tail));
}

json load_llm_config() {
  json config = read_config_or_default();
  json keys = json::object();
  for (const std::string_view provider : kShownProviders) {
    const auto value = vault::get(vault_key_of(provider));
    if (!value.ok() || !*value || (*value)->empty()) continue;  // a vault error hides that provider only
    keys[provider] = mask_key(**value);
  }
  if (config.is_object()) {
    const auto file_keys = config.find("provider_keys");
    if (file_keys != config.end() && file_keys->is_object()) {
      for (const auto& [id, value] : file_keys->items()) {
        if (!keys.contains(id)) keys[id] = value;
      }
    }
  }
  config["provider_keys"] = std::move(keys);  // null becomes an object here
  return config;
}

Status save_llm_config(const json& config) {
  if (!config.is_object() && !config.is_null()) return fail("Invalid LLM settings: expected a JSON object");
  json keys = json::object();
  std::vector<std::pair<std::string, std::string>> new_keys;  // vault key, API key
  const json* sent = nullptr;
  if (config.is_object()) {
    const auto it = config.find("provider_keys");
    if (it != config.end() && it->is_object()) sent = &*it;
  }
  if (sent) {
    for (const auto& [id, value] : sent->items()) {  // sorted key order
      if (id == kWexoPro) continue;
      if (!is_stored_provider(id)) {
        log::warn("[LLM] Ignoring unknown provider: " + id);
        continue;
      }
      if (!value.is_string() || value.get_ref<const std::string&>().empty()) continue;
      const std::string& key = value.get_ref<const std::string&>();
      if (key.find(kMask) != std::string::npos) {
        keys[id] = key;  // the page sent the masked form back: the vault keeps the key
        continue;
      }
      new_keys.emplace_back(vault_key_of(id), key);
      keys[id] = mask_key(key);
    }
  }

  // The file's text is made before any key is stored, so that a value the
  // file refuses (too large, not UTF-8) leaves the vault as it was.
  json written = config;
  written["provider_keys"] = std::move(keys);
  written.erase("api_key");
  Result<std::string> text = stored_json_text(written);
  if (!text.ok()) return std::move(text).take_error();
  for (const auto& [vault_key, key] : new_keys) {
    if (Status stored = vault::set(vault_key, key); !stored.ok()) return stored;
  }
  const wexo_vault::Status saved = wexo_vault::write_file_durably(llm_config_path(), *text);
  if (!saved.ok()) return fail(saved.message());
  return {};
}

}  // namespace wexo::llm
