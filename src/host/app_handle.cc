/*
 * Keeps the one application in a Core behind a shared_ptr, and passes the handle's calls on to it.
 * create() moves the options into the Core, where they stay const, and copies of the handle share
 * ownership until the last one goes. Whatever the Core itself owns has to hold a Weak or an
 * emitter() instead, since a full handle stored there would keep the Core alive for good.
 */
#include "host/app_handle.h"

#include <mutex>
#include <thread>

namespace wexo::host {

struct AppHandle::Core {
  explicit Core(AppOptions options)
      : context(std::move(options.context)),
        plugins(std::move(options.plugins)),
        commands(std::move(options.commands)),
        deep_link(std::move(options.deep_link)),
        process(std::move(options.process)),
        window(std::move(options.window)),
        staging_dir(std::move(options.staging_dir)),
        runtime(options.io_threads) {
    // Needs at least one window, which build_application_context has checked; front() of an empty
    // vector is undefined.
    const WindowConfig& main = context.config.windows.front();
    window_label = main.label;
    window_title = main.title;
  }

  const ApplicationContext context;
  const std::vector<Plugin> plugins;
  const CommandHandler commands;
  const std::optional<std::string> deep_link;
  const ProcessControl process;
  const NativeWindow window;
  const std::filesystem::path staging_dir;
  EventHub events;
  StateRegistry states;
  DialogGrants dialog_grants;

  std::mutex window_mutex;
  // Written only in the constructor, so window_label() reads it without the mutex.
  std::string window_label;
  std::string window_title;  // guarded by window_mutex

  Runtime runtime;  // last: its threads stop first when the core goes
};

AppHandle AppHandle::create(AppOptions options) {
  // The runtime cannot be joined from one of its own threads, so when the
  // last handle goes on such a thread, the application ends on a new one.
  return AppHandle(std::shared_ptr<Core>(new Core(std::move(options)), [](Core* core) {
    if (core->runtime.in_own_thread()) {
      std::thread([core] { delete core; }).detach();
    } else {
      delete core;
    }
  }));
}

// A handle obtained here shares ownership, so the application cannot end while the caller still
// holds it.
std::optional<AppHandle> AppHandle::Weak::lock() const {
  if (auto core = core_.lock()) return AppHandle(std::move(core));
  return std::nullopt;
}

AppHandle::Weak AppHandle::weak() const {
  Weak weak;
  weak.core_ = core_;
  return weak;
}

Emit AppHandle::emitter() const {
  // Capturing a Weak lets the Core store this function without owning itself. The locked handle
  // keeps the application alive until emit() returns, and may be the last one to go.
  return [weak = weak()](std::string_view event, const json& payload) -> Status {
    std::optional<AppHandle> app = weak.lock();
    if (!app) return fail("the application has ended");
    return app->emit(event, payload);
  };
}

Status AppHandle::emit(std::string_view event, const json& payload) const {
  core_->events.emit(event, payload);
  return {};
}

const ApplicationContext& AppHandle::context() const { return core_->context; }
Runtime& AppHandle::runtime() const { return core_->runtime; }
EventHub& AppHandle::events() const { return core_->events; }
StateRegistry& AppHandle::states() const { return core_->states; }

std::string AppHandle::window_label() const { return core_->window_label; }

std::string AppHandle::window_title() const {
  std::lock_guard lock(core_->window_mutex);
  return core_->window_title;
}

void AppHandle::set_window_title(std::string title) const {
  // The native title is set before the mutex is taken, so window_title() does not wait for the
  // window system. It also has to come before the move below, which empties the text.
  if (core_->window.set_title) core_->window.set_title(title);
  std::lock_guard lock(core_->window_mutex);
  core_->window_title = std::move(title);
}

DialogGrants& AppHandle::dialog_grants() const { return core_->dialog_grants; }
const NativeWindow& AppHandle::native_window() const { return core_->window; }
const std::filesystem::path& AppHandle::staging_dir() const { return core_->staging_dir; }

std::optional<std::string> AppHandle::deep_link() const { return core_->deep_link; }
const std::vector<Plugin>& AppHandle::plugins() const { return core_->plugins; }
const CommandHandler& AppHandle::commands() const { return core_->commands; }
const ProcessControl& AppHandle::process() const { return core_->process; }

void AppHandle::shutdown() const {
  // This does not wait for tasks that are already running; Builder::run does that afterwards with
  // join_within().
  core_->runtime.stop();
  core_->runtime.wait_until_started();
}

}  // namespace wexo::host
