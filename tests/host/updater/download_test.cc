// Downloading, verifying and installing an update: the target is replaced
// only by a file that the configured key signed, and nothing else is left.
#include "host/updater/download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/base64.h"
#include "support/fake_https_server.h"
#include "support/minisign_signer.h"
#include "support/temp_dir.h"

namespace wexo::host::updater {
namespace {

using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::MinisignAlgorithm;
using testing::MinisignSigner;

// The literal is split after \x7f because a hex escape takes in every hex digit that follows, and
// the E of ELF is one.
const std::string kNewProgram = "\x7f" "ELF the new wexo-shell 1.4.0, with enough bytes to be a file";
const std::string kOldProgram = "\x7f" "ELF the running wexo-shell 1.3.0";

// A file that cannot be opened gives an empty string, which then fails the comparison with either
// program's text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists bare names of one level, without descending into subfolders. The order of a directory
// iterator is unspecified, so a caller that expects several names has to sort them.
std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Each test starts with a folder that holds nothing but the old program. update() puts a file on
// the server and describes it, download_and_install gets that description with signer_'s public
// key, and the checks then read the folder back.
class DownloadAndInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_settings();
    // A fatal failure here leaves SetUp at once and keeps the test body from running. With an
    // empty path, target_ would be the relative name wexo-shell, and the next line would write
    // into the working directory.
    ASSERT_FALSE(dir_.path().empty());
    std::ofstream(target_, std::ios::binary) << kOldProgram;
    // Differs from the 0755 expected after an install, so the first round of the mode check cannot
    // pass on a mode carried over from the old file.
    std::filesystem::permissions(target_, std::filesystem::perms(0700));
  }

  // An update whose file the server answers with `reply`, signed with
  // `signature`; each at an address of its own, so that a reply that one
  // case leaves unread does not answer the next.
  AvailableUpdate update(FakeReply reply, std::string signature) {
    // Gives /1/wexo-shell, /2/wexo-shell and so on: the folder changes while the file name stays
    // the same.
    const std::string path = "/" + std::to_string(++files_) + "/wexo-shell";
    server_.script(path, std::move(reply));
    return AvailableUpdate{.version = "1.4.0", .current_version = "1.3.0", .body = "", .url = server_.origin() + path,
                           .signature = std::move(signature)};
  }

  void expect_untouched(const std::string& name) {
    EXPECT_EQ(read_file(target_), kOldProgram) << name;
    EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"wexo-shell"}) << name << ": a file was left behind";
  }

  MinisignSigner signer_;
  FakeHttpsServer server_;
  testing::TempDir dir_{"wexo-update-"};
  // Has to follow dir_, whose path its initialiser reads.
  std::filesystem::path target_ = dir_.path() / "wexo-shell";
  int files_ = 0;
};

TEST_F(DownloadAndInstall, ASignedFileReplacesTheTarget) {
  for (const MinisignAlgorithm algorithm : {MinisignAlgorithm::Prehashed, MinisignAlgorithm::Plain}) {
    // Puts the old program back for each round. Otherwise the second algorithm would find the
    // first one's result in place and pass even if it installed nothing.
    std::ofstream(target_, std::ios::binary | std::ios::trunc) << kOldProgram;
    const AvailableUpdate found = update({.body = kNewProgram}, signer_.signature_base64(kNewProgram, algorithm));
    const Status installed = download_and_install(found, signer_.public_key_base64(), target_);
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(read_file(target_), kNewProgram);
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so the comparison
    // also requires those three to be clear.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"wexo-shell"});
  }
}

TEST_F(DownloadAndInstall, NothingIsInstalledThatTheKeyDidNotSign) {
  const MinisignSigner other;
  std::string tampered = kNewProgram;
  // Flips one bit and leaves the length alone, so the size cannot give the change away.
  tampered[10] ^= 1;
  const std::string comment_changed = [&] {
    std::string file = signer_.signature_file(kNewProgram);
    // Both names are 15 characters long, so only the comment's content changes. If the signature
    // file lacked that name, find would return npos and replace would throw, so the case cannot
    // run with an unchanged comment.
    file.replace(file.find("file:wexo-shell"), 15, "file:wexo-other");
    return base64::encode(file);
  }();
  struct Case {
    const char* name;
    FakeReply reply;
    std::string signature;
    std::string error;
  };
  // Each error is the start of the expected message, cut before details such as a key id. The
  // truncated download and the shorter file differ in who notices: the first is refused as an
  // incomplete transfer, the second arrives complete and is refused by its signature.
  const Case cases[] = {
      {"tampered file", {.body = tampered}, signer_.signature_base64(kNewProgram),
       "the update's signature does not verify"},
      {"tampered trusted comment", {.body = kNewProgram}, comment_changed,
       "the update signature's trusted comment does not verify"},
      {"another key", {.body = kNewProgram}, other.signature_base64(kNewProgram), "the update is signed with key "},
      {"unsigned", {.body = kNewProgram}, "", "the update is not signed"},
      {"truncated download", {.body = kNewProgram, .ending = FakeReply::Ending::TruncatedBody},
       signer_.signature_base64(kNewProgram), "update download failed: the download ended early: "},
      {"a shorter file, complete as sent", {.body = kNewProgram.substr(0, 20)}, signer_.signature_base64(kNewProgram),
       "the update's signature does not verify"},
      {"HTTP error", {.status = 404}, signer_.signature_base64(kNewProgram), "update download failed: HTTP 404"},
  };
  for (const Case& c : cases) {
    const Status installed = download_and_install(update(c.reply, c.signature), signer_.public_key_base64(), target_);
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_EQ(installed.error().substr(0, c.error.size()), c.error) << c.name << ": " << installed.error();
    // Runs after every case, which also ensures that the next one starts from the same folder.
    expect_untouched(c.name);
  }
}

TEST_F(DownloadAndInstall, AnUnsignedUpdateIsNotEvenDownloaded) {
  // The server has the file ready, so a download attempt would show up in requests().
  EXPECT_FALSE(download_and_install(update({.body = kNewProgram}, ""), signer_.public_key_base64(), target_).ok());
  EXPECT_TRUE(server_.requests().empty());
  expect_untouched("unsigned");
}

// A failure after the temporary file was written: renaming it over a
// folder fails, and the temporary file goes.
TEST_F(DownloadAndInstall, AFailedRenameLeavesNoTemporaryFile) {
  const std::filesystem::path folder = dir_.path() / "occupied";
  std::filesystem::create_directory(folder);
  // Gives the folder content of its own, so that the last check can show the failed install left
  // it alone.
  std::ofstream(folder / "inside") << "x";
  const Status installed = download_and_install(
      update({.body = kNewProgram}, signer_.signature_base64(kNewProgram)), signer_.public_key_base64(), folder);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(),
            "cannot install the update at " + folder.string() + ": renaming it into place: Is a directory");
  auto names = entries(dir_.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"occupied", "wexo-shell"}));
  EXPECT_EQ(entries(folder), std::vector<std::string>{"inside"});
}

}  // namespace
}  // namespace wexo::host::updater
