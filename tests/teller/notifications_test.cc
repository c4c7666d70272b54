// Notification rules and sent notifications: the rule defaults, the
// all-or-nothing replacement of the rule set, and the once-per-entity
// record.
#include "teller/cache/notifications.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Tests how notification rules are stored and how sent notifications are recorded, calling the
// cache functions directly. Rules go in as JSON and come back as JSON, so a test compares the two
// to see defaults, order and what was left out; raw SQL shows the stored text and forces failures
// through triggers, altered values and renamed tables. Saving rules replaces the whole set or
// changes nothing. Sent records live in a table of their own, outlast the rules, and are unique
// per pair of rule and entity.
class NotificationsTest : public testing::StoreTest {};

// The enabled flag, threshold, day count, quiet hours and channel all differ from their defaults
// (true, 0.0, 3, null and "desktop"), so a field lost on the way to the store or back shows up as
// its default.
json rule(const char* id, const char* type = "bill_due") {
  return json{{"rule_id", id},
              {"rule_type", type},
              {"enabled", false},
              {"threshold_amount", 250.5},
              {"days_before_due", 5},
              {"quiet_hours", {{"start", "21:00"}, {"end", "06:30"}}},
              {"channel", "email"}};
}

// A read error comes back as a single entry in angle brackets, so a comparison of ids fails with
// the reason in view instead of looking like an empty set.
std::vector<std::string> rule_ids() {
  auto rules = get_notification_rules();
  if (!rules) return {"<" + rules.error() + ">"};
  std::vector<std::string> ids;
  for (const json& r : *rules) ids.push_back(r.at("rule_id"));
  return ids;
}

TEST_F(NotificationsTest, RulesComeBackAsWrittenInListOrder) {
  // The ids z, a, m are in neither ascending nor descending order, so getting them back this way
  // shows that the list order was kept and not a sort by id.
  ASSERT_TRUE(set_notification_rules({rule("z"), rule("a", "large_tx"), rule("m")}).ok());
  auto rules = get_notification_rules();
  ASSERT_TRUE(rules.ok()) << rules.error();
  ASSERT_EQ(rules->size(), 3u);
  EXPECT_EQ(rules->at(1), (json{{"rule_id", "a"},
                                {"rule_type", "large_tx"},
                                {"enabled", false},
                                {"threshold_amount", 250.5},
                                {"days_before_due", 5},
                                {"quiet_hours", {{"start", "21:00"}, {"end", "06:30"}}},
                                {"channel", "email"}}));
  EXPECT_EQ(rule_ids(), (std::vector<std::string>{"z", "a", "m"}));

  ASSERT_TRUE(set_notification_rules({rule("b"), rule("z")}).ok());
  EXPECT_EQ(rule_ids(), (std::vector<std::string>{"b", "z"})) << "the set is replaced whole";
  ASSERT_TRUE(set_notification_rules({}).ok());
  EXPECT_TRUE(rule_ids().empty()) << "an empty list empties the set";
}

TEST_F(NotificationsTest, MissingOrIllTypedFieldsTakeTheirDefaults) {
  struct Case {
    const char* name;
    const char* key;
    json value;  // discarded: the key is removed
    json read_back;
  };
  // A discarded value marks "remove the key", because null cannot: null is itself a value under
  // test, as in "channel null".
  const json missing = json(json::value_t::discarded);
  // A value of the wrong type is not converted but replaced by the default. So enabled as 0 or
  // "false" reads back true, and 5.0 and 1e1, which JSON parsing holds as floating point, read
  // back as 3 days. One above the signed 64-bit maximum also gives 3 instead of wrapping to a
  // negative count, while -2 is a valid integer and stays. Quiet hours take any JSON value as it
  // is.
  const Case cases[] = {
      {"rule_id missing", "rule_id", missing, ""},
      {"rule_type a number", "rule_type", 3, ""},
      {"enabled missing", "enabled", missing, true},
      {"enabled as 0", "enabled", 0, true},
      {"enabled as the text false", "enabled", "false", true},
      {"enabled false", "enabled", false, false},
      {"threshold missing", "threshold_amount", missing, 0.0},
      {"threshold as text", "threshold_amount", "100", 0.0},
      {"threshold an integer", "threshold_amount", 100, 100.0},
      {"days missing", "days_before_due", missing, 3},
      {"days with a fraction", "days_before_due", 5.0, 3},
      {"days as text", "days_before_due", "7", 3},
      {"days negative", "days_before_due", -2, -2},
      {"days above the signed 64-bit range", "days_before_due",
       std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1, 3},
      {"days parsed with an exponent", "days_before_due", json::parse("1e1"), 3},
      {"quiet hours missing", "quiet_hours", missing, nullptr},
      {"quiet hours a string", "quiet_hours", "22-07", "22-07"},
      {"quiet hours an array", "quiet_hours", json::array({1, 2}), json::array({1, 2})},
      {"channel missing", "channel", missing, "desktop"},
      {"channel null", "channel", nullptr, "desktop"},
  };
  for (const Case& c : cases) {
    json r = rule("r1");
    if (c.value.is_discarded()) {
      r.erase(c.key);
    } else {
      r[c.key] = c.value;
    }
    const Status set = set_notification_rules({r});
    ASSERT_TRUE(set.ok()) << c.name << ": " << set.error();
    auto rules = get_notification_rules();
    ASSERT_TRUE(rules.ok()) << c.name;
    ASSERT_EQ(rules->size(), 1u) << c.name;
    EXPECT_EQ(rules->at(0).at(c.key), c.read_back) << c.name;
  }
  // Falling back to a default is silent; a log line here would mean a row was skipped or a write
  // complained.
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(NotificationsTest, TheTableDefaultsNeverApplyToWrittenRules) {
  // Neither element supplies a rule_id, so both are stored under the empty one and the second
  // breaks the unique constraint. A single such rule is accepted, as the next line shows.
  EXPECT_FALSE(set_notification_rules({json::object(), json("not an object")}).ok()) << "both take the empty rule_id";
  ASSERT_TRUE(set_notification_rules({json("not an object")}).ok());
  auto rules = get_notification_rules();
  ASSERT_TRUE(rules.ok());
  EXPECT_EQ(*rules, (std::vector<json>{{{"rule_id", ""},
                                        {"rule_type", ""},
                                        {"enabled", true},
                                        {"threshold_amount", 0.0},
                                        {"days_before_due", 3},
                                        {"quiet_hours", nullptr},
                                        {"channel", "desktop"}}}));
  // Missing quiet hours are written as the JSON text null, not as an SQL NULL, which the query
  // would show differently.
  EXPECT_EQ(store_text("SELECT quiet_hours_json FROM notification_rules"), "null");
}

TEST_F(NotificationsTest, AFailedReplacementLeavesThePreviousRulesWhole) {
  ASSERT_TRUE(set_notification_rules({rule("old1"), rule("old2")}).ok());
  struct Case {
    const char* name;
    const char* trigger;  // created before the replacement; empty for none
    std::vector<json> rules;
    const char* error;
  };
  // The failures strike at different depths: after two rules were inserted, in the same place by
  // way of a trigger, and while the old rules are being deleted. In each, the deletes and inserts
  // already done must be rolled back for old1 and old2 to survive.
  const Case cases[] = {
      {"two rules share an id", "", {rule("new1"), rule("new2"), rule("new1")},
       "Failed to insert notification rule: UNIQUE constraint failed: notification_rules.rule_id"},
      {"an insert fails after others",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON notification_rules WHEN NEW.rule_id = 'new3' "
       "BEGIN SELECT RAISE(ABORT, 'boom'); END",
       {rule("new1"), rule("new2"), rule("new3")}, "Failed to insert notification rule: boom"},
      {"the clearing fails",
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON notification_rules WHEN OLD.rule_id = 'old2' "
       "BEGIN SELECT RAISE(ABORT, 'boom'); END",
       {rule("new1")}, "Failed to clear notification rules: boom"},
  };
  for (const Case& c : cases) {
    if (*c.trigger) store_exec(c.trigger);
    const Status set = set_notification_rules(c.rules);
    // Dropped before the assertions, because an ASSERT that fails leaves the test at once and the
    // trigger would still be in place.
    if (*c.trigger) store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(set.ok()) << c.name;
    EXPECT_EQ(set.error(), c.error) << c.name;
    EXPECT_EQ(rule_ids(), (std::vector<std::string>{"old1", "old2"})) << c.name;
  }

  // Quiet hours that cannot be written as JSON fail the same way.
  json bad = rule("new2");
  // The byte 0xff cannot occur in UTF-8, so the JSON library refuses to write the string. By then
  // new1 comes earlier in the list, so its insert must be undone too, and the failure must arrive
  // as a Status, not as an exception.
  bad["quiet_hours"] = std::string("\xff");
  const Status set = set_notification_rules({rule("new1"), bad});
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with("Failed to insert notification rule: ")) << set.error();
  EXPECT_EQ(rule_ids(), (std::vector<std::string>{"old1", "old2"}));
  EXPECT_TRUE(set_notification_rules({rule("after")}).ok()) << "the store stays usable";
}

TEST_F(NotificationsTest, UnreadableRulesAreLeftOut) {
  struct Case {
    const char* name;
    const char* update;
    bool kept;
    json quiet_hours = {{"start", "21:00"}, {"end", "06:30"}};
  };
  // 4294967296 is 2 to the 32nd, whose low 32 bits are all zero: cutting it down would quietly
  // give 0 days, or a disabled rule for the negative one. Such a row is left out and logged
  // instead. Quiet hours that do not parse cost just that field, which reads as null without a log
  // line.
  const Case cases[] = {
      {"days beyond 32 bits", "UPDATE notification_rules SET days_before_due = 4294967296 WHERE rule_id = 'b'", false},
      {"enabled beyond 32 bits", "UPDATE notification_rules SET enabled = -4294967296 WHERE rule_id = 'b'", false},
      {"threshold as text", "UPDATE notification_rules SET threshold_amount = 'high' WHERE rule_id = 'b'", false},
      {"quiet hours not JSON", "UPDATE notification_rules SET quiet_hours_json = '{22:00' WHERE rule_id = 'b'", true,
       nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_notification_rules({rule("a"), rule("b")}).ok());
    // Cleared for each case, since the skipped rows of earlier cases would otherwise add to the
    // count checked below.
    log_.clear();
    store_exec(c.update);
    auto rules = get_notification_rules();
    ASSERT_TRUE(rules.ok()) << c.name;
    ASSERT_EQ(rules->size(), c.kept ? 2u : 1u) << c.name;
    EXPECT_EQ(rules->at(0).at("rule_id"), "a") << c.name;
    if (c.kept) {
      EXPECT_EQ(rules->at(1).at("quiet_hours"), c.quiet_hours) << c.name;
    }
    EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), c.kept ? 0u : 1u) << c.name;
  }
  // A day count that fits 64 but not 32 bits is stored as given and then cannot be read.
  json far = rule("far");
  far["days_before_due"] = std::int64_t{1} << 40;
  ASSERT_TRUE(set_notification_rules({far}).ok());
  EXPECT_EQ(store_text("SELECT days_before_due FROM notification_rules"), "1099511627776");
  EXPECT_TRUE(rule_ids().empty());

  // A query that fails as a whole reports its error, in contrast to single unreadable rows, which
  // are left out of a successful result. The table gets its name back before anything is asserted.
  store_exec("ALTER TABLE notification_rules RENAME TO rules_aside");
  auto rules = get_notification_rules();
  store_exec("ALTER TABLE rules_aside RENAME TO notification_rules");
  ASSERT_FALSE(rules.ok());
  EXPECT_EQ(rules.error(), "no such table: notification_rules");
}

TEST_F(NotificationsTest, ANotificationIsRecordedOncePerRuleAndEntity) {
  EXPECT_FALSE(has_notification_been_sent("r1", "bill:e1"));
  ASSERT_TRUE(record_notification_sent("n1", "r1", "bill:e1", json{{"title", "Netflix due"}, {"amount", 15.99}}).ok());
  EXPECT_TRUE(has_notification_been_sent("r1", "bill:e1"));
  EXPECT_FALSE(has_notification_been_sent("r1", "bill:e2"));
  EXPECT_FALSE(has_notification_been_sent("r2", "bill:e1"));
  // Keys are stored in sorted order, so amount comes before title although the payload was built
  // the other way round.
  EXPECT_EQ(store_text("SELECT payload_json FROM notification_events"), R"({"amount":15.99,"title":"Netflix due"})");
  // Comparing the times as text works because the format has fixed width and runs from year to
  // second, so text order is time order; the GLOB pattern checks that shape.
  EXPECT_EQ(store_text("SELECT sent_at <= datetime('now') AND sent_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                       "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' FROM notification_events"),
            "1");

  // Backdated so that a second record overwriting the time would be noticed. Recording the same
  // pair again under n2 succeeds but changes nothing: the id, payload and time stay those of n1.
  store_exec("UPDATE notification_events SET sent_at = '2001-01-01 00:00:00'");
  ASSERT_TRUE(record_notification_sent("n2", "r1", "bill:e1", json{{"title", "again"}}).ok());
  EXPECT_EQ(store_count("notification_events"), 1);
  EXPECT_EQ(store_text("SELECT id || '|' || payload_json || '|' || sent_at FROM notification_events"),
            R"(n1|{"amount":15.99,"title":"Netflix due"}|2001-01-01 00:00:00)")
      << "the first record stays as it was";

  // Replacing the rules keeps what was sent.
  ASSERT_TRUE(set_notification_rules({rule("r1")}).ok());
  ASSERT_TRUE(set_notification_rules({}).ok());
  EXPECT_TRUE(has_notification_been_sent("r1", "bill:e1"));
  ASSERT_TRUE(record_notification_sent("n3", "r2", "tx:9", nullptr).ok());
  EXPECT_EQ(store_text("SELECT payload_json FROM notification_events WHERE id = 'n3'"), "null");
}

TEST_F(NotificationsTest, RecordingReportsWhatItCouldNotStore) {
  ASSERT_TRUE(record_notification_sent("n1", "r1", "bill:e1", json::object()).ok());
  struct Case {
    const char* name;
    const char* trigger;
    const char* id;
    json payload;
    const char* error;
  };
  // Repeating a pair is accepted quietly, but reusing an id is not: n1 already belongs to bill:e1,
  // so recording bill:e2 under it is an error. The last case checks just the prefix, as the rest
  // of the message comes from the JSON library.
  const Case cases[] = {
      {"the id of another pair", "", "n1", json::object(),
       "Failed to record notification: UNIQUE constraint failed: notification_events.id"},
      {"the insert fails",
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON notification_events BEGIN SELECT RAISE(ABORT, 'boom'); END", "n2",
       json::object(), "Failed to record notification: boom"},
      {"a payload that is not UTF-8", "", "n3", json(std::string("\xc3")), "Failed to record notification: "},
  };
  for (const Case& c : cases) {
    if (*c.trigger) store_exec(c.trigger);
    const Status recorded = record_notification_sent(c.id, "r1", "bill:e2", c.payload);
    if (*c.trigger) store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(recorded.ok()) << c.name;
    EXPECT_TRUE(recorded.error().starts_with(c.error)) << c.name << ": " << recorded.error();
    EXPECT_FALSE(has_notification_been_sent("r1", "bill:e2")) << c.name;
  }

  // With the table gone the lookup answers false, the same as for a notification not yet sent, so
  // a caller cannot tell the two apart from the result. Once the table is back, the earlier record
  // is found again.
  store_exec("ALTER TABLE notification_events RENAME TO events_aside");
  const bool sent = has_notification_been_sent("r1", "bill:e1");
  store_exec("ALTER TABLE events_aside RENAME TO notification_events");
  EXPECT_FALSE(sent) << "a failing query answers false";
  EXPECT_TRUE(has_notification_been_sent("r1", "bill:e1"));
}

}  // namespace
}  // namespace wexo::teller::cache
