// The user files, the log folder, the exports and the strict Base64 decoder
// behind export_file_binary.
#include "commands/user_files.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "support/test_app.h"
#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

// HOME is set in SetUp, after the member initialisers have already built app_, so these tests hold
// only while the commands look HOME up later than app creation. TearDown stops the app while all
// the members still exist.
class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("HOME", home_.string()); }
  void TearDown() override { testing::stop_test_app(app_); }

  testing::Answer call(const char* command, json args = json::object()) {
    return testing::invoke_and_wait(app_, command, std::move(args));
  }
  fs::path data_dir() const { return home_ / ".wexo"; }

  // Declared first and so destroyed last: the environment override outlives app_.
  testing::ScopedEnv env_;
  // Only a path: the fixture never creates this folder, so the first command that needs the data
  // folder has to make both levels, home and .wexo.
  fs::path home_ = testing::scratch_dir() / "home";
  fs::path exports_ = testing::scratch_dir();
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(UserFilesTest, SaveUserFileWritesTheFileOfItsTypeExactly) {
  struct Case {
    const char* file_type;
    std::string content;
    const char* file;
  };
  // The cases share one data folder and run in order. The second writes USER.md again under the
  // other type name, and the fourth fills the memory.md that the third left empty, so replacing is
  // tested as well as creating.
  const Case cases[] = {
      {"myinfo", "# Me\nno trailing newline", "USER.md"},
      {"user", "replaces the myinfo text", "USER.md"},
      {"memory", "", "memory.md"},
      {"memory", "  kept as sent \r\n\n", "memory.md"},
  };
  for (const Case& c : cases) {
    const auto answer = call("save_user_file", {{"file_type", c.file_type}, {"content", c.content}});
    EXPECT_EQ(answer.body, (json{{"path", (data_dir() / c.file).string()}, {"status", "saved"}})) << c.file_type;
    EXPECT_EQ(read_bytes(data_dir() / c.file), c.content) << c.file_type;
  }
  // Four saves touch two file names, so anything a save left beside its target would raise this
  // count to 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 2) << "no temporary files";
}

// Type names match by exact case: "user" is known, "User" is not. The empty type is rejected too,
// with a message that ends right after the colon and blank. Since only rejected calls run here,
// the folder found at the end must have been made before the type was checked.
TEST_F(UserFilesTest, AnUnknownTypeIsRejectedAsSentAfterTheFolderIsMade) {
  for (const char* file_type : {"User", "MEMORY", "notes", ""}) {
    EXPECT_EQ(call("save_user_file", {{"file_type", file_type}, {"content", "x"}}).error(),
              std::string("Unknown file type: ") + file_type);
  }
  EXPECT_TRUE(fs::is_directory(data_dir()));
  EXPECT_TRUE(fs::is_empty(data_dir()));
}

TEST_F(UserFilesTest, CheckUserFilesFollowsLinksAndTheLogFolderIsOnlyNamed) {
  // The answer carries the real path and a display form in which the home folder is shortened to a
  // tilde.
  EXPECT_EQ(call("get_log_dir").body, (json{{"path", (data_dir() / "logs").string()}, {"shown_path", "~/.wexo/logs"}}));
  EXPECT_EQ(call("check_user_files").body, (json{{"memory_md", false}, {"user_md", false}}));
  EXPECT_FALSE(fs::exists(home_)) << "neither command creates anything";

  call("save_user_file", {{"file_type", "memory"}, {"content", "m"}});
  EXPECT_EQ(call("check_user_files").body, (json{{"memory_md", true}, {"user_md", false}}));
  // The link itself exists but its target does not, so a check that looked at the link instead of
  // following it would answer true.
  fs::create_symlink(data_dir() / "nowhere", data_dir() / "USER.md");
  EXPECT_EQ(call("check_user_files").body["user_md"], false) << "a dangling link";
  // fs::remove takes away the link and not what it points to, which frees the name for the folder
  // below.
  fs::remove(data_dir() / "USER.md");
  fs::create_directory(data_dir() / "USER.md");
  EXPECT_EQ(call("check_user_files").body["user_md"], true) << "a folder of that name";
}

// Nothing is granted in this test, so every case must fail, whether or not the target exists. The
// last case also sends text that is not Base64 and still gets the path error, which fixes the
// order: permission first, decoding second.
TEST_F(UserFilesTest, ExportsGoOnlyToPathsThatASaveDialogAnswered) {
  const fs::path target = exports_ / "report.csv";
  const fs::path existing = exports_ / "kept.csv";
  write_bytes(existing, "old content");
  struct Case {
    const char* command;
    json args;
  };
  const Case cases[] = {
      {"export_file", {{"path", target.string()}, {"content", "a,b"}}},
      {"export_file_binary", {{"path", target.string()}, {"data_base64", "YSxi"}}},
      {"export_file", {{"path", existing.string()}, {"content", "new"}}},
      {"export_file_binary", {{"path", existing.string()}, {"data_base64", "not base64!"}}},
  };
  for (const Case& c : cases) {
    const auto answer = call(c.command, c.args);
    EXPECT_EQ(answer.error(), "Failed to write file: not allowed: " + c.args["path"].get<std::string>() +
                                  " was not chosen in a save dialog")
        << c.command;
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(read_bytes(existing), "old content");
}

// One grant covers every call on this target: it is not used up by the first export.
TEST_F(UserFilesTest, AGrantedExportReplacesTheWholeFileAndAnswersThePathAsSent) {
  const fs::path target = exports_ / "report.csv";
  app_.dialog_grants().grant_write(target);
  // Longer than what replaces it, so a write that did not truncate would leave a visible tail.
  write_bytes(target, "a much longer old content that must go");
  EXPECT_EQ(call("export_file", {{"path", target.string()}, {"content", "a,b\n"}}).body,
            (json{{"path", target.string()}, {"shown_path", target.string()}, {"status", "saved"}}));
  EXPECT_EQ(read_bytes(target), "a,b\n");

  EXPECT_TRUE(call("export_file_binary", {{"path", target.string()}, {"data_base64", "AP8BAg=="}}).ok);
  // The explicit length 4 is needed because the bytes start with NUL, where a plain literal would
  // end at once.
  EXPECT_EQ(read_bytes(target), std::string("\x00\xff\x01\x02", 4));
  // Empty text is valid Base64 for zero bytes, so the file is emptied and the call is not refused.
  EXPECT_TRUE(call("export_file_binary", {{"path", target.string()}, {"data_base64", ""}}).ok);
  EXPECT_EQ(read_bytes(target), "");

  write_bytes(target, "unchanged");
  // A trailing newline, a missing pad character, the URL-safe alphabet and a missing double pad.
  // Each must fail before the file is opened for writing, or the old content would be lost.
  for (const char* bad : {"YSxi\n", "YSx", "YS-i", "YQ"}) {
    EXPECT_TRUE(call("export_file_binary", {{"path", target.string()}, {"data_base64", bad}})
                    .error()
                    .starts_with("Invalid base64: "))
        << bad;
  }
  EXPECT_EQ(read_bytes(target), "unchanged");

  const fs::path cwd = fs::current_path();
  fs::current_path(exports_);
  // The grant names the absolute path while the command gets a relative one, so the two match only
  // after the sent path is resolved against the working directory. That directory belongs to the
  // whole process and is put back below.
  app_.dialog_grants().grant_write(exports_ / "relative.txt");
  EXPECT_EQ(call("export_file", {{"path", "relative.txt"}, {"content", "r"}}).body,
            (json{{"path", "relative.txt"}, {"shown_path", "relative.txt"}, {"status", "saved"}}));
  fs::current_path(cwd);
  EXPECT_EQ(read_bytes(exports_ / "relative.txt"), "r");

  // A grant does not make folders: the write fails with the system's text and the parent stays
  // absent.
  const fs::path in_missing_folder = exports_ / "missing" / "x.csv";
  app_.dialog_grants().grant_write(in_missing_folder);
  EXPECT_EQ(call("export_file", {{"path", in_missing_folder.string()}, {"content", "x"}}).error(),
            "Failed to write file: No such file or directory");
  EXPECT_FALSE(fs::exists(in_missing_folder.parent_path()));
}

TEST(Base64, RoundTripsTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}, {std::string("\0\xff", 2), "AP8="}};
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64::encode(bytes), text);
    const auto decoded = base64::decode(text);
    ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error();
    EXPECT_EQ(*decoded, bytes) << text;
  }
  // 3 MiB divides evenly by 3, so the 4 extra bytes leave a remainder of 1 and the text ends in
  // two pad characters. Multiplying by 7, an odd number, runs through all 256 byte values.
  std::string long_bytes(3 * 1024 * 1024 + 4, '\0');
  for (std::size_t i = 0; i < long_bytes.size(); ++i) long_bytes[i] = static_cast<char>(i * 7);
  const std::string long_text = base64::encode(long_bytes);
  EXPECT_EQ(long_text.find('\0'), std::string::npos);
  EXPECT_EQ(*base64::decode(long_text), long_bytes);
}

TEST(Base64, TheStrictDecoderNamesEachFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lengths are counted without the padding: "Zm9vY===" reports 5, not 8. A last symbol is refused
  // when its unused bits are set: h is 33, binary 100001, and with two pads its low four bits must
  // be zero, as they are in g, 32.
  const Case cases[] = {
      {"Zm9v\nYg==", "Invalid symbol 10, offset 4."},
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v-_==", "Invalid symbol 45, offset 4."},
      {"Zg=a", "Invalid symbol 97, offset 3."},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zm9vY===", "Invalid input length: 5"},
      {"Z", "Invalid input length: 1"},
      {"Zm9vYg", "Invalid padding"},
      {"Zm9vYg=", "Invalid padding"},
      {"Zm9vYg===", "Invalid padding"},
      {"Zm9v=", "Invalid padding"},
      {"====", "Invalid padding"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
  };
  for (const Case& c : cases) EXPECT_EQ(base64::decode(c.text).error(), c.error) << c.text;
}

}  // namespace
}  // namespace wexo
