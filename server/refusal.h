// How the account server says no: an HTTP status with a machine-readable
// code and a sentence for people, sent as {"code", "message", "detail"}.
//
// Domain operations return Outcome<T>, the value or the refusal that the
// client should see; nothing throws across a module boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wexo::server {

struct Refusal {
  int status = 400;
  std::string code;     // "invalid_credentials", "code_expired", ...
  std::string message;  // one sentence, never carrying a secret
};

inline Refusal refuse(int status, std::string code, std::string message) {
  return Refusal{status, std::move(code), std::move(message)};
}

template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Outcome(Refusal refusal) : state_(std::in_place_index<1>, std::move(refusal)) {}

  bool ok() const { return state_.index() == 0; }

  // Precondition: ok().
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }

  // Precondition: !ok().
  const Refusal& refusal() const { return std::get<1>(state_); }

 private:
  std::variant<T, Refusal> state_;
};

// Success that carries nothing.
struct Done {};

}  // namespace wexo::server
