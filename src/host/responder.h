// The one answer of one invocation.
//
// A command answers exactly once: with a JSON value, or with an error text
// that rejects the page's call. The responder may travel to another thread;
// if it is destroyed unanswered (a task that ended without answering), it
// rejects the call so the page never waits forever.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo::host {

class Responder {
 public:
  // `deliver` receives (true, value) or (false, error text as a JSON string).
  using Deliver = std::function<void(bool ok, json body)>;

  explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
  Responder(Responder&& other) noexcept : deliver_(std::move(other.deliver_)) { other.deliver_ = nullptr; }
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  ~Responder() {
    if (deliver_) reject("the command ended without an answer");
  }

  void resolve(json value) { finish(true, std::move(value)); }
  void reject(std::string error) { finish(false, json(std::move(error))); }
  void answer(Result<json> result) {
    if (result.ok()) {
      resolve(std::move(result).value());
    } else {
      reject(result.error());
    }
  }

 private:
  void finish(bool ok, json body) {
    if (!deliver_) return;  // already answered
    auto deliver = std::move(deliver_);
    deliver_ = nullptr;
    deliver(ok, std::move(body));
  }

  Deliver deliver_;
};

}  // namespace wexo::host
