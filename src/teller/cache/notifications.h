// Notification rules (`notification_rules`) and the record of notifications
// already sent (`notification_events`), which lets every rule notify about
// each thing once.
//
// A rule travels as a JSON object: "rule_id", "rule_type", "channel"
// (strings), "enabled" (boolean), "threshold_amount" (number),
// "days_before_due" (integer) and "quiet_hours" (any JSON value, the
// program's settings use {"start", "end"} times of day). The store checks
// none of the values; their meaning belongs to the notifications feature.
//
// Every operation takes the store's lock for its whole run (connection.h).
// Thread-safe.
#pragma once

#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Every rule, in the order in which the last set_notification_rules wrote
// them. "quiet_hours" is the value the stored text holds, null when it is
// not valid JSON. Fails with the engine's message when the query cannot be
// prepared; a row that cannot be mapped (an `enabled` or `days_before_due`
// outside the 32-bit range, for instance) is logged and left out.
Result<std::vector<json>> get_notification_rules();

// Replaces the whole rule set with `rules`, in list order, all in one
// database transaction: on any failure the previous set stays whole. Each
// element gives "rule_id", "rule_type" (strings, else empty), "enabled" (a
// boolean, else true), "threshold_amount" (a number, else 0),
// "days_before_due" (an integer within the signed 64-bit range, else 3),
// "quiet_hours" (stored as its JSON text; missing is stored as null) and
// "channel" (a string, else "desktop"). The sent notifications are kept.
// Fails with "Failed to begin transaction: ", "Failed to clear notification
// rules: ", "Failed to prepare notification rule insert: ", "Failed to
// insert notification rule: " (two rules with one rule_id among others, or a
// quiet-hours value that cannot be written as JSON) or "Failed to commit
// notification rules: ", each followed by the engine's message.
Status set_notification_rules(const std::vector<json>& rules);

// True when a notification was recorded for this rule and entity key; false
// otherwise and when the query fails.
bool has_notification_been_sent(std::string_view rule_id, std::string_view entity_key);

// Records a sent notification under `id` with the payload's JSON text and
// the database's current UTC time. A second record for the same rule and
// entity key succeeds and leaves the first one unchanged. Fails with "Failed
// to record notification: " and the engine's (or the serialiser's) message,
// among others when another record already has `id`.
Status record_notification_sent(std::string_view id, std::string_view rule_id, std::string_view entity_key,
                                const json& payload);

// record_notification_sent that tells whether this call made the record:
// true when it did, false when the rule and entity key were recorded
// already (by an earlier or a concurrent check), so that exactly one caller
// sends each notification. Fails like record_notification_sent.
Result<bool> claim_notification(std::string_view id, std::string_view rule_id, std::string_view entity_key,
                                const json& payload);

// Removes the record of this rule and entity key, for a claimed
// notification that could not be sent, so that a later check sends it. No
// record succeeds. Fails with "Failed to release notification: ".
Status release_notification(std::string_view rule_id, std::string_view entity_key);

}  // namespace wexo::teller::cache
