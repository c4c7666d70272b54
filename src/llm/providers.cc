/*
 * Maps a provider id to its base URL and default models through one constant table. Each public
 * function that takes an id goes through row_of, so the fallback for unknown ids is decided in one
 * place. The table holds setting names instead of hosts, and the host is looked up when a URL is
 * built.
 */
#include "llm/providers.h"

#include "config/settings.h"

namespace wexo::llm {
namespace {

// `path` must start with "/" and not end with one, because it is appended to an origin whose
// trailing slashes were removed.
struct ProviderRow {
  std::string_view id;
  std::string_view origin_setting;
  std::string_view path;
  std::string_view balanced_model;
  std::string_view power_model;
};

// The OpenAI row doubles as the row of every id not in the table.
constexpr ProviderRow kOpenAi = {"openai", "llm.openai_origin", "/v1", "gpt-4o-mini", "gpt-4o"};

constexpr ProviderRow kProviders[] = {
    {"anthropic", "llm.anthropic_origin", "/v1", "claude-sonnet-4-6", "claude-sonnet-4-20250514"},
    kOpenAi,
    {"google", "llm.google_origin", "/v1beta/openai", "gemini-2.0-flash", "gemini-2.5-flash"},
    {"groq", "llm.groq_origin", "/openai/v1", "llama-3.1-8b-instant", "llama-3.3-70b-versatile"},
    {"deepseek", "llm.deepseek_origin", "/v1", "deepseek-chat", "deepseek-chat"},
    {"xai", "llm.xai_origin", "/v1", "gpt-4o-mini", "gpt-4o"},
    {"mistral", "llm.mistral_origin", "/v1", "gpt-4o-mini", "gpt-4o"},
    {"cohere", "llm.cohere_origin", "/compatibility/v1", "gpt-4o-mini", "gpt-4o"},
    {"openrouter", "llm.openrouter_origin", "/api/v1", "gpt-4o-mini", "gpt-4o"},
    {kWexoPro, "llm.wexo_pro_origin", "/api/v1", "openai/gpt-4o-mini", "anthropic/claude-sonnet-4"},
};

// The reference is to a constant with static storage, so it stays valid after the call.
const ProviderRow& row_of(std::string_view provider) {
  for (const ProviderRow& row : kProviders) {
    if (row.id == provider) return row;
  }
  return kOpenAi;
}

std::string origin(std::string_view setting) { return without_trailing_slashes(config::setting_text(setting)); }

}  // namespace

std::string without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // The loop only shortened the view; the caller gets its own string, which is empty for "/" or
  // "".
  return std::string(text);
}

std::string provider_base_url(std::string_view provider) {
  const ProviderRow& row = row_of(provider);
  return origin(row.origin_setting) + std::string(row.path);
}

std::string default_model_balanced(std::string_view provider) { return std::string(row_of(provider).balanced_model); }
std::string default_model_power(std::string_view provider) { return std::string(row_of(provider).power_model); }

// Does not consult the table, so a change to the Anthropic row's setting name or path must be
// repeated here.
std::string anthropic_messages_url() { return origin("llm.anthropic_origin") + "/v1/messages"; }

std::string ollama_default_base_url() { return config::setting_text("llm.ollama_base_url"); }

}  // namespace wexo::llm
