/*
 * Turns the text of an update manifest into an UpdateManifest, or into an error that names the
 * first member found wrong. parse_manifest checks from the outside in: the JSON, the version, the
 * optional texts, then each platform entry through read_artefact. The helpers read one member each
 * and word its error, so a manifest comes back only when all these checks have passed.
 */
#include "host/updater/manifest.h"

#include "common/json.h"
#include "common/json_depth.h"

namespace wexo::host::updater {
namespace {

Error invalid(const std::string& what) { return fail("invalid update manifest: " + what); }

// The text member `key` of `object`, described as `where` in errors.
Result<std::string> required_text(const json& object, const char* key, const std::string& where) {
  const std::optional<std::string_view> text = find_text(object, key);
  // No text was found either because the member is absent or because it has another type;
  // contains() picks the message.
  if (!text) return invalid(where + (object.contains(key) ? " is not text" : " is missing"));
  return std::string(*text);
}

Result<std::optional<std::string>> optional_text(const json& object, const char* key) {
  const auto member = object.find(key);
  // An explicit null counts as missing, while a number or an object is refused.
  if (member == object.end() || member->is_null()) return std::optional<std::string>();
  if (!member->is_string()) return invalid(std::string(key) + " is not text");
  return std::optional<std::string>(member->get<std::string>());
}

Result<PlatformArtefact> read_artefact(const json& entry, const std::string& where) {
  if (!entry.is_object()) return invalid(where + " is not an object");
  Result<std::string> url = required_text(entry, "url", where + ".url");
  // The result types differ, so only the error is moved across.
  if (!url) return std::move(url).take_error();
  Result<std::string> signature = required_text(entry, "signature", where + ".signature");
  if (!signature) return std::move(signature).take_error();
  return PlatformArtefact{.url = std::move(*url), .signature = std::move(*signature)};
}

}  // namespace

Result<UpdateManifest> parse_manifest(std::string_view body) {
  const Result<json> read = parse_json(body);
  // Only the depth error keeps its own text; any other parse error becomes "not JSON".
  if (!read) return invalid(read.error() == too_deep_reason() ? read.error() : "not JSON");
  const json& doc = *read;
  if (!doc.is_object()) return invalid("not a JSON object");

  UpdateManifest manifest;
  Result<std::string> version = required_text(doc, "version", "version");
  if (!version) return std::move(version).take_error();
  Result<SemanticVersion> parsed = parse_version(*version);
  // The parser's error starts with the quoted text, so "1.4" reads: version "1.4" is not a
  // semantic version.
  if (!parsed) return invalid("version " + parsed.error());
  manifest.version = std::move(*version);
  manifest.parsed_version = std::move(*parsed);

  Result<std::optional<std::string>> notes = optional_text(doc, "notes");
  if (!notes) return std::move(notes).take_error();
  // Missing and empty notes end up the same here; pub_date keeps the two apart.
  manifest.notes = notes->value_or("");
  Result<std::optional<std::string>> pub_date = optional_text(doc, "pub_date");
  if (!pub_date) return std::move(pub_date).take_error();
  manifest.pub_date = std::move(*pub_date);

  const auto platforms = doc.find("platforms");
  if (platforms == doc.end()) return invalid("platforms is missing");
  if (!platforms->is_object()) return invalid("platforms is not an object");
  for (const auto& [name, entry] : platforms->items()) {
    Result<PlatformArtefact> artefact = read_artefact(entry, "platforms." + name);
    if (!artefact) return std::move(artefact).take_error();
    manifest.platforms.emplace(name, std::move(*artefact));
  }
  return manifest;
}

}  // namespace wexo::host::updater
