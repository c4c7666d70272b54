// The application context: what the host is told about the application.
//
// Built once at start from constants compiled into the program (the
// configuration and the resolved capability), then only read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo::host {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string binary_name;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 text of a minisign public key file
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain application identifier
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
  UpdaterConfig updater;
};

// The main window's resolved capability: which framework and plugin
// commands its page may call.
struct CapabilityTable {
  std::span<const std::string_view> windows;
  std::span<const std::string_view> allowed;  // sorted "plugin:NAME|COMMAND" keys

  // True when `command` is allowed for the window labelled `window`.
  bool allows(std::string_view command, std::string_view window) const;
};

struct ApplicationContext {
  AppConfig config;
  CapabilityTable capability;
  PackageInfo package;
};

// Builds the context from the compiled-in constants. Fails only when a
// constant does not parse, which is a defect of the build.
Result<ApplicationContext> build_application_context();

// True when `text` is a semantic version with no pre-release or build part:
// three decimal numbers without leading zeros, joined by dots ("1.3.0").
bool is_plain_semver(std::string_view text);

// The refusal text of a framework or plugin command that the capability does
// not allow.
std::string acl_refusal(std::string_view command);

}  // namespace wexo::host
