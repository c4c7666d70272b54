// The main window: a GTK window showing the page in WebKitGTK.
//
// Everything here runs GTK on the process's main thread. run_main_window
// takes that thread until the window closes or quit_main_window is called;
// the NativeWindow functions it hands out may be called from any thread and
// do their work on the main thread.
#pragma once

#include <functional>
#include <string>

#include "host/app_context.h"
#include "host/native_window.h"

namespace wexo::host::window {

// True when a display can be opened (initialises GTK on success).
bool open_display();

// Creates the window of `config` (not yet showing a page).
NativeWindow create_main_window(const WindowConfig& config);

// Loads `url` in the window and runs the main loop until the window closes
// or quit_main_window() is called.
void run_main_window(const std::string& url);

// Ends run_main_window; callable from any thread.
void quit_main_window();

}  // namespace wexo::host::window
