/*
 * Turns the JSON and the tables compiled into the program into one ApplicationContext, and answers
 * which commands a window may call. build_application_context parses the JSON without exceptions,
 * lets parse_context throw on a missing or mistyped field, and turns either failure into a failed
 * Result. It then checks the package version and that at least one window is configured, so code
 * that receives the context can take the first window without testing.
 */
#include "host/app_context.h"

#include <algorithm>

#include "common/json.h"
#include "config/app_context_data.h"

namespace wexo::host {

// Both names must match exactly. The command is found by binary search, so the generated keys must
// be in the byte order of string_view: in an unsorted table, commands that are present could be
// refused.
bool CapabilityTable::allows(std::string_view command, std::string_view window) const {
  const bool window_matches = std::find(windows.begin(), windows.end(), window) != windows.end();
  return window_matches && std::binary_search(allowed.begin(), allowed.end(), command);
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

namespace {

// "0", or digits that do not start with 0.
bool is_version_number(std::string_view digits) {
  // "0" passes and "01" does not. Empty text is refused here because all_of is true for an empty
  // range.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only maximized may be left out: at() throws for an absent key, and build_application_context
// catches it.
WindowConfig read_window(const json& w) {
  return WindowConfig{
      .label = w.at("label").get<std::string>(),
      .url = w.at("url").get<std::string>(),
      .title = w.at("title").get<std::string>(),
      .width = w.at("width").get<int>(),
      .height = w.at("height").get<int>(),
      .maximized = w.value("maximized", false),
  };
}

ApplicationContext parse_context(const json& doc) {
  ApplicationContext context;
  AppConfig& config = context.config;
  config.product_name = doc.at("productName").get<std::string>();
  config.version = doc.at("version").get<std::string>();
  config.identifier = doc.at("identifier").get<std::string>();
  for (const auto& window : doc.at("app").at("windows")) config.windows.push_back(read_window(window));
  const json& plugins = doc.at("plugins");
  config.deep_link_schemes = plugins.at("deep-link").at("desktop").at("schemes").get<std::vector<std::string>>();
  config.updater.endpoints = plugins.at("updater").at("endpoints").get<std::vector<std::string>>();
  config.updater.pubkey = plugins.at("updater").at("pubkey").get<std::string>();

  const json& package = doc.at("package");
  context.package = PackageInfo{
      .name = package.at("name").get<std::string>(),
      .version = package.at("version").get<std::string>(),
      .authors = package.at("authors").get<std::string>(),
      .description = package.at("description").get<std::string>(),
      .binary_name = package.at("binaryName").get<std::string>(),
  };

  // The spans refer to the generated arrays without copying them, so copies of the context share
  // the same tables.
  context.capability = CapabilityTable{
      .windows = {generated::kCapabilityWindows, generated::kCapabilityWindowCount},
      .allowed = {generated::kAllowedCommands, generated::kAllowedCommandCount},
  };
  return context;
}

}  // namespace

Result<ApplicationContext> build_application_context() {
  const json doc = json::parse(generated::kConfigurationJson, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("the compiled-in configuration is not JSON");
  ApplicationContext context;
  try {
    context = parse_context(doc);
  } catch (const json::exception& e) {
    return fail(std::string("the compiled-in configuration is incomplete: ") + e.what());
  }
  if (!is_plain_semver(context.package.version)) {
    return fail("the package version is not a semantic version: " + context.package.version);
  }
  if (context.config.windows.empty()) return fail("the configuration names no window");
  return context;
}

// Checked by hand: compiling the equivalent std::regex took more time than
// the rest of building the context, on every start.
bool is_plain_semver(std::string_view text) {
  for (int part = 0; part < 2; ++part) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || !is_version_number(text.substr(0, dot))) return false;
    text.remove_prefix(dot + 1);
  }
  return is_version_number(text);
}

}  // namespace wexo::host
