// The user profile commands against a data directory of the test's own.
#include "commands/profile.h"

#include <gtest/gtest.h>

#include "support/test_app.h"
#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_and_wait;
using testing::read_bytes;
using testing::write_bytes;

// Compared with dump() as text, so the keys stand in alphabetical order, the order in which the
// json type writes an object.
constexpr const char* kDefaultProfile =
    R"({"agent_style":"concise","always_confirm_before":[],"avoid":[],"language":"en","name":"",)"
    R"("preferred_browser":"chrome","role":"","timezone":"","work_hours":null})";

// The commands form the data directory at every call, so each test gets its
// own HOME, which does not exist yet.
class ProfileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("HOME", home_.string()); }
  void TearDown() override { testing::stop_test_app(app_); }

  testing::Answer get() { return invoke_and_wait(app_, "get_user_profile"); }
  fs::path file() const { return home_ / ".wexo" / "user_profile.json"; }

  testing::ScopedEnv env_;
  // Two levels are absent, "missing" and "home", so a save has to create the parents as well as
  // the data directory.
  fs::path home_ = testing::scratch_dir() / "missing" / "home";
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(ProfileCommandsTest, WithoutAFileTheDefaultIsAnsweredAndNothingIsCreated) {
  EXPECT_EQ(get().body.dump(), kDefaultProfile);
  // Reading must leave no trace: not even the home directory is made on the way to the default.
  EXPECT_FALSE(fs::exists(home_));
}

// The line is drawn at parsing, not at the shape of a profile. Any text that is one whole JSON
// value is answered unchanged, even an array or null, and keys absent from a partial profile are
// not filled in.
TEST_F(ProfileCommandsTest, AStoredValueIsAnsweredAsItIsAndAnythingElseGivesTheDefault) {
  struct Case {
    const char* name;
    std::string text;
    json answer;      // when not is_default
    bool is_default;  // the default profile is answered
  };
  const Case cases[] = {
      {"empty object", "{}", json::object(), false},
      {"array", "[1, 2]", {1, 2}, false},
      {"string", "\"x\"", "x", false},
      {"null", "null", nullptr, false},
      {"partial profile", R"({"name": "A"})", {{"name", "A"}}, false},
      {"empty file", "", nullptr, true},
      {"white space only", "  \n\t", nullptr, true},
      {"text after the value", "{} x", nullptr, true},
      {"not JSON", "name: A", nullptr, true},
      {"not UTF-8", "\"\xff\"", nullptr, true},
  };
  // The file is written directly and not through the save command, which takes only JSON values
  // and could not produce the broken texts.
  fs::create_directories(file().parent_path());
  for (const Case& c : cases) {
    write_bytes(file(), c.text);
    const auto answer = get();
    // Bad contents are no error to the page: the command succeeds in every row.
    ASSERT_TRUE(answer.ok) << c.name;
    if (c.is_default) {
      EXPECT_EQ(answer.body.dump(), kDefaultProfile) << c.name;
    } else {
      EXPECT_EQ(answer.body, c.answer) << c.name;
    }
  }
  fs::remove(file());
  // The name exists but cannot be read as a file, which also ends in the default. The file has to
  // be removed first to free the name.
  fs::create_directory(file());
  EXPECT_EQ(get().body.dump(), kDefaultProfile) << "a folder of that name";
}

TEST_F(ProfileCommandsTest, SaveWritesSortedIndentedJsonThatTheNextReadAnswers) {
  const auto saved = invoke_and_wait(app_, "save_user_profile", {{"profile", {{"role", "cfo"}, {"name", "A"}}}});
  EXPECT_EQ(saved.body, (json{{"status", "saved"}}));
  // The role was sent first but is written second. The indent is two spaces, and no newline ends
  // the file.
  EXPECT_EQ(read_bytes(file()), "{\n  \"name\": \"A\",\n  \"role\": \"cfo\"\n}");
  // Readable and writable by the owner alone.
  EXPECT_EQ(testing::mode_of(file()), 0600);
  EXPECT_EQ(get().body, (json{{"name", "A"}, {"role", "cfo"}}));

  // Null is a value like any other and replaces the stored profile; only a call without the key is
  // refused, as the next one shows.
  EXPECT_TRUE(invoke_and_wait(app_, "save_user_profile", {{"profile", nullptr}}).ok);
  EXPECT_EQ(read_bytes(file()), "null");
  EXPECT_EQ(get().body, json(nullptr));

  const auto missing = invoke_and_wait(app_, "save_user_profile", {{"other", 1}});
  EXPECT_EQ(missing.error(),
            "invalid args `profile` for command `save_user_profile`: command save_user_profile missing required key "
            "profile");
  // The refused call did not touch what the call before it had stored.
  EXPECT_EQ(read_bytes(file()), "null");
  // Counts the entries of the data directory: the profile must be the only one after two
  // successful saves.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(ProfileCommandsTest, AFolderThatCannotBeMadeRejectsWithTheBareError) {
  fs::create_directories(home_.parent_path());
  // With a plain file in the place of HOME, no directory can be made beneath it. The system's own
  // text for that is expected alone, without a prefix.
  write_bytes(home_, "a file where HOME should be");
  EXPECT_EQ(invoke_and_wait(app_, "save_user_profile", {{"profile", json::object()}}).error(), "Not a directory");
}

}  // namespace
}  // namespace wexo
