#include "host/window_module.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace wexo::host {
namespace {

constexpr const char* kModuleFile = "wexo-window.so";

Result<const WindowModule*> open_module() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the executable: " + error.message());
  const std::filesystem::path file = exe.parent_path() / kModuleFile;
  if (!std::filesystem::exists(file, error)) return fail("this build has no window (" + file.string() + " is missing)");
  // The module stays loaded until the process ends: its GTK state and the
  // functions it handed out live as long as the program.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(std::string("cannot load the window: ") + dlerror());
  const auto* module = static_cast<const WindowModule*>(dlsym(handle, kWindowModuleSymbol));
  if (!module) return fail(std::string("cannot load the window: ") + dlerror());
  return module;
}

}  // namespace

Result<const WindowModule*> load_window_module() {
  static std::once_flag once;
  static std::optional<Result<const WindowModule*>> loaded;
  std::call_once(once, [] { loaded.emplace(open_module()); });
  return *loaded;
}

}  // namespace wexo::host
