#include "host/builder.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "common/hex.h"
#include "config/data_dir.h"
#include "host/assets.h"
#include "host/executable.h"
#include "host/http_server.h"
#include "host/plugins/plugins.h"
#include "host/routes.h"
#include "host/serve.h"
#include "host/uploads.h"
#include "host/window_module.h"

namespace wexo::host {
namespace {

// How long the end of the program waits for running tasks.
constexpr std::chrono::seconds kTasksEndWithin{3};

// Ends run(): the first quit wins.
class QuitLatch {
 public:
  // `also` runs on the first quit (it ends a window's main loop).
  void on_quit(std::function<void()> also) { also_ = std::move(also); }

  void quit(int code) {
    {
      std::lock_guard lock(mutex_);
      if (code_) return;
      code_ = code;
    }
    quit_.notify_all();
    if (also_) also_();
  }
  int wait() {
    std::unique_lock lock(mutex_);
    quit_.wait(lock, [this] { return code_.has_value(); });
    return *code_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable quit_;
  std::optional<int> code_;  // guarded by mutex_
  std::function<void()> also_;  // set before any thread can quit
};

// The window module, when this build has one, a display is there and
// --headless was not given; otherwise the program serves a browser.
const WindowModule* window_module_if_wanted(const std::vector<std::string>& arguments) {
  const bool headless = std::find(arguments.begin() + 1, arguments.end(), "--headless") != arguments.end();
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (headless || !display) return nullptr;
  Result<const WindowModule*> module = load_window_module();
  if (!module.ok()) return nullptr;  // a build without a window serves a browser
  if (!(*module)->open_display()) {
    std::fprintf(stderr, "cannot open the display; serving a browser instead\n");
    return nullptr;
  }
  return *module;
}

// 32 bytes of the kernel's generator as hex. Not OpenSSL's: its first use
// sets up every algorithm it has, which would be most of the start's work
// after loading; later users of OpenSSL pay that when they come.
Result<std::string> launch_token() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fail("no random bytes for the launch token");
    filled += static_cast<std::size_t>(got);
  }
  return hex_lower(bytes);
}

// Replaces this process with a fresh start of the program's file: the
// update that was installed in its place, if any, rather than the image that
// runs now (which /proc/self/exe would name).
void restart_process(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const Result<std::filesystem::path> program = executable_path();
  const std::string file = program ? program->string() : std::string("/proc/self/exe");
  std::fflush(nullptr);
  execv(file.c_str(), argv.data());
  std::perror("restart failed");
}

// The page's files, or a short notice when the program was built without them.
PageHandler page_handler() {
  const AssetTable& assets = AssetTable::embedded();
  if (assets.size() == 0) return builtin_page;
  return [&assets](const HttpRequest& request) { return serve_asset(assets, request); };
}

}  // namespace

std::optional<std::string> find_deep_link(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& schemes) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    for (const auto& scheme : schemes) {
      if (arguments[i].starts_with(scheme + "://")) return arguments[i];
    }
  }
  return std::nullopt;
}

Builder::Builder(int argc, char** argv) : arguments_(argv, argv + argc) {
  (void)executable_path();  // resolved now, before an update can replace the file; see executable.h
}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(plugin);
  return *this;
}

Builder& Builder::setup(std::function<Status(const AppHandle&)> hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

Result<int> Builder::run(ApplicationContext context) {
  Result<std::string> token = launch_token();
  if (!token.ok()) return std::move(token).take_error();

  QuitLatch latch;
  std::vector<Plugin> plugins = {plugins::event(), plugins::app(), plugins::window()};
  plugins.insert(plugins.end(), plugins_.begin(), plugins_.end());
  const auto deep_link = find_deep_link(arguments_, context.config.deep_link_schemes);
  const WindowModule* window = window_module_if_wanted(arguments_);
  NativeWindow native;
  if (window) {
    native = window->create_main_window(context.config.windows.front(), config::data_dir());
    latch.on_quit(window->quit_main_window);
  }
  Result<std::filesystem::path> staging = create_staging_dir();
  if (!staging.ok()) std::fprintf(stderr, "%s; files picked in a browser cannot be used\n", staging.error().c_str());

  AppHandle app = AppHandle::create(AppOptions{
      .context = std::move(context),
      .plugins = std::move(plugins),
      .commands = commands_,
      .deep_link = deep_link,
      .process = {.exit = [&latch](int code) { latch.quit(code); },
                  .restart = [arguments = arguments_] { restart_process(arguments); }},
      .window = std::move(native),
      .staging_dir = staging.ok() ? *staging : std::filesystem::path(),
  });

  HttpServer server(app.runtime().io(), *token, hooks_for(app, page_handler()));
  Result<unsigned short> port = server.bind();
  if (!port.ok()) {
    app.shutdown();
    return std::move(port).take_error();
  }

  net::signal_set signals(app.runtime().io(), SIGINT, SIGTERM);
  signals.async_wait([&latch](const beast::error_code& ec, int) {
    if (!ec) latch.quit(0);
  });

  if (setup_) {
    if (Status set_up = setup_(app); !set_up) {
      server.stop();
      app.shutdown();
      return std::move(set_up).take_error();
    }
  }
  server.start();
  const std::string address = "http://127.0.0.1:" + std::to_string(*port) + "/?token=" + *token;
  std::printf("Wexo is running at %s\n", address.c_str());
  std::fflush(stdout);

  if (window) {
    window->run_main_window(address);  // until the window closes or the program quits
    latch.quit(0);
  }
  const int code = latch.wait();
  server.stop();
  beast::error_code ignored;
  signals.cancel(ignored);
  app.shutdown();
  if (staging.ok()) {
    std::error_code kept;
    std::filesystem::remove_all(*staging, kept);
  }
  // The process's static objects are destroyed after main returns, and a
  // task still running then would use them after they are gone. A task that
  // does not end soon (a network wait, say) is left behind by ending the
  // process here without destroying anything, as a kill would: the store and
  // the files are written crash-safely, and the log goes to the system at
  // once.
  if (!app.runtime().join_within(kTasksEndWithin)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace wexo::host
