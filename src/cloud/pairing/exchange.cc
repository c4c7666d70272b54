/*
 * Seals the pairing payload for the holder of the phone's private key. complete_exchange gathers
 * the payload and hands it to generate_and_encrypt, which imports and checks the phone's point,
 * makes a key pair, agrees on a shared secret, derives the AES key from it, then serializes and
 * encrypts. The first failure ends the call. OpenSSL objects sit in unique_ptr types and key
 * material in Secret, so early returns need no cleanup of their own.
 */
#include "cloud/pairing/exchange.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

#include "common/base64.h"
#include "wexo_vault/crypto.h"

namespace wexo::pairing {
namespace {

// Used for the import and for the key generation: ECDH needs both points on the same curve.
constexpr char kCurve[] = "P-256";

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }  // clears the private scalar
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct KdfFree {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Bytes that are overwritten when they go.
struct Secret {
  std::string bytes;
  Secret() = default;
  explicit Secret(std::size_t size) : bytes(size, '\0') {}
  // Not copyable, so that no second buffer with the same bytes comes about; functions fill a
  // Secret& instead of returning one.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  // Covers only the buffer held at this moment. Size bytes once before filling it, as ecdh and
  // hkdf_sha256 do, because growing it could free an earlier buffer with its contents.
  ~Secret() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
  unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
};

std::string openssl_error() {
  // Takes the oldest entry of this thread's error queue and drops the rest, so that a later
  // failure does not report a stale cause. A code of 0 means that OpenSSL recorded nothing, as
  // when only a length check here failed.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "crypto error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The phone's point, checked to lie on the curve; nullptr for anything else.
Pkey peer_key(std::string_view sec1) {
  // The first byte is read only when there is one; the 0 for empty input matches neither form
  // below.
  const auto lead = sec1.empty() ? 0 : static_cast<unsigned char>(sec1[0]);
  // A lead byte and a 32-byte x make 33 bytes, and a 32-byte y makes it 65. Other input is refused
  // before OpenSSL sees it, including the one-byte encoding of infinity and the hybrid forms with
  // lead 0x06 or 0x07.
  const bool compressed = sec1.size() == 33 && (lead == 0x02 || lead == 0x03);
  const bool uncompressed = sec1.size() == 65 && lead == 0x04;
  if (!compressed && !uncompressed) return nullptr;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  // The entries point at sec1 and kCurve without copying, so both must last until
  // EVP_PKEY_fromdata returns. The size 0 lets OpenSSL measure the name itself.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kCurve), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<char*>(sec1.data()), sec1.size()),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, const_cast<OSSL_PARAM*>(params)) != 1) {
    // The caller gets only nullptr, so the queue is emptied here lest openssl_error report this
    // failure in place of a later one.
    ERR_clear_error();
    return nullptr;
  }
  // Owned from here on, so the return after a failed check frees it.
  Pkey key(raw);
  PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return key;
}

// The 65-byte uncompressed encoding of `key`'s public point.
Result<std::string> uncompressed_point(EVP_PKEY* key) {
  std::string point(65, '\0');
  std::size_t written = 0;
  // The written length is tested too, since a compressed point would fill only 33 of the 65 bytes.
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                      reinterpret_cast<unsigned char*>(point.data()), point.size(), &written) != 1 ||
      written != 65) {
    return fail(openssl_error());
  }
  return point;
}

Status ecdh(EVP_PKEY* own, EVP_PKEY* peer, Secret& shared) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  std::size_t size = 0;
  // The derive call with a null buffer only asks for the length. P-256 gives a 32-byte x
  // coordinate, and any other length is refused before shared is touched.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1 ||
      EVP_PKEY_derive(ctx.get(), nullptr, &size) != 1 || size != 32) {
    return fail(openssl_error());
  }
  shared.bytes.assign(size, '\0');
  if (EVP_PKEY_derive(ctx.get(), shared.data(), &size) != 1) return fail(openssl_error());
  return {};
}

Status hkdf_sha256(Secret& input, Secret& key) {
  std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  // Without a kdf the context is null as well, so one test covers both.
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
  if (!ctx) return fail(openssl_error());
  // No salt parameter: HKDF then uses HashLen zero bytes.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, input.data(), input.bytes.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kPairingInfo.data()),
                                        kPairingInfo.size()),
      OSSL_PARAM_construct_end(),
  };
  key.bytes.assign(32, '\0');
  if (EVP_KDF_derive(ctx.get(), key.data(), key.bytes.size(), params) != 1) return fail(openssl_error());
  return {};
}

}  // namespace

Result<PairingExchangeResult> generate_and_encrypt(std::string_view mobile_pubkey_b64, const PairingPayload& payload) {
  Result<std::string> mobile_point = base64::decode(mobile_pubkey_b64);
  if (!mobile_point) return fail("Invalid mobile public key base64");
  const Pkey peer = peer_key(*mobile_point);
  if (!peer) return fail("Invalid mobile public key: crypto error");

  // Made after the phone's key has passed, so a bad one costs no key generation. It is freed on
  // return, which leaves this desktop no private key to open the blob with later.
  const Pkey own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurve));
  if (!own) return fail("Key generation failed: " + openssl_error());
  Result<std::string> desktop_point = uncompressed_point(own.get());
  if (!desktop_point) return std::move(desktop_point).take_error();

  Secret shared;
  if (Status agreed = ecdh(own.get(), peer.get(), shared); !agreed) {
    return fail("Invalid mobile public key: " + agreed.error());
  }
  Secret key;
  if (Status derived = hkdf_sha256(shared, key); !derived) return fail("HKDF expand failed: " + derived.error());

  Result<std::string> plaintext = payload_json(payload);
  if (!plaintext) return std::move(plaintext).take_error();
  Secret plain;
  // Moving the text hands its wiping to plain; the JSON holds the private key and the access
  // tokens.
  plain.bytes = std::move(*plaintext);
  std::string sealed;  // nonce, ciphertext, tag
  if (wexo_vault::Status encrypted = wexo_vault::aes_gcm_seal(key.bytes, plain.bytes, &sealed); !encrypted.ok()) {
    return fail("AES-GCM encrypt failed: " + encrypted.message());
  }
  // The sealed bytes are 28 longer than the JSON: 100 bytes of it give 12 + 100 + 16 = 128, which
  // is 172 characters of Base64.
  return PairingExchangeResult{base64::encode(*desktop_point), base64::encode(sealed)};
}

Result<PairingExchangeResult> complete_exchange(std::string_view mobile_pubkey_b64) {
  // The payload's destructor wipes its secrets, whether the sealing below succeeds or fails.
  Result<PairingPayload> payload = build_payload();
  if (!payload) return std::move(payload).take_error();
  return generate_and_encrypt(mobile_pubkey_b64, *payload);
}

}  // namespace wexo::pairing
