// The primitives against published test vectors, and the failures that
// decryption must not tell apart.
#include "wexo_vault/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace wexo_vault {
namespace {

// Checks the vault's key derivation and its AES-GCM sealing and opening, comparing exact bytes.
// Expected values are written as hex and become raw bytes here, two digits to a byte, so "55ac"
// gives 0x55 0xac. The opening tests share one layout: nonce, ciphertext, tag, in a single string.
// Each damaged input starts from one good sealed string, so a refusal comes from the single thing
// that was changed.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(Crypto, Pbkdf2MatchesThePublishedVector) {
  // RFC 7914, section 11: P = "passwd", S = "salt", c = 1 (the first 32 bytes).
  std::string key;
  ASSERT_TRUE(pbkdf2_hmac_sha256("passwd", "salt", 1, &key).ok());
  EXPECT_EQ(key, from_hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
}

TEST(Crypto, GcmOpensThePublishedVectorAndRefusesEveryAlteration) {
  // Test case 14 of McGrew and Viega's GCM paper: zero key, zero nonce, 16 zero bytes.
  const std::string key(32, '\0');
  // Nonce 12 bytes, ciphertext 16 and tag 16: 44 bytes in all.
  const std::string sealed = std::string(12, '\0') + from_hex("cea7403d4d606b6e074ec5d3baf39d18") +
                             from_hex("d0d1c8a799996bf0265b98b5d48ab919");
  std::string plaintext;
  ASSERT_TRUE(aes_gcm_open(key, sealed, &plaintext).ok());
  EXPECT_EQ(plaintext, std::string(16, '\0'));

  struct Case {
    const char* name;
    std::string key;
    std::string sealed;
  };
  std::string flipped_tag = sealed;
  flipped_tag.back() ^= 1;
  std::string flipped_body = sealed;
  // Index 12 is the first byte after the nonce, so this alters the ciphertext and leaves the tag
  // as it was.
  flipped_body[12] ^= 1;
  const Case cases[] = {
      {"altered tag", key, flipped_tag},
      {"altered ciphertext", key, flipped_body},
      {"other key", std::string(31, '\0') + "\x01", sealed},
      {"short key", std::string(16, '\0'), sealed},
      {"shorter than nonce and tag", key, sealed.substr(0, 27)},
      {"empty", key, ""},
  };
  for (const Case& c : cases) {
    const Status opened = aes_gcm_open(c.key, c.sealed, &plaintext);
    EXPECT_FALSE(opened.ok()) << c.name;
    // One message for every case, so a caller cannot learn which part was wrong.
    EXPECT_EQ(opened.message(), kAuthenticationFailed) << c.name;
  }
}

TEST(Crypto, SealUsesAFreshNonceEveryTime) {
  const std::string key(32, 'k');
  std::string first;
  std::string second;
  ASSERT_TRUE(aes_gcm_seal(key, "same text", &first).ok());
  ASSERT_TRUE(aes_gcm_seal(key, "same text", &second).ok());
  EXPECT_EQ(first.size(), 12u + 9u + 16u);
  // The first 12 bytes are the nonce; repeating one under the same key would break GCM.
  EXPECT_NE(first.substr(0, 12), second.substr(0, 12));
  for (const std::string& sealed : {first, second}) {
    std::string plaintext;
    ASSERT_TRUE(aes_gcm_open(key, sealed, &plaintext).ok());
    EXPECT_EQ(plaintext, "same text");
  }
}

}  // namespace
}  // namespace wexo_vault
