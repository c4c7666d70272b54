// The desktop window as the host drives it.
//
// The window lives in a module of its own ("wexo-window.so" beside the
// executable) that only a build with WebKitGTK has, so that a program
// serving a browser never loads GTK or WebKit. The module exports one
// `WindowModule` under the C name "wexo_window_module".
//
// All four functions run GTK on the process's main thread: run_main_window
// takes that thread until the window closes or quit_main_window is called.
// The NativeWindow functions they hand out may be called from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "host/app_context.h"
#include "host/native_window.h"

namespace wexo::host {

struct WindowModule {
  // True when a display can be opened (initialises GTK on success).
  bool (*open_display)();
  // Creates the window of `config` (not yet showing a page); the web view
  // keeps its website data and cache below `data_dir`.
  NativeWindow (*create_main_window)(const WindowConfig& config, const std::filesystem::path& data_dir);
  // Loads `url` and runs the main loop until the window closes or
  // quit_main_window() is called.
  void (*run_main_window)(const std::string& url);
  // Ends run_main_window; callable from any thread.
  void (*quit_main_window)();
};

// The C name under which the module exports its WindowModule.
inline constexpr const char* kWindowModuleSymbol = "wexo_window_module";

// The window module beside the running executable, loaded once and kept for
// the process's lifetime. Fails with the loader's reason when the build has
// no window module or it cannot be loaded. Thread-safe.
Result<const WindowModule*> load_window_module();

}  // namespace wexo::host
