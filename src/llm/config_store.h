// What the settings screen reads and writes: the settings document of
// "llm_config.json" with each provider's key shown only masked, and the save
// that moves newly typed keys into the vault.
//
// The file never holds a key in clear: it is written with masked keys only
// and without a top-level "api_key", to a temporary file that is renamed
// over the old one. Blocking; the vault orders concurrent key writes, and of
// two overlapping saves the later rename wins.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::llm {

// The masked form of a key, by characters: empty for an empty key, "••••"
// for 1 to 10 characters, else the first four, "••••" and the last four.
std::string mask_key(std::string_view key);

// The stored settings (the default document when the file is absent, not
// UTF-8, not JSON, or neither an object nor null) with "provider_keys" set
// to the masked vault keys of the ten known providers, completed by the
// file's own "provider_keys" entries for other ids. Never fails.
json load_llm_config();

// Stores every newly typed key of config["provider_keys"] for the ten
// storable providers in the vault and writes `config` to the file with those
// keys masked; a masked value that came back is kept as it is, empty and
// non-text values are dropped, the cloud's own provider is dropped silently
// and unknown ids with the warning "[LLM] Ignoring unknown provider: <id>".
// Fails with the vault's text (keys stored before stay stored, the file is
// not written), the serialiser's or the file system's text, or "Invalid LLM
// settings: expected a JSON object" when `config` is neither an object nor null.
Status save_llm_config(const json& config);

}  // namespace wexo::llm
