// The outcome of a vault-library operation: success, or one error text.
//
// Results travel through out-parameters, as in leveldb: a function returns a
// Status and writes its value only when the Status is ok.
#pragma once

#include <string>
#include <utility>

namespace wexo_vault {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  // The error text; empty on success.
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : message_(std::move(message)), failed_(true) {}

  std::string message_;
  bool failed_ = false;
};

}  // namespace wexo_vault
