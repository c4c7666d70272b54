/*
 * Builds minisign public keys and signature files from a key pair held in memory. The constructor
 * makes the key and its id, and both go into every file, which is how a verifier matches a
 * signature to its key. A signature file needs two passes through sign(): one over the content or
 * its hash, and one over that result with the trusted comment. OpenSSL failures are reported as
 * test failures rather than thrown.
 */
#include "support/minisign_signer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "common/base64.h"

namespace wexo::testing {

struct MinisignSigner::Key {
  // Owned here; EVP_PKEY_free accepts null, so a failed key generation needs no special case.
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

struct DigestCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string blake2b512(std::string_view data) {
  std::string digest(64, '\0');
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                       EVP_blake2b512(), nullptr),
            1);
  digest.resize(size);
  return digest;
}

}  // namespace

MinisignSigner::MinisignSigner() : key_(std::make_unique<Key>()), key_id_(8, '\0') {
  key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  EXPECT_NE(key_->pkey, nullptr) << "no Ed25519 key";
  EXPECT_EQ(RAND_bytes(reinterpret_cast<unsigned char*>(key_id_.data()), 8), 1);
}

MinisignSigner::~MinisignSigner() = default;

std::string MinisignSigner::sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, DigestCtxDeleter> ctx(EVP_MD_CTX_new());
  std::string signature(64, '\0');
  std::size_t size = signature.size();
  // Ed25519 hashes internally, so the digest argument must be null, and the message is signed in
  // one call rather than in updates.
  EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey), 1);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()),
            1);
  EXPECT_EQ(size, 64u);
  return signature;
}

std::string MinisignSigner::public_key_base64() const {
  std::string raw(32, '\0');
  std::size_t size = raw.size();
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char*>(raw.data()), &size), 1);
  // The encoded line holds 2 + 8 + 32 = 42 bytes: algorithm, key id, key. The whole file is then
  // encoded once more.
  const std::string file = "untrusted comment: minisign public key made by a test\n" +
                           base64::encode("Ed" + key_id_ + raw) + "\n";
  return base64::encode(file);
}

std::string MinisignSigner::signature_file(std::string_view file, MinisignAlgorithm algorithm,
                                           std::string_view trusted_comment) const {
  const bool prehashed = algorithm == MinisignAlgorithm::Prehashed;
  const std::string signature = sign(prehashed ? blake2b512(file) : std::string(file));
  // The second signature covers the 64 raw signature bytes followed by the comment, so changing
  // either one invalidates it. It is made over these bytes directly, even when the content is
  // prehashed.
  const std::string global = sign(signature + std::string(trusted_comment));
  return "untrusted comment: signature made by a test\n" +
         base64::encode(std::string(prehashed ? "ED" : "Ed") + key_id_ + signature) + "\ntrusted comment: " +
         std::string(trusted_comment) + "\n" + base64::encode(global) + "\n";
}

std::string MinisignSigner::signature_base64(std::string_view file, MinisignAlgorithm algorithm,
                                             std::string_view trusted_comment) const {
  return base64::encode(signature_file(file, algorithm, trusted_comment));
}

}  // namespace wexo::testing
