// What pairing hands to the phone app once: the bank API's certificate and
// private key, the application id and every stored enrollment with its
// access token, as compact JSON in the phone's field order:
//   {"cert_pem","key_pem","app_id","enrollments":[{"enrollment_id",
//    "access_token","institution_name","accounts":[{"id","name","last_four",
//    "account_type","subtype","institution"}]}]}
// Every field is present and none is null. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace wexo::pairing {

struct PairingAccount {
  std::string id;
  std::string name;
  std::string last_four;
  std::string account_type;
  std::string subtype;
  std::string institution;
};

struct PairingEnrollment {
  std::string enrollment_id;
  std::string access_token;
  std::string institution_name;
  std::vector<PairingAccount> accounts;
};

struct PairingPayload {
  std::string cert_pem;
  std::string key_pem;
  std::string app_id;  // empty when none is stored
  std::vector<PairingEnrollment> enrollments;

  PairingPayload() = default;
  PairingPayload(PairingPayload&&) noexcept = default;
  PairingPayload& operator=(PairingPayload&&) noexcept = default;
  // Overwrites the private key and the tokens.
  ~PairingPayload();
};

// Gathers the payload from the vault. The application id is "teller.app_id",
// else the older "teller.application_id", else empty. Fails with the
// vault's text, "Teller certificate not configured", "Invalid cert base64",
// "Invalid cert PEM UTF-8", "Teller key not configured", "Invalid key
// base64", "DPAPI unprotect key failed", "Invalid key PEM UTF-8", the
// enrollment loader's text, or, when any token cannot be decrypted, "Failed
// to decrypt access tokens for N enrollment(s): NAME (ID), .... Reconnect
// these institutions on desktop, then retry pairing." Zero enrollments are
// not a failure.
Result<PairingPayload> build_payload();

// The compact JSON text. Fails with "Failed to serialize payload".
Result<std::string> payload_json(const PairingPayload& payload);

}  // namespace wexo::pairing
