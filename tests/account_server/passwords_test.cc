// Password storage: the strength rule and the stored hash.
#include "server/passwords.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace wexo::server {
namespace {

// Exercises the strength rule and the stored hash through password_weakness, hash_password and
// password_matches. The first test puts passwords on both sides of the length limit, in one-byte
// and two-byte letters, so that counting bytes would give a wrong answer. The second hashes one
// password twice, then splits a stored string into its parts and offers password_matches damaged
// variants of it.
TEST(Passwords, WeaknessCountsCharactersNotBytes) {
  struct Case {
    const char* name;
    std::string password;
    bool weak;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"seven letters", "abcdefg", true},
      {"eight letters", "abcdefgh", false},
      {"seven letters in 14 bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", true},
      {"eight letters in 16 bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false},
  };
  // A value in the result means weak and holds the reason as text; an empty result means the
  // password is accepted.
  for (const Case& c : cases) EXPECT_EQ(password_weakness(c.password).has_value(), c.weak) << c.name;
  EXPECT_NE(password_weakness("short")->find("at least 8 characters"), std::string::npos);
}

TEST(Passwords, StoredHashIsSaltedAndSlow) {
  const auto first = hash_password("correct horse");
  const auto second = hash_password("correct horse");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);  // a fresh salt each time
  EXPECT_TRUE(first->starts_with("pbkdf2-sha256$600000$")) << *first;
  EXPECT_EQ(first->find("correct horse"), std::string::npos);
  EXPECT_TRUE(password_matches("correct horse", *first));
  EXPECT_FALSE(password_matches("correct horsE", *first));

  const auto parts = split_at(*first, "$");
  // The broken cases below read parts[2] and parts[3], so a wrong count has to end the test here.
  ASSERT_EQ(parts.size(), 4u);
  struct Case {
    const char* name;
    std::string stored;
  };
  const std::vector<Case> broken = {
      {"empty", ""},
      {"other scheme", "bcrypt$600000$" + std::string(parts[2]) + "$" + std::string(parts[3])},
      {"zero rounds", "pbkdf2-sha256$0$" + std::string(parts[2]) + "$" + std::string(parts[3])},
      {"rounds not a number", "pbkdf2-sha256$6e5$" + std::string(parts[2]) + "$" + std::string(parts[3])},
      {"key not base64", "pbkdf2-sha256$600000$" + std::string(parts[2]) + "$!!!!"},
      {"short key", "pbkdf2-sha256$600000$" + std::string(parts[2]) + "$AAAA"},
      {"missing part", "pbkdf2-sha256$600000$" + std::string(parts[2])},
  };
  // The password is the right one in each case, so only the damaged stored string can cause the
  // refusal.
  for (const Case& c : broken) EXPECT_FALSE(password_matches("correct horse", c.stored)) << c.name;
}

}  // namespace
}  // namespace wexo::server
