// Machine-key protection: blob layout, the length rule, the key file's
// creation (mode, races) and a key file of the wrong size.
#include "cloud/dpapi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "vault/scratch.h"

namespace wexo::cloud::dpapi {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_bytes;
using testing::write_bytes;

// Exercises protecting and unprotecting text under a key kept in a file, and the life of that
// file. Each test gets its own new folder, in which no key file exists until a call makes one. The
// tests pass that path explicitly, so they share no key with each other. Error texts are compared
// in full, because they show which step stopped a call: the length rule, the key file or the
// cipher.
class MachineKeyTest : public ::testing::Test {
 protected:
  fs::path dir_ = testing::scratch_dir();
  // Must stay below dir_: members are initialised in order of declaration, and this path is built
  // from it.
  fs::path key_file_ = machine_key_path(dir_);
};

TEST_F(MachineKeyTest, TheDefaultKeyFileLivesInTheDataDirectory) {
  EXPECT_EQ(machine_key_path(), config::data_dir() / ".machine_key");
}

TEST_F(MachineKeyTest, BlobsAreNonceCiphertextAndTagAndRoundTrip) {
  struct Case {
    const char* name;
    std::string plaintext;
  };
  const Case cases[] = {{"empty", ""}, {"text", "access-token-123"}, {"binary", std::string("\0\xff\x01", 3)}};
  for (const Case& c : cases) {
    const auto first = protect(c.plaintext, key_file_);
    const auto second = protect(c.plaintext, key_file_);
    ASSERT_TRUE(first.ok() && second.ok()) << c.name;
    // 28 is the 12-byte nonce plus the 16-byte tag, so empty text still gives 28 bytes and
    // "access-token-123" gives 16 + 28 = 44.
    EXPECT_EQ(first->size(), c.plaintext.size() + 28) << c.name;
    EXPECT_NE(*first, *second) << c.name << ": a fresh nonce each time";
    EXPECT_EQ(first->find("access-token"), std::string::npos) << c.name;
    for (const auto& blob : {*first, *second}) {
      const auto plaintext = unprotect(blob, key_file_);
      ASSERT_TRUE(plaintext.ok()) << c.name << ": " << plaintext.error();
      EXPECT_EQ(*plaintext, c.plaintext) << c.name;
    }
  }
}

TEST_F(MachineKeyTest, TheLengthRuleComesBeforeTheKeyFileAndTheCipherAfterIt) {
  // 12 bytes would hold a nonce and nothing more, so it is the last length refused by this rule.
  for (std::size_t size = 0; size <= 12; ++size) {
    const auto result = unprotect(std::string(size, 'x'), key_file_);
    EXPECT_EQ(result.error(), "ciphertext too short to contain nonce + tag") << size;
  }
  EXPECT_FALSE(fs::exists(key_file_)) << "no key file was created for a blob that is too short";

  // 13 bytes pass the length test: the key file is created, then the cipher refuses.
  for (std::size_t size : {13u, 27u, 28u, 40u}) {
    // 13 and 27 are still shorter than nonce plus tag (28), yet they get the cipher's error and
    // not the length error.
    const auto result = unprotect(std::string(size, 'x'), key_file_);
    EXPECT_EQ(result.error(), "AES-GCM decrypt failed: authentication failed") << size;
  }
  EXPECT_EQ(read_bytes(key_file_).size(), 32u);
}

TEST_F(MachineKeyTest, ANewKeyFileIsPrivateFromItsCreation) {
  const mode_t old_mask = ::umask(0);  // so that only the creation mode decides
  const auto key = load_or_create_machine_key(key_file_);
  ::umask(old_mask);
  ASSERT_TRUE(key.ok()) << key.error();
  // With the mask at 0 no permission bits are removed, so a file created with a wider mode would
  // show it here.
  EXPECT_EQ(mode_of(key_file_), 0600);
  EXPECT_EQ(read_bytes(key_file_), *key);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file is left";
  // Never rewritten: the next call reads the same key.
  EXPECT_EQ(*load_or_create_machine_key(key_file_), *key);
}

// Each child waits until the parent closes `go`, then creates or loads the
// key and writes it to `result`.
[[noreturn]] void race_for_key(const fs::path& key_file, int go, int result) {
  // The read returns 0 once every write end of `go` is closed. That is why the child closes its
  // own copy before coming here.
  char ignored;
  (void)::read(go, &ignored, 1);
  const auto key = load_or_create_machine_key(key_file);
  // An error travels the same way as a key, so a failing child adds a second entry to the parent's
  // set and its text can appear in the report.
  const std::string answer = key.ok() ? *key : std::string("error: ") + key.error();
  (void)::write(result, answer.data(), answer.size());
  ::_exit(0);
}

TEST_F(MachineKeyTest, RacingProcessesCreateTheKeyOnceAndAllUseIt) {
  constexpr int kProcesses = 8;
  for (int round = 0; round < 10; ++round) {
    // A new folder each round, so the key file is missing again and the race is real.
    const fs::path key_file = machine_key_path(testing::scratch_dir());
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < kProcesses; ++i) {
      int result[2];
      ASSERT_EQ(::pipe(result), 0);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(go[1]);
        ::close(result[0]);
        // Does not return, so a child never goes on with the loop and forks children of its own.
        race_for_key(key_file, go[0], result[1]);
      }
      ::close(result[1]);
      children.emplace_back(pid, result[0]);
    }
    ::close(go[0]);
    ::close(go[1]);  // all children start at once
    std::set<std::string> keys;
    for (const auto& [pid, fd] : children) {
      // Twice the key's length, so an answer longer than 32 bytes is seen and not cut to a size
      // that looks right.
      std::string key(64, '\0');
      const ssize_t n = ::read(fd, key.data(), key.size());
      key.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      ::close(fd);
      ::waitpid(pid, nullptr, 0);
      keys.insert(key);
    }
    // The set drops duplicates: one entry means that all eight processes gave the same answer. The
    // next two checks show that this answer is the stored key and not a shared error.
    ASSERT_EQ(keys.size(), 1u) << "round " << round << ": " << *keys.begin();
    EXPECT_EQ(*keys.begin(), read_bytes(key_file)) << "round " << round;
    EXPECT_EQ(keys.begin()->size(), 32u);
  }
}

TEST_F(MachineKeyTest, AKeyFileOfTheWrongSizeStopsEveryCallAndIsLeftAlone) {
  // One byte to either side of 32, and an empty file, which counts as corrupt and not as missing.
  for (std::size_t size : {0u, 31u, 33u}) {
    write_bytes(key_file_, std::string(size, 'k'));
    const std::string expected = "Machine key file \"" + key_file_.string() + "\" is corrupt (" + std::to_string(size) +
                                 " bytes, expected 32). Remove the file manually to regenerate (all DPAPI-encrypted "
                                 "data will be lost).";
    EXPECT_EQ(protect("x", key_file_).error(), expected) << size;
    // 40 bytes pass the length rule, so this call gets as far as the key file.
    EXPECT_EQ(unprotect(std::string(40, 'b'), key_file_).error(), expected) << size;
    EXPECT_EQ(read_bytes(key_file_), std::string(size, 'k')) << size;
  }
}

TEST_F(MachineKeyTest, WithoutTheFolderTheKeyCannotBeCreated) {
  const fs::path key_file = machine_key_path(dir_ / "missing");
  const auto result = protect("x", key_file);
  // The system's own text for the missing folder; the key's creation does not make parent folders.
  EXPECT_EQ(result.error(), "No such file or directory");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(MachineKeyTest, ADeletedKeyFileMakesOldBlobsUnreadable) {
  const auto blob = protect("secret", key_file_);
  ASSERT_TRUE(blob.ok());
  fs::remove(key_file_);
  // The blob is intact, but a new key is created in place of the removed one, and the tag does not
  // verify under it.
  EXPECT_EQ(unprotect(*blob, key_file_).error(), "AES-GCM decrypt failed: authentication failed");
  EXPECT_TRUE(fs::exists(key_file_)) << "a new key was made";
}

}  // namespace
}  // namespace wexo::cloud::dpapi
