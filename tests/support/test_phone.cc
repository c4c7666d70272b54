/*
 * Plays the phone in a pairing, using OpenSSL. The constructor makes the key pair and encodes its
 * public half. open() then runs a chain in which each step feeds the next: the desktop's point and
 * the private key give a shared secret, HKDF turns that into a key, and AES-GCM opens the blob
 * with it. A step that fails ends the chain with its own message. key_ is only read there, so one
 * phone can open several blobs.
 */
#include "support/test_phone.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "common/base64.h"

namespace wexo::testing {
namespace {

// One deleter serves the different unique_ptr types here: overload resolution picks the free
// function by pointer type.
struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

TestPhone::TestPhone(bool compressed) {
  key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  std::string point(65, '\0');
  std::size_t size = 0;
  EVP_PKEY_get_octet_string_param(key_, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, bytes(point), point.size(), &size);
  point.resize(size);
  // An uncompressed point is 04, then 32 bytes of x and 32 of y, so index 64 is y's last byte. If
  // that is 07, y is odd and the result is 03 followed by x, 33 bytes.
  if (compressed && point.size() == 65) {
    // SEC1 compressed form: 02 or 03 by the parity of y, then x.
    const bool y_odd = (static_cast<unsigned char>(point[64]) & 1) != 0;
    point = std::string(1, y_odd ? '\x03' : '\x02') + point.substr(1, 32);
  }
  public_key_b64_ = base64::encode(point);
}

TestPhone::~TestPhone() { EVP_PKEY_free(key_); }

Result<std::string> TestPhone::open(const std::string& desktop_pubkey_b64,
                                    const std::string& encrypted_blob_b64) const {
  auto desktop_point = base64::decode(desktop_pubkey_b64);
  if (!desktop_point || desktop_point->size() != 65 || (*desktop_point)[0] != 0x04) {
    return fail("the desktop key is not an uncompressed point");
  }
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> from(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("P-256"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, desktop_point->data(), desktop_point->size()),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata_init(from.get()) != 1 ||
      EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    return fail("the desktop key does not load");
  }
  std::unique_ptr<EVP_PKEY, CtxFree> desktop(raw);

  std::unique_ptr<EVP_PKEY_CTX, CtxFree> derive(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
  std::string shared(32, '\0');
  std::size_t shared_size = shared.size();
  if (EVP_PKEY_derive_init(derive.get()) != 1 || EVP_PKEY_derive_set_peer(derive.get(), desktop.get()) != 1 ||
      EVP_PKEY_derive(derive.get(), bytes(shared), &shared_size) != 1 || shared_size != 32) {
    return fail("ECDH failed");
  }

  std::unique_ptr<EVP_KDF, CtxFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  std::unique_ptr<EVP_KDF_CTX, CtxFree> hkdf(EVP_KDF_CTX_new(kdf.get()));
  std::string info = "wexo-pairing-v1";
  // The info text must match the sealing side's byte for byte; another text gives another key, and
  // the blob then fails to open.
  OSSL_PARAM hkdf_params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared.data(), shared.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  std::string key(32, '\0');
  if (EVP_KDF_derive(hkdf.get(), bytes(key), key.size(), hkdf_params) != 1) return fail("HKDF failed");

  auto blob = base64::decode(encrypted_blob_b64);
  // 12 bytes of nonce and 16 of tag make 28, so a blob of 33 bytes has a body of 5, and one of
  // exactly 28 has an empty body.
  if (!blob || blob->size() < 28) return fail("the blob is too short");
  std::string nonce = blob->substr(0, 12);
  std::string tag = blob->substr(blob->size() - 16);
  std::string body = blob->substr(12, blob->size() - 28);
  std::string plain(body.size(), '\0');
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> gcm(EVP_CIPHER_CTX_new());
  int written = 0;
  int last = 0;
  // The tag has to be set before the final call, which checks it. Until that succeeds the bytes in
  // plain are unverified, so a wrong key or a changed byte returns a failure and no text.
  if (EVP_DecryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(gcm.get(), bytes(plain), &written, bytes(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(gcm.get(), bytes(plain) + written, &last) != 1) {
    return fail("the blob does not open");
  }
  return plain;
}

}  // namespace wexo::testing
