// The application handle: what commands and tasks hold of the running host.
//
// A cheap, copyable handle to the one application of the process: its
// context, runtime, events, managed state, window, the plugins and the
// program's command handler. Every copy reaches the same application.
// Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "host/app_context.h"
#include "host/call.h"
#include "host/dialog_grants.h"
#include "host/emit.h"
#include "host/event_hub.h"
#include "host/native_window.h"
#include "host/responder.h"
#include "host/runtime.h"
#include "host/state_registry.h"

namespace wexo::host {

class AppHandle;

// One call from the page: a command name, its arguments and its responder.
struct Invocation {
  std::string command;
  json args;  // a JSON object
  Responder responder;
};

// The program's command table: takes the invocation and returns true when it
// knows the name; returns false, leaving the invocation untouched, otherwise.
using CommandHandler = std::function<bool(const AppHandle&, Invocation&)>;

// A plugin: a name ("dialog") and its commands, each under the full name the
// page calls it by ("plugin:dialog|open").
struct Plugin {
  std::string_view name;
  std::span<const CommandSpec> commands;
};

// How the process ends when the page asks it to exit or restart.
struct ProcessControl {
  std::function<void(int code)> exit;
  std::function<void()> restart;
};

struct AppOptions {
  ApplicationContext context;
  std::vector<Plugin> plugins{};           // in registration order
  CommandHandler commands{};               // the program's own commands
  std::optional<std::string> deep_link{};  // the address the program was started with
  ProcessControl process{};
  NativeWindow window{};                   // empty when serving a browser
  std::filesystem::path staging_dir{};     // where files uploaded by the page are kept
  unsigned io_threads = 2;
};

class AppHandle {
  struct Core;

 public:
  // Creates the application and starts its runtime.
  static AppHandle create(AppOptions options);

  // Sends an event to every window. Fails when the payload cannot be sent.
  Status emit(std::string_view event, const json& payload) const;

  // emit() as a function for code that only sends events. It does not keep
  // the application alive: once the application has ended it fails.
  Emit emitter() const;

  const ApplicationContext& context() const;
  Runtime& runtime() const;
  EventHub& events() const;
  StateRegistry& states() const;

  // The registered state of type T, or nullptr.
  template <class T>
  T* state() const {
    return states().try_get<T>();
  }

  // The main window's label and title (the title the page last set).
  std::string window_label() const;
  std::string window_title() const;
  void set_window_title(std::string title) const;

  // The paths that dialogs answered during this run.
  DialogGrants& dialog_grants() const;

  // The native window's title and dialogs; empty when serving a browser.
  const NativeWindow& native_window() const;

  // The private folder that keeps the files the page uploads in browser mode.
  const std::filesystem::path& staging_dir() const;

  // The "wexo://" address the program was started with, if any.
  std::optional<std::string> deep_link() const;

  const std::vector<Plugin>& plugins() const;
  const CommandHandler& commands() const;
  const ProcessControl& process() const;

  // Stops the runtime: nothing more runs, and no thread of it is still being
  // started. Used when the process ends, from the thread that runs the
  // program, never from one of the runtime's threads.
  void shutdown() const;

  // A reference that does not keep the application alive, for holders that
  // the application itself owns (the server's sessions live in its runtime).
  class Weak {
   public:
    std::optional<AppHandle> lock() const;

   private:
    friend class AppHandle;
    std::weak_ptr<Core> core_;
  };
  Weak weak() const;

 private:
  explicit AppHandle(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace wexo::host
