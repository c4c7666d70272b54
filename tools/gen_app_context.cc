// Build tool: turns the application-configuration directory into C++.
//
//   gen_app_context CONFIG_DIR OUTPUT.cc
//
// Reads CONFIG_DIR/wexo.conf.json (the application configuration),
// CONFIG_DIR/capabilities/*.json (what each window may call) and
// CONFIG_DIR/permissions/*.json (each plugin's commands, named permissions,
// permission sets and default set), resolves the capabilities into the flat
// list of allowed "plugin:NAME|COMMAND" keys, and writes a source file that
// defines the constants of src/config/app_context_data.h. The program carries
// only this resolved form; any unknown permission fails the build.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Manifest {
  std::string key;                                      // "core:window", "fs"
  std::vector<std::string> commands;                    // each has allow-/deny- permissions
  std::map<std::string, std::vector<std::string>> permissions;  // named permission -> commands
  std::map<std::string, std::vector<std::string>> sets;         // set -> permission names
  std::vector<std::string> defaults;                    // the "default" set
};

json read_json(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

Manifest read_manifest(const fs::path& path) {
  const json doc = read_json(path);
  Manifest m;
  m.key = doc.at("key").get<std::string>();
  m.commands = doc.value("commands", std::vector<std::string>{});
  const json permissions = doc.value("permissions", json::object());
  for (const auto& [name, permission] : permissions.items()) {
    m.permissions[name] = permission.value("commands", std::vector<std::string>{});
  }
  const json sets = doc.value("sets", json::object());
  for (const auto& [name, members] : sets.items()) {
    m.sets[name] = members.get<std::vector<std::string>>();
  }
  m.defaults = doc.value("default", std::vector<std::string>{});
  return m;
}

std::string hyphenated(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// The plugin part of a command key: "core:window" -> "window", "fs" -> "fs".
std::string plugin_name(const std::string& manifest_key) {
  const std::string core = "core:";
  return manifest_key.rfind(core, 0) == 0 ? manifest_key.substr(core.size()) : manifest_key;
}

class Resolver {
 public:
  explicit Resolver(std::map<std::string, Manifest> manifests) : manifests_(std::move(manifests)) {}

  // Expands a permission reference such as "core:default" or
  // "core:window:allow-set-title" into allowed command keys.
  void add_reference(const std::string& reference) {
    // The manifest key is the longest known prefix followed by ':'.
    const Manifest* best = nullptr;
    for (const auto& [key, manifest] : manifests_) {
      if (reference.size() > key.size() && reference.compare(0, key.size(), key) == 0 &&
          reference[key.size()] == ':' && (!best || key.size() > best->key.size())) {
        best = &manifest;
      }
    }
    if (!best) throw std::runtime_error("permission of no known plugin: " + reference);
    add_permission(*best, reference.substr(best->key.size() + 1));
  }

  const std::set<std::string>& allowed() const { return allowed_; }

 private:
  void add_permission(const Manifest& m, const std::string& name) {
    if (name == "default") {
      for (const auto& member : m.defaults) {
        if (member.find(':') != std::string::npos) {
          add_reference(member);
        } else {
          add_permission(m, member);
        }
      }
      return;
    }
    if (auto set = m.sets.find(name); set != m.sets.end()) {
      for (const auto& member : set->second) add_permission(m, member);
      return;
    }
    if (auto named = m.permissions.find(name); named != m.permissions.end()) {
      for (const auto& command : named->second) allow(m, command);
      return;
    }
    for (const auto& command : m.commands) {
      if (name == "allow-" + hyphenated(command)) {
        allow(m, command);
        return;
      }
      if (name == "deny-" + hyphenated(command)) {
        throw std::runtime_error("deny permissions are not used by any capability: " + m.key + ":" + name);
      }
    }
    throw std::runtime_error("unknown permission " + m.key + ":" + name);
  }

  void allow(const Manifest& m, const std::string& command) {
    allowed_.insert("plugin:" + plugin_name(m.key) + "|" + command);
  }

  std::map<std::string, Manifest> manifests_;
  std::set<std::string> allowed_;
};

std::vector<fs::path> json_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string cpp_string(const std::string& text) {
  // A raw string literal; the delimiter cannot occur in the compact JSON.
  if (text.find(")wexo\"") != std::string::npos) throw std::runtime_error("configuration holds the delimiter");
  return "R\"wexo(" + text + ")wexo\"";
}

void run(const fs::path& config_dir, const fs::path& output) {
  const json config = read_json(config_dir / "wexo.conf.json");

  std::map<std::string, Manifest> manifests;
  for (const auto& path : json_files(config_dir / "permissions")) {
    Manifest m = read_manifest(path);
    manifests.emplace(m.key, std::move(m));
  }
  Resolver resolver(std::move(manifests));

  std::set<std::string> windows;
  for (const auto& path : json_files(config_dir / "capabilities")) {
    const json capability = read_json(path);
    for (const auto& window : capability.at("windows")) windows.insert(window.get<std::string>());
    for (const auto& permission : capability.at("permissions")) resolver.add_reference(permission.get<std::string>());
  }

  std::ostringstream out;
  out << "// Generated by tools/gen_app_context from config/. Do not edit.\n"
      << "#include \"config/app_context_data.h\"\n\n"
      << "namespace wexo::host::generated {\n\n"
      << "const std::string_view kConfigurationJson = " << cpp_string(config.dump()) << ";\n\n"
      << "const std::string_view kCapabilityWindows[] = {\n";
  for (const auto& window : windows) out << "    \"" << window << "\",\n";
  out << "};\nconst std::size_t kCapabilityWindowCount = " << windows.size() << ";\n\n"
      << "// Sorted, so that a lookup is a binary search.\n"
      << "const std::string_view kAllowedCommands[] = {\n";
  for (const auto& key : resolver.allowed()) out << "    \"" << key << "\",\n";
  out << "};\nconst std::size_t kAllowedCommandCount = " << resolver.allowed().size() << ";\n\n"
      << "}  // namespace wexo::host::generated\n";

  fs::create_directories(output.parent_path());
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream file(temporary);
    file << out.str();
    if (!file) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_app_context CONFIG_DIR OUTPUT.cc\n";
    return 2;
  }
  try {
    run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "gen_app_context: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
