// Settings: the compiled-in defaults, and a settings.json in the data
// directory that overrides them (read in a fresh process, since the file is
// read once).
#include "config/settings.h"

#include <gtest/gtest.h>

#include "vault/helper_process.h"
#include "vault/scratch.h"

namespace wexo::config {
namespace {

namespace fs = std::filesystem;

// Tests settings at three levels: defaults looked up in this process, the merge and type check run
// on literal JSON, and a helper process started with a scratch folder as its home. The helper
// tests put settings.json under .wexo and then compare the exact output, so a reworded message
// breaks them. The last two carry on into the vault, where a changed or missing key setting
// decides what can be stored or opened.
TEST(Settings, TheVaultKeyMaterialHasItsDefaultsOfTheRightLengths) {
  const std::pair<const char*, std::size_t> lengths[] = {
      {"vault.key_word", 10}, {"vault.key_separator", 2}, {"vault.host_fallback", 9},
      {"vault.user_fallback", 9}, {"vault.key_salt", 18}};
  for (const auto& [name, length] : lengths) EXPECT_EQ(setting_text(name).size(), length) << name;
  // An unknown name gives no value from setting() but empty text from setting_text(), so a caller
  // of the second cannot tell missing from empty.
  EXPECT_EQ(setting("no.such.setting"), std::nullopt);
  EXPECT_EQ(setting_text("no.such.setting"), "");
}

TEST(Settings, MergeReplacesOnlyTheOverriddenNames) {
  const json merged = merge_settings({{"a", 1}, {"b", "x"}}, {{"b", "y"}, {"c", true}});
  EXPECT_EQ(merged, (json{{"a", 1}, {"b", "y"}, {"c", true}}));
  // A base that is not an object adds nothing: the array is dropped and the overrides alone
  // remain.
  EXPECT_EQ(merge_settings(json::array(), {{"c", 1}}), (json{{"c", 1}}));
}

// The constructor writes the file, so it is in place before the first helper process starts, and
// several lookups can then share one home.
struct HomeWithSettings {
  fs::path home = testing::scratch_dir();
  explicit HomeWithSettings(const std::string& settings_json) {
    fs::create_directories(home / ".wexo");
    testing::write_bytes(home / ".wexo" / "settings.json", settings_json);
  }
  testing::Finished setting(const std::string& name) const { return testing::run_vault_helper(home, {"setting", name}); }
};

TEST(Settings, ASettingsFileOverridesTheDefaults) {
  const HomeWithSettings overridden(R"({"vault.key_salt": "another-salt-18-by", "bank.port": 9443})");
  struct Case {
    const char* name;
    std::string printed;
  };
  // The helper prints JSON and a newline: text in quotes, a number bare, an unknown name as null.
  // The key word is not in the file, so it must still print the default known to this process.
  const Case cases[] = {
      {"vault.key_salt", "\"another-salt-18-by\"\n"},
      {"bank.port", "9443\n"},
      {"vault.key_word", "\"" + setting_text("vault.key_word") + "\"\n"},
      {"no.such.setting", "null\n"},
  };
  for (const Case& c : cases) {
    const auto read = overridden.setting(c.name);
    EXPECT_EQ(read.out, c.printed) << c.name;
    EXPECT_EQ(read.err, "") << c.name;
  }

  // Valid JSON of the wrong shape: a list has no names to look up, so the whole file is set aside
  // and the default still answers.
  const HomeWithSettings broken("[1, 2]");
  const auto read = broken.setting("vault.key_word");
  EXPECT_EQ(read.out, "\"" + setting_text("vault.key_word") + "\"\n");
  EXPECT_EQ(read.err, "[Settings] " + (broken.home / ".wexo" / "settings.json").string() +
                          " is not a JSON object, using the defaults\n");
}

TEST(Settings, AValueOfTheWrongTypeIsLeftOutAndNamedWithItsFile) {
  // The type of a default decides what may override it, so there is one default of each kind. A
  // null default sets no type, which is why unset takes 7 below.
  const json defaults = {{"text", "a"}, {"count", 3600}, {"ratio", 0.5}, {"on", true}, {"list", json::array()},
                         {"unset", nullptr}};
  struct Case {
    const char* name;
    json value;
    std::string problem;  // "" when the value is kept
  };
  // Numbers are not treated alike: ratio defaults to 0.5 and takes the whole number 2, but count
  // defaults to 3600 and refuses 1.5.
  const Case cases[] = {
      {"text", "b", ""},
      {"text", 123, "\"text\" must be a string, not an integer"},
      {"text", json::object(), "\"text\" must be a string, not an object"},
      {"count", 60, ""},
      {"count", "3600", "\"count\" must be an integer, not a string"},
      {"count", 1.5, "\"count\" must be an integer, not a number"},
      {"ratio", 2, ""},
      {"ratio", false, "\"ratio\" must be a number, not true or false"},
      {"on", "yes", "\"on\" must be true or false, not a string"},
      {"list", json::array({1}), ""},
      {"list", nullptr, "\"list\" must be a list, not null"},
      {"unset", 7, ""},
      {"no.default", json::array(), ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const json checked = checked_overrides(defaults, {{c.name, c.value}}, "/d/settings.json", &problems);
    if (c.problem.empty()) {
      EXPECT_EQ(checked, (json{{c.name, c.value}})) << c.name << " " << c.value;
      EXPECT_TRUE(problems.empty()) << c.name << " " << c.value;
    } else {
      // A refused override stays in the result as null. If the name were removed instead, a later
      // merge would let the default show through.
      EXPECT_EQ(checked, (json{{c.name, nullptr}})) << c.name << " " << c.value;
      EXPECT_EQ(problems, std::vector<std::string>{"[Settings] /d/settings.json: " + c.problem +
                                                   " (the setting is left without a value)"})
          << c.name << " " << c.value;
    }
  }
}

TEST(Settings, AWrongTypeInTheFileIsReportedWithTheFileAndKeyAndLeavesTheVaultUnkeyed) {
  const HomeWithSettings wrong(R"({"vault.key_word": 123, "vault.key_salt": "another-salt-18-by"})");
  const std::string file = (wrong.home / ".wexo" / "settings.json").string();
  const std::string problem =
      "[Settings] " + file + ": \"vault.key_word\" must be a string, not an integer (the setting is left without a value)\n";

  const auto read = wrong.setting("vault.key_word");
  EXPECT_EQ(read.out, "null\n");
  EXPECT_EQ(read.err, problem);
  // One bad value does not spoil its neighbours: the salt from the same file is still used.
  EXPECT_EQ(wrong.setting("vault.key_salt").out, "\"another-salt-18-by\"\n");

  // The default is not used in its place: the vault refuses rather than
  // sealing entries under key material that the file did not ask for.
  const auto set = testing::run_vault_helper(wrong.home, {"set", "k", "v"});
  EXPECT_EQ(set.exit_code, 1);
  EXPECT_EQ(set.err, problem + "vault key material is not configured\n");
}

TEST(Settings, TheVaultKeyFollowsTheSettings) {
  const fs::path home = testing::scratch_dir();
  // The entry must really be stored under the default salt first, or the empty dump at the end
  // would prove nothing.
  ASSERT_EQ(testing::run_vault_helper(home, {"set", "k", "v"}).exit_code, 0);
  EXPECT_EQ(testing::run_vault_helper(home, {"dump"}).out, "{\"k\":\"v\"}\n");
  testing::write_bytes(home / ".wexo" / "settings.json", R"({"vault.key_salt": "another-salt-18-by"})");
  const auto other_salt = testing::run_vault_helper(home, {"dump"});
  // With another salt neither the vault nor its backup can be decrypted, so the dump is an empty
  // object and the reason goes to stderr.
  EXPECT_EQ(other_salt.out, "{}\n");
  EXPECT_EQ(other_salt.err,
            "vault: decryption failed, attempting backup recovery\n"
            "vault: backup recovery also failed, starting with empty vault\n");
}

}  // namespace
}  // namespace wexo::config
