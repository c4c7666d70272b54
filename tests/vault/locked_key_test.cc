// The locked page that keeps the vault key: its bytes, its lock, and what it
// refuses.
#include "wexo_vault/locked_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "vault/locked_memory.h"

namespace wexo_vault {
namespace {

// Compares the process's locked byte count before, during and after a key's life, then provokes
// two refusals and checks that both leave the output pointer null. Counts are taken as
// differences, so memory locked earlier does not matter.
TEST(LockedKey, HoldsTheKeyInALockedPageUntilDestroyed) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const long before = wexo::testing::locked_bytes();
  // 5 + 27 = 32 bytes; the leading NUL would cut the key short if it were handled as a C string.
  const std::string key = std::string("\0key\xff", 5) + std::string(27, 'k');
  {
    std::unique_ptr<LockedKey> locked;
    ASSERT_TRUE(LockedKey::create(key, &locked).ok());
    EXPECT_EQ(locked->bytes(), key);
    EXPECT_EQ(wexo::testing::locked_bytes() - before, page);
  }
  EXPECT_EQ(wexo::testing::locked_bytes(), before);
}

TEST(LockedKey, RefusesAKeyLongerThanAPage) {
  std::unique_ptr<LockedKey> locked;
  const Status refused = LockedKey::create(std::string(::sysconf(_SC_PAGESIZE) + 1, 'k'), &locked);
  EXPECT_EQ(refused.message(), "key longer than a page");
  EXPECT_EQ(locked, nullptr);
}

TEST(LockedKeyDeathTest, FailsWithTheSystemsTextWhenNothingMayBeLocked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto refused = [] {
    // Runs in the death test's child, so other tests can still lock memory; 2 marks a failed
    // setup.
    if (!wexo::testing::forbid_locking_memory()) return 2;
    std::unique_ptr<LockedKey> locked;
    const Status status = LockedKey::create("key", &locked);
    return !status.ok() && !status.message().empty() && locked == nullptr ? 0 : 1;
  };
  EXPECT_EXIT(std::exit(refused()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wexo_vault
