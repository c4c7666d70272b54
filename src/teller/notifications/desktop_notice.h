// Notifications on the desktop: while the program shows its window, every
// notification event that goes to the page is also shown as a desktop
// notification, its "message" as the text. Serving a browser shows none.
#pragma once

#include "host/app_handle.h"
#include "host/emit.h"

namespace wexo::teller::notifications {

// An Emit that sends every event through `app` and, when `app` has a window
// that can show notifications, also shows each "wexo://notification" event
// there (after the page's event has gone out). Fails when the page's event
// fails; the desktop notification is best effort. Does not keep `app`
// alive. Thread-safe.
host::Emit notification_emitter(const host::AppHandle& app);

}  // namespace wexo::teller::notifications
