/*
 * Seals and opens byte strings with AES-256-GCM, and supplies the random nonces and
 * password-derived keys that go with it. A sealed text is nonce, ciphertext and tag in one string:
 * aes_gcm_seal draws the nonce through random_bytes, and aes_gcm_open cuts the same three parts
 * out again. Results are built in a local string and moved to the out-parameter only on success,
 * so a failed call leaves the caller's string as it was.
 */
#include "wexo_vault/crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace wexo_vault {
namespace {

// The free function is a template argument, so the deleter holds no state and the handles stay as
// small as plain pointers.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* handle) const {
    Free(handle);
  }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, Deleter<EVP_CIPHER_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using KdfPtr = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX_free>>;

// The oldest error that OpenSSL queued on this thread, and the queue cleared.
std::string openssl_error(const char* fallback) {
  const unsigned long code = ERR_get_error();
  // Entries left behind would be reported as the cause of a later, unrelated failure on this
  // thread.
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// AES-256-GCM with a ready context: the cipher is fetched once per call so
// that no handle outlives it.
struct Gcm {
  CipherPtr cipher{EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr)};
  CipherCtxPtr ctx{EVP_CIPHER_CTX_new()};
  // Either handle can be null after a failed allocation; callers test this first in their &&
  // chain, before any EVP call uses them.
  bool ready() const { return cipher && ctx; }
};

}  // namespace

Status random_bytes(std::size_t count, std::string* out) {
  std::string buffer(count, '\0');
  // RAND_bytes takes an int, so the range test must come before the cast.
  if (count > INT_MAX || RAND_bytes(bytes(buffer), static_cast<int>(count)) != 1) {
    return Status::error(openssl_error("random generator failed"));
  }
  *out = std::move(buffer);
  return {};
}

Status pbkdf2_hmac_sha256(std::string_view password, std::string_view salt, unsigned iterations, std::string* key) {
  KdfPtr kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, nullptr));
  KdfCtxPtr ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
  if (!ctx) return Status::error(openssl_error("PBKDF2 is not available"));
  // The parameters point at the caller's bytes without copying them. Length 0 for the digest name
  // makes OpenSSL measure the string itself.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char*>(password.data()),
                                        password.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_end(),
  };
  std::string derived(kKeyBytes, '\0');
  if (EVP_KDF_derive(ctx.get(), bytes(derived), derived.size(), params) != 1) {
    return Status::error(openssl_error("PBKDF2 failed"));
  }
  *key = std::move(derived);
  return {};
}

Status aes_gcm_seal(std::string_view key, std::string_view plaintext, std::string* sealed) {
  if (key.size() != kKeyBytes) return Status::error("invalid key length");
  // Keeps the sealed size within INT_MAX, the limit that aes_gcm_open applies, so whatever is
  // sealed here is not too long to open.
  if (plaintext.size() > INT_MAX - kNonceBytes - kTagBytes) return Status::error("plaintext too long");
  std::string out;
  if (Status drawn = random_bytes(kNonceBytes, &out); !drawn.ok()) return drawn;
  // Growing keeps the nonce in front but may reallocate, so pointers are taken only afterwards. A
  // 5-byte plaintext gives 33 bytes: nonce at 0-11, ciphertext at 12-16, tag at 17-32.
  out.resize(kNonceBytes + plaintext.size() + kTagBytes);
  unsigned char* nonce = bytes(out);
  unsigned char* body = nonce + kNonceBytes;
  Gcm gcm;
  int written = 0;
  int final_written = 0;
  // The tag exists only after the final step, so it is fetched last.
  const bool sealed_ok =
      gcm.ready() && EVP_EncryptInit_ex2(gcm.ctx.get(), gcm.cipher.get(), bytes(key), nonce, nullptr) == 1 &&
      EVP_EncryptUpdate(gcm.ctx.get(), body, &written, bytes(plaintext), static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(gcm.ctx.get(), body + written, &final_written) == 1 &&
      EVP_CIPHER_CTX_ctrl(gcm.ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + plaintext.size()) == 1;
  if (!sealed_ok) return Status::error(openssl_error("encryption error"));
  *sealed = std::move(out);
  return {};
}

Status aes_gcm_open(std::string_view key, std::string_view sealed, std::string* plaintext) {
  const Status refused = Status::error(std::string(kAuthenticationFailed));
  // The minimum of 28 bytes, an empty plaintext, keeps the subtractions below from wrapping.
  if (key.size() != kKeyBytes || sealed.size() < kNonceBytes + kTagBytes || sealed.size() > INT_MAX) return refused;
  const std::string_view nonce = sealed.substr(0, kNonceBytes);
  const std::string_view body = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
  std::string tag(sealed.substr(sealed.size() - kTagBytes));
  std::string out(body.size(), '\0');
  Gcm gcm;
  int written = 0;
  int final_written = 0;
  // The update step already writes plaintext that is not yet authenticated; the final step
  // compares the tag, which must be set before it. Until then `out` must not reach the caller.
  const bool opened =
      gcm.ready() && EVP_DecryptInit_ex2(gcm.ctx.get(), gcm.cipher.get(), bytes(key), bytes(nonce), nullptr) == 1 &&
      EVP_DecryptUpdate(gcm.ctx.get(), bytes(out), &written, bytes(body), static_cast<int>(body.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(gcm.ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(gcm.ctx.get(), bytes(out) + written, &final_written) == 1;
  ERR_clear_error();  // the cause stays private: every failure reads the same
  if (!opened) return refused;
  *plaintext = std::move(out);
  return {};
}

}  // namespace wexo_vault
