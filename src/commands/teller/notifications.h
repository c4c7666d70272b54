// The notification commands: run the check, send a test notification, read
// and replace the rules. The check and the test send through the
// application ("wexo://notification" to the page, and to the desktop while
// the window is open).
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

Result<json> notifications_check(const host::Call& call);
Result<json> notifications_test(const host::Call& call);
Result<json> notification_rules_get(const host::Call& call);
Result<json> notification_rules_set(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kNotificationCommands[] = {
    {"notifications_check", {arg::injected("app")}, notifications_check},
    {"notifications_test", {arg::injected("app"), arg::text("rule_type")}, notifications_test},
    {"notification_rules_get", {}, notification_rules_get},
    {"notification_rules_set", {arg::value("rules_json")}, notification_rules_set},
};

}  // namespace wexo::commands::teller
