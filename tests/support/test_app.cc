/*
 * Builds the application that tests run and sends commands to it. make_test_app creates the handle
 * and then registers the shared state on it, invoke_and_wait turns the asynchronous answer of
 * host::invoke into a return value, and stop_test_app ends the runtime. A failed setup step and a
 * missing answer are thrown as std::runtime_error, so they cannot pass unnoticed.
 */
#include "support/test_app.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>

#include "host/ipc.h"
#include "host/json_text.h"
#include "host/plugins/plugins.h"
#include "main/command_table.h"
#include "main/setup.h"

namespace wexo::testing {

namespace {

// A staging folder inside the test's temporary HOME.
std::filesystem::path staging_dir() {
  // HOME must be set, as a path cannot be made from a null pointer. create_directories accepts an
  // existing folder, so several applications in one process can share it.
  const std::filesystem::path dir = std::filesystem::path(std::getenv("HOME")) / "staging";
  std::filesystem::create_directories(dir);
  return dir;
}

// The application without its shared state.
host::AppHandle make_bare_app(TestAppOptions options) {
  auto context = host::build_application_context();
  if (!context.ok()) throw std::runtime_error(context.error());
  namespace plugins = host::plugins;
  return host::AppHandle::create(host::AppOptions{
      .context = std::move(context).value(),
      .plugins = {plugins::event(), plugins::app(), plugins::window(), plugins::deep_link(), plugins::dialog(),
                  plugins::fs(), plugins::os(), plugins::shell(), plugins::updater(), plugins::process()},
      .commands = dispatch_command,
      .deep_link = std::move(options.deep_link),
      .process = std::move(options.process),
      .window = std::move(options.window),
      .staging_dir = staging_dir(),
  });
}

}  // namespace

host::AppHandle make_test_app(TestAppOptions options) {
  host::AppHandle app = make_bare_app(std::move(options));
  if (auto shared = register_shared_state(app); !shared) throw std::runtime_error(shared.error());
  return app;
}

void stop_test_app(const host::AppHandle& app) {
  app.shutdown();
  app.runtime().join();
}

Answer invoke_and_wait(const host::AppHandle& app, std::string command, json args) {
  // The responder shares ownership of the promise, so an answer that comes after the timeout below
  // still has a live promise to write to.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  host::invoke(app, host::Invocation{std::move(command), std::move(args),
                                     host::Responder([promise](bool ok, json body) {
                                       // An answer written as text is read as the page reads it.
                                       if (const auto text = host::json_text_of(body)) body = json::parse(*text);
                                       // A second answer would make set_value throw, as a promise
                                       // takes one value.
                                       promise->set_value(Answer{ok, std::move(body)});
                                     })});
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    throw std::runtime_error("no answer within 30 s");
  }
  return future.get();
}

}  // namespace wexo::testing
