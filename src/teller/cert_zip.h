// Reading the bank-data provider's certificate archive: a zip file that
// holds the client certificate PEM and the private key PEM.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace wexo::teller {

struct CertificatePems {
  std::string certificate_pem;
  std::string key_pem;  // wiped when the record goes
  CertificatePems() = default;
  CertificatePems(CertificatePems&&) noexcept = default;
  CertificatePems& operator=(CertificatePems&&) noexcept = default;
  ~CertificatePems();
};

// Visits every entry in order; by its Unicode-lower-cased name an entry is
// the certificate when it ends with "certificate.pem" or "cert.pem", else the
// key when it ends with "private_key.pem" or "key.pem"; the last qualifying
// entry wins; names with ".." or a leading "/" or "\" are skipped with a
// warning. At most 65,536 bytes of an entry are read, as UTF-8. Fails with
// "Cannot open zip file: ", "Invalid zip file: ", "Zip read error: " (each
// with its reason), "cert.pem not found in zip. Expected cert.pem or
// certificate.pem." or "key.pem not found in zip. Expected key.pem or
// private_key.pem.". Blocking file I/O; thread-safe.
Result<CertificatePems> extract_pems_from_zip(const std::filesystem::path& zip_path);

}  // namespace wexo::teller
