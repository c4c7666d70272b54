/*
 * Wraps the page's emitter so that a notification event is also shown on the desktop once the page
 * send has succeeded.
 */
#include "teller/notifications/desktop_notice.h"

#include <string>
#include <utility>

#include "teller/notifications/check.h"

namespace wexo::teller::notifications {

host::Emit notification_emitter(const host::AppHandle& app) {
  host::Emit to_page = app.emitter();
  auto notify = app.native_window().notify;
  if (!notify) return to_page;
  return [to_page = std::move(to_page), notify = std::move(notify)](std::string_view event, const json& payload) {
    Status sent = to_page(event, payload);
    // check.h releases the claim of a failed send and sends again, so showing it regardless would
    // repeat it here.
    if (sent && event == kNotificationEvent) notify("Wexo", text_member(payload, "message"));
    return sent;
  };
}

}  // namespace wexo::teller::notifications
