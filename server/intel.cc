/*
 * Serves the two routes of the merchant profile pool. Both handlers first resolve the caller's
 * account and stop at its refusal. A contribution passes through checked_contribution and pool_key
 * element by element, and the batch then reaches the store in one put. A pull turns its query into
 * a starting stamp with pull_start and answers the stored rows from there on. The table kMembers
 * decides what a profile may hold.
 */
#include "server/intel.h"

#include <ctime>

#include "common/text.h"
#include "server/auth.h"
#include "server/auth_routes.h"
#include "server/intel_store.h"
#include "server/json_body.h"
#include "server/replies.h"
#include "server/request_parts.h"

namespace wexo::server {
namespace {

enum class MemberKind { Text, Flag, List, Number };

struct Member {
  const char* name;
  MemberKind kind;
};

// The members of a pooled profile; everything else is dropped.
constexpr Member kMembers[] = {
    {"merchant_name", MemberKind::Text},
    {"merchant_type", MemberKind::Text},
    {"display_category", MemberKind::Text},
    {"functional_group", MemberKind::Text},
    {"domain", MemberKind::Text},
    {"display_name", MemberKind::Text},
    {"billing_frequency", MemberKind::Text},
    {"amount_variability", MemberKind::Text},
    {"is_essential", MemberKind::Flag},
    {"is_recurring", MemberKind::Flag},
    {"cancellable", MemberKind::Flag},
    {"could_be_transfer", MemberKind::Flag},
    {"could_be_payroll", MemberKind::Flag},
    {"processor_masks_merchant", MemberKind::Flag},
    {"has_location_noise", MemberKind::Flag},
    {"needs_user_confirmation", MemberKind::Flag},
    {"aliases", MemberKind::List},
    {"abbreviations", MemberKind::List},
    {"prefix_patterns", MemberKind::List},
    {"typical_amount_min", MemberKind::Number},
    {"typical_amount_max", MemberKind::Number},
};

// Gives 19 characters, such as 2024-03-01T12:00:00. The fixed width lets the store compare stamps
// as plain text, and pull_start tests for that length.
constexpr const char* kStampFormat = "%Y-%m-%dT%H:%M:%S";
constexpr std::time_t kOneDay = 24 * 60 * 60;

Refusal invalid_profile(std::string message) { return refuse(400, "INVALID_PROFILE", std::move(message)); }

bool is_short_profile_text(const json& value) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= kMaxProfileTextBytes;
}

// Text limits count bytes, not characters. An empty text or list passes; a single unfit item fails
// its whole list.
bool fits(const json& value, MemberKind kind) {
  switch (kind) {
    case MemberKind::Text:
      return is_short_profile_text(value);
    case MemberKind::Flag:
      return value.is_boolean();
    case MemberKind::Number:
      return value.is_number();
    case MemberKind::List:
      if (!value.is_array() || value.size() > kMaxProfileListItems) return false;
      for (const json& item : value) {
        if (!is_short_profile_text(item)) return false;
      }
      return true;
  }
  return false;
}

// Completes the sentence that checked_contribution starts with the member's name. The 200 and 50
// are written out here, so they must follow kMaxProfileTextBytes and kMaxProfileListItems.
std::string_view kind_name(MemberKind kind) {
  switch (kind) {
    case MemberKind::Text:
      return "a text of at most 200 bytes";
    case MemberKind::Flag:
      return "true or false";
    case MemberKind::Number:
      return "a number";
    case MemberKind::List:
      return "a list of at most 50 such texts";
  }
  return "";
}

std::string utc_stamp(std::time_t at) {
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, kStampFormat, &utc);
  return text;
}

Outcome<std::string> contributor_of(const Request& request, Services& services) {
  Outcome<Account> account = signed_in_account(request, services);
  if (!account.ok()) return account.refusal();
  return account.value().id;
}

// The account only gates the pull: its id does not filter the rows, so the caller's own
// contributions come back too.
Response get_pull(const RoutedRequest& in, Services& services) {
  Outcome<std::string> contributor = contributor_of(in.request, services);
  if (!contributor.ok()) return refusal_reply(in.request, contributor.refusal());
  const std::string from = pull_start(field(parse_fields(in.query), "since"));
  Result<std::vector<PooledProfile>> rows = services.intel.stamped_since(from);
  if (!rows) return refusal_reply(in.request, internal_failure(rows.error()));
  json profiles = json::array();
  for (PooledProfile& row : *rows) {
    // Neither name is in kMembers, so a contribution cannot bring in its own value for them.
    row.profile["source"] = "community";
    row.profile["updated_at"] = row.updated_at;
    profiles.push_back(std::move(row.profile));
  }
  return json_reply(in.request, {{"profiles", std::move(profiles)}});
}

Response post_contribute(const RoutedRequest& in, Services& services) {
  Outcome<std::string> contributor = contributor_of(in.request, services);
  if (!contributor.ok()) return refusal_reply(in.request, contributor.refusal());
  Outcome<json> body = read_json_object(in.request.body());
  if (!body.ok()) return refusal_reply(in.request, body.refusal());
  const auto list = body.value().find("profiles");
  if (list == body.value().end() || !list->is_array()) {
    return refusal_reply(in.request, refuse(400, "INVALID_REQUEST", "The member \"profiles\" must be a list."));
  }
  if (list->size() > kMaxContributedProfiles) {
    return refusal_reply(in.request, invalid_profile("At most 500 profiles may be contributed at once."));
  }
  // Nothing is stored until every element has passed, so one bad profile leaves the pool as it
  // was.
  std::vector<std::pair<std::string, json>> checked;
  for (std::size_t i = 0; i < list->size(); ++i) {
    Outcome<json> profile = checked_contribution((*list)[i]);
    if (!profile.ok()) {
      Refusal refusal = profile.refusal();
      refusal.message = "Profile " + std::to_string(i + 1) + ": " + refusal.message;
      return refusal_reply(in.request, refusal);
    }
    // The key must be taken before the next line moves the profile away. merchant_name is present
    // here, since checked_contribution refuses a profile without it.
    std::string key = pool_key(profile.value()["merchant_name"].get<std::string>());
    checked.emplace_back(std::move(key), std::move(profile.value()));
  }
  if (Status stored = services.intel.put(contributor.value(), checked, utc_stamp(std::time(nullptr))); !stored) {
    return refusal_reply(in.request, internal_failure(stored.error()));
  }
  // Counts elements, not rows: two profiles whose names give the same key count as 2, though the
  // later one replaces the earlier in the store.
  return json_reply(in.request, {{"ok", true}, {"accepted", checked.size()}});
}

}  // namespace

std::string pool_key(std::string_view merchant_name) {
  return ascii_upper(join_words(split_words(merchant_name)));
}

Outcome<json> checked_contribution(const json& element) {
  if (!element.is_object()) return invalid_profile("A profile must be a JSON object.");
  json kept = json::object();
  // The table's order, not the sender's, settles which fault is named first. A null counts as
  // missing and is dropped.
  for (const Member& member : kMembers) {
    const auto value = element.find(member.name);
    if (value == element.end() || value->is_null()) continue;
    if (!fits(*value, member.kind)) {
      return invalid_profile("\"" + std::string(member.name) + "\" must be " + std::string(kind_name(member.kind)) +
                             ".");
    }
    kept[member.name] = *value;
  }
  // Tested on the key rather than the raw name, so a name of blanks alone is refused as well.
  const auto name = kept.find("merchant_name");
  if (name == kept.end() || pool_key(name->get<std::string>()).empty()) {
    return invalid_profile("\"merchant_name\" must be a text that is not blank.");
  }
  return kept;
}

std::string pull_start(std::string_view since) {
  std::tm parsed{};
  const std::string text(since);
  const char* end = strptime(text.c_str(), kStampFormat, &parsed);
  // strptime also takes shorter fields, so 2024-3-1T1:2:3 would parse; the length test turns it
  // away.
  if (text.size() != 19 || end == nullptr || *end != '\0') return {};
  // timegm reads the fields as UTC, matching gmtime_r in utc_stamp; mktime would apply the
  // server's own zone. For 2024-03-01T12:00:00 the result is 2024-02-29T12:00:00.
  return utc_stamp(timegm(&parsed) - kOneDay);
}

std::vector<Route> intel_routes() {
  return {
      {http::verb::get, "/intel/pull", get_pull},
      {http::verb::post, "/intel/contribute", post_contribute},
  };
}

}  // namespace wexo::server
