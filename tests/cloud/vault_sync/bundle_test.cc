// The backup's encryption against vectors computed independently (Python's
// hashlib and the cryptography package, run once and pinned), and its
// refusals. Only the two vector tests pay for the real 600,000 iterations.
#include "cloud/vault_sync/bundle.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/hex.h"

namespace wexo::cloud::vault_sync {
namespace {

constexpr unsigned kFast = 1;  // iterations for the tests that are not about the derivation

std::string hex(const std::string& bytes) {
  return hex_lower({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

std::string bytes_from(int first, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(first + i);
  return bytes;
}

const std::string kVaultKey = bytes_from(0x00, 32);
const std::string kSalt = bytes_from(0xa0, 16);

constexpr const char* kVectorPlaintext =
    R"({"app_id":"app_vector_1","cert_pem":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",)"
    R"("key_pem_plaintext":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n","enrollments":)"
    R"([{"enrollment_id":"enr_1","institution_name":"Chase","access_token_plaintext":"token_abc","accounts":)"
    R"([{"id":"acc_1","name":"Checking"}]}],"payee_categories":{"coffee shop":"Dining"}})";

// kVectorPlaintext sealed with nonce c0..cb under the key of kVaultKey and
// kSalt at 600,000 iterations.
constexpr const char* kVectorCiphertext600k =
    "1noplZ88Q+22VGBSx5sbOj20z5bJ38b1pThNzbvi89fmhq9Eauvk46v8BWVLrAeECvqYum2kxhFdRPYeCpD9Ach23Ehyb7DlrpO7ECPPPrfk58GB"
    "qDDVMnaQKMhzQWlhyneymMuH81j3VizAFp1RzFDsdvUMxmBqIkaDXPu/cRe1bZ1+UUsZRfNwbKHe+7nBECc1W1mZnlEsFbmKln7TtoRDiI71WcQw"
    "teFxg/OEAgTDw05izn7/9CfWu87xjlkaADmD6P+d1A3QvddrfUu7aZjq75+UNwmSmWwE71wC2IbCEjj8PEBYpMcsixfYuAm/d6kGwyYQapdh9FTn"
    "1lxsPfMUPtXzlJOlvgEji6ohNKQFEBfWjVPI3AwVL+saLjHPQ8QpvutAg3V3Ao7boyNUMO2uUUS/b6juKewtkGVAZzz/syVzy72D7OqZg8T8chWa"
    "XCH+0r3/OebD9AWOM0wvgNPUC1MIgzY8L08kkNmx7COoEleVi81k6lgrlfcZ2cWo7ZGaPVFYH5NM+g4fVMY=";
// The same at one iteration.
constexpr const char* kVectorCiphertext1 =
    "UmcBGVMj2UHVKQAB0aXf7Wqnk2PcYYQcqURE13nvJuAsS/qcEzT+fc/htK48kEtB/kmKL7n8NDzPlxpIjnEO6XxW8jLzr9/F/JUjdIjFJY9yawfI"
    "21bP9zgiM173VT3jBuHe712KmoalfYalRCGnmy/5ahXhyps0iQojmqWqTKh1L6DOHUN4fMMi8dAB7pwaHvcTiwEU9tiZwc5zUZCY+uWapoPbHf5k"
    "qdxPOj4tjVwYl4JgrWkNJzhka+mbPwVtim1BqxpUSJx16tfQH8AL/7Rs9drrd3UDkpAeRiHeNNrW1s0ZBFKJ+7L/c6ewxLImYNudKjxCSG3VEVDq"
    "8C3f+nIJ3Bz7CccA/OpAqPgqPCX2ZVShqw8CpBj2kSOg/d3goEpTeOnHmZ7rLy4kSr5eB1NQw6jR7C1TyUJl00XYRyyk9DahV+gM1sS7yLnH6ZGZ"
    "bQFXD1LONo7gFpk0QoBlMyrDyLJ6MPeX2RPasnbuxusVTiAQOZvbzOu/4+c0LuT9XI+4WFq9uaCRlC5a/FY=";

EncryptedVaultBundle vector_bundle(const char* ciphertext) {
  return {.ciphertext = ciphertext,
          .nonce = "wMHCw8TFxsfIycrL",
          .salt = "oKGio6SlpqeoqaqrrK2urw==",
          .synced_at = 1765000000.25,
          .version = 1};
}

VaultSyncPayload sample_payload(bool with_payees) {
  VaultSyncPayload p;
  p.app_id = "app_1";
  p.cert_pem = "CERT PEM";
  p.key_pem_plaintext = "KEY PEM";
  p.enrollments.push_back({"enr_1", "Chase", "tok_1", json::array({{{"id", "a1"}}})});
  p.enrollments.push_back({"enr_2", "Ally", "tok_2", nullptr});
  if (with_payees) p.payee_categories = json{{"coffee", "Dining"}};
  return p;
}

void expect_equal(const VaultSyncPayload& a, const VaultSyncPayload& b) {
  EXPECT_EQ(a.app_id, b.app_id);
  EXPECT_EQ(a.cert_pem, b.cert_pem);
  EXPECT_EQ(a.key_pem_plaintext, b.key_pem_plaintext);
  ASSERT_EQ(a.enrollments.size(), b.enrollments.size());
  for (std::size_t i = 0; i < a.enrollments.size(); ++i) {
    EXPECT_EQ(a.enrollments[i].enrollment_id, b.enrollments[i].enrollment_id);
    EXPECT_EQ(a.enrollments[i].institution_name, b.enrollments[i].institution_name);
    EXPECT_EQ(a.enrollments[i].access_token_plaintext, b.enrollments[i].access_token_plaintext);
    EXPECT_EQ(a.enrollments[i].accounts, b.enrollments[i].accounts);
  }
  EXPECT_EQ(a.payee_categories, b.payee_categories);
}

TEST(VaultBundleKey, Pbkdf2MatchesTheFixedVectors) {
  EXPECT_EQ(hex(derive_aes_key(kVaultKey, kSalt, 1)),
            "87c92b06e09bed91e170b2a942f362dd7250faeecc1eccdc09679254e6d8b4fb");
  EXPECT_EQ(hex(derive_aes_key(kVaultKey, kSalt)), "1c7239f256a9a7476557153b404f4f1e4095444a7014a39ca19814d7b8766eca");
}

TEST(VaultBundleKey, TheVectorBundleDecryptsWithTheRealIterationCount) {
  auto payload = decrypt_payload(vector_bundle(kVectorCiphertext600k), kVaultKey);
  ASSERT_TRUE(payload.ok()) << payload.error();
  EXPECT_EQ(payload->app_id, "app_vector_1");
  ASSERT_EQ(payload->enrollments.size(), 1u);
  EXPECT_EQ(payload->enrollments[0].access_token_plaintext, "token_abc");
  // Read back and written again, the plaintext is byte for byte the vector's.
  EXPECT_EQ(*payload_text(*payload), kVectorPlaintext);
}

TEST(VaultBundle, TheVectorDecryptsAndAnyChangeFailsAlike) {
  ASSERT_TRUE(decrypt_payload(vector_bundle(kVectorCiphertext1), kVaultKey, kFast).ok());
  std::string other_key = kVaultKey;
  other_key[31] ^= 1;
  std::string flipped = *base64::decode(kVectorCiphertext1);
  flipped[5] ^= 0x20;
  EncryptedVaultBundle altered = vector_bundle(kVectorCiphertext1);
  altered.ciphertext = base64::encode(flipped);
  const std::string refused = "Decryption failed \u2014 wrong vault key or corrupted data";
  EXPECT_EQ(decrypt_payload(vector_bundle(kVectorCiphertext1), other_key, kFast).error(), refused);
  EXPECT_EQ(decrypt_payload(altered, kVaultKey, kFast).error(), refused);
  EXPECT_EQ(decrypt_payload(vector_bundle(kVectorCiphertext600k), kVaultKey, kFast).error(), refused)
      << "another iteration count is another key";
}

TEST(VaultBundle, EncryptThenDecryptGivesThePayloadBack) {
  for (const bool payees : {false, true}) {
    const VaultSyncPayload payload = sample_payload(payees);
    auto bundle = encrypt_payload(payload, kVaultKey, kFast);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    EXPECT_EQ(bundle->version, 1u);
    EXPECT_GT(bundle->synced_at, 1.7e9);
    EXPECT_EQ(base64::decode(bundle->salt)->size(), 16u);
    EXPECT_EQ(base64::decode(bundle->nonce)->size(), 12u);
    EXPECT_EQ(base64::decode(bundle->ciphertext)->size(), payload_text(payload)->size() + 16);
    auto back = decrypt_payload(*bundle, kVaultKey, kFast);
    ASSERT_TRUE(back.ok()) << back.error();
    expect_equal(*back, payload);
  }
}

TEST(VaultBundle, TwoEncryptionsShareNothing) {
  const VaultSyncPayload payload = sample_payload(true);
  auto a = encrypt_payload(payload, kVaultKey, kFast);
  auto b = encrypt_payload(payload, kVaultKey, kFast);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->salt, b->salt);
  EXPECT_NE(a->nonce, b->nonce);
  EXPECT_NE(a->ciphertext, b->ciphertext);
}

TEST(VaultBundle, ThePlaintextKeepsItsFieldOrderAndLeavesAbsentPayeesOut) {
  EXPECT_EQ(
      *payload_text(sample_payload(false)),
      R"({"app_id":"app_1","cert_pem":"CERT PEM","key_pem_plaintext":"KEY PEM","enrollments":[)"
      R"({"enrollment_id":"enr_1","institution_name":"Chase","access_token_plaintext":"tok_1","accounts":[{"id":"a1"}]},)"
      R"({"enrollment_id":"enr_2","institution_name":"Ally","access_token_plaintext":"tok_2","accounts":null}]})");
  EXPECT_EQ(
      bundle_json(vector_bundle("CT")).dump(),
      R"({"ciphertext":"CT","nonce":"wMHCw8TFxsfIycrL","salt":"oKGio6SlpqeoqaqrrK2urw==","synced_at":1765000000.25,"version":1})");
}

TEST(VaultBundle, DecryptionChecksSaltThenNonce) {
  struct Case {
    const char* name;
    std::string salt, nonce;
    std::string error;
  } cases[] = {
      {"salt of 15 bytes", base64::encode(std::string(15, 's')), "wMHCw8TFxsfIycrL",
       "Invalid salt length: expected 16, got 15"},
      {"nonce of 11 bytes", "oKGio6SlpqeoqaqrrK2urw==", base64::encode(std::string(11, 'n')),
       "Invalid nonce length: expected 12, got 11"},
      {"both not base64: the salt is reported", "***", "***", "Invalid salt base64: Invalid symbol 42, offset 0."},
      {"nonce not base64", "oKGio6SlpqeoqaqrrK2urw==", "a", "Invalid nonce base64: Invalid input length: 1"},
  };
  for (const Case& c : cases) {
    EncryptedVaultBundle bundle = vector_bundle(kVectorCiphertext1);
    bundle.salt = c.salt;
    bundle.nonce = c.nonce;
    EXPECT_EQ(decrypt_payload(bundle, kVaultKey, kFast).error(), c.error) << c.name;
  }
}

TEST(VaultBundle, ReadingRequiresEveryFieldAndRefusesRepeatedKeys) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"payload without enrollments", R"({"app_id":"a","cert_pem":"c","key_pem_plaintext":"k"})",
       "missing field `enrollments`"},
      {"enrollment without accounts",
       R"({"app_id":"a","cert_pem":"c","key_pem_plaintext":"k","enrollments":[{"enrollment_id":"e",)"
       R"("institution_name":"i","access_token_plaintext":"t"}]})",
       "missing field `accounts`"},
      {"app id twice", R"({"app_id":"a","app_id":"b","cert_pem":"c","key_pem_plaintext":"k","enrollments":[]})",
       "duplicate key \"app_id\" in a JSON object"},
      {"app id a number", R"({"app_id":1,"cert_pem":"c","key_pem_plaintext":"k","enrollments":[]})",
       "invalid type for `app_id`: expected a string"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_payload(c.text);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error(), c.error) << c.name;
  }
  auto bundle = parse_bundle(R"({"ciphertext":"c","nonce":"n","salt":"s","version":1})");
  ASSERT_FALSE(bundle.ok());
  EXPECT_EQ(bundle.error(), "missing field `synced_at`");
  auto extra = parse_payload(R"({"app_id":"a","cert_pem":"c","key_pem_plaintext":"k","enrollments":[],"new":1})");
  ASSERT_TRUE(extra.ok()) << extra.error();
  EXPECT_FALSE(extra->payee_categories.has_value());
}

}  // namespace
}  // namespace wexo::cloud::vault_sync
