// The language-model providers that Wexo knows: each one's base URL and its
// default models for the two tiers.
//
// Provider ids are compared exactly (case matters, no trimming); an id that
// is not in the table gets the OpenAI row. Hosts are settings
// ("llm.<id>_origin", an HTTPS origin), paths are fixed. Pure functions of
// their arguments and the settings; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace wexo::llm {

// The id of the cloud's own provider.
inline constexpr std::string_view kWexoPro = "wexo_pro";

// The provider's base URL: its origin setting, without trailing "/", and its
// fixed path ("https://api.groq.com/openai/v1").
std::string provider_base_url(std::string_view provider);

// The default model of the provider for the balanced or the power tier;
// never empty.
std::string default_model_balanced(std::string_view provider);
std::string default_model_power(std::string_view provider);

// The one endpoint of every Anthropic Messages request: the Anthropic origin
// followed by "/v1/messages".
std::string anthropic_messages_url();

// The local Ollama server's base URL (the setting "llm.ollama_base_url",
// plain HTTP to this machine on port 11434 by default).
std::string ollama_default_base_url();

// `text` without any "/" at its end.
std::string without_trailing_slashes(std::string_view text);

}  // namespace wexo::llm
