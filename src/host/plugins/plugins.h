// The host's plugins: what the page reaches as "plugin:NAME|COMMAND".
//
// Each plugin lists only the commands this host carries. The capability
// decides what the page may call at all; an allowed command that a plugin
// does not carry is answered with an error that says so.
#pragma once

#include "host/app_handle.h"

namespace wexo::host::plugins {

// Built into the host.
Plugin event();
Plugin app();
Plugin window();

// Registered by the program, in its own order.
Plugin deep_link();
Plugin dialog();
Plugin fs();
Plugin os();
Plugin shell();
Plugin updater();  // see host/updater/
Plugin process();

}  // namespace wexo::host::plugins
