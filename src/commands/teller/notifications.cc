/*
 * Runs the notification commands through the domain, giving the check and the test an emitter made
 * from the running application.
 */
#include "commands/teller/notifications.h"

#include "host/app_handle.h"
#include "teller/notifications/check.h"
#include "teller/notifications/desktop_notice.h"
#include "teller/notifications/rules.h"

namespace wexo::commands::teller {

namespace domain = wexo::teller::notifications;

Result<json> notifications_check(const host::Call& call) {
  // The emitter needs the application handle, which is why the command table declares "app" as
  // injected for this command and the test.
  return domain::check_and_notify(domain::notification_emitter(call.app()));
}

Result<json> notifications_test(const host::Call& call) {
  return domain::test_notification(domain::notification_emitter(call.app()), call.text("rule_type"));
}

Result<json> notification_rules_get(const host::Call&) { return domain::get_rules(); }

// Any JSON value gets past this point; judging its shape is left to the domain.
Result<json> notification_rules_set(const host::Call& call) { return domain::set_rules(call.value("rules_json")); }

}  // namespace wexo::commands::teller
