// A real application for tests: the compiled-in context, the host's and the
// program's plugins, the program's command table, and a way to invoke a
// command and wait for its one answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "host/app_handle.h"

namespace wexo::testing {

struct Answer {
  bool ok = false;
  json body;  // the value, or the error text as a JSON string

  std::string error() const { return ok ? std::string() : body.get<std::string>(); }
};

struct TestAppOptions {
  std::optional<std::string> deep_link{};
  host::ProcessControl process{};
  host::NativeWindow window{};  // a fake window's dialogs, for tests of the dialog plugin
};

// Creates an application like the one the executable runs (setup hook not
// run). Call stop_test_app() before the handle goes.
host::AppHandle make_test_app(TestAppOptions options = {});

// Stops the application's runtime and waits for its threads to end, so that
// no task outlives the test and the last handle goes on the calling thread.
void stop_test_app(const host::AppHandle& app);

// Invokes `command` with `args` and waits for the answer (at most 30 s).
Answer invoke_and_wait(const host::AppHandle& app, std::string command, json args = json::object());

}  // namespace wexo::testing
