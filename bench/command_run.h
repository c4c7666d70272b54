// The program's commands run in a benchmark as the program runs them: through
// the test application's command table, each answer made into the HTTP
// response that the program sends and then dropped, as the server drops it
// once written; and a fake bank enrolled with the analytics ledger's two
// accounts that answers the live dashboard at once.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <string>

#include "common/json.h"
#include "host/app_handle.h"
#include "host/free_memory.h"
#include "host/ipc.h"
#include "host/routes.h"
#include "support/fake_bank.h"
#include "teller/credentials.h"

namespace wexo::bench {

struct Sent {
  bool ok = false;
  std::size_t bytes = 0;  // of the response's body
  std::string error;      // the body's start when the command failed
};

// Invokes `command` and waits for the response the program would send; the
// response is made, measured and dropped on the thread that answers. The
// program gives freed memory back after each answer, on the worker that
// ran the command; that is done here too before returning, so that the
// next command never starts before it.
inline Sent invoke_and_send(const host::AppHandle& app, const std::string& command, const json& args) {
  auto promise = std::make_shared<std::promise<Sent>>();
  std::future<Sent> sent = promise->get_future();
  host::invoke(app, host::Invocation{
                        command, args, host::Responder([promise](bool ok, json body) {
                          const host::HttpRequest request;
                          const auto response = host::invoke_response(request, ok, body);
                          body = nullptr;
                          promise->set_value(Sent{ok, response.body().size(), ok ? "" : response.body().substr(0, 60)});
                        })});
  Sent answered = sent.get();
  host::give_back_free_memory();
  return answered;
}

// Stores the bank's client identity and one enrollment of the ledger's
// accounts ("chk", and "card" as a credit card). False when it cannot be saved.
inline bool enroll_ledger_accounts(testing::FakeBank& bank) {
  testing::store_bank_credentials(bank.client_identity());
  json card = testing::bank_account("card", "Bench Bank");
  card["type"] = "credit";
  const json enrollment = testing::stored_enrollment("enr_bench", "tok_bench",
                                                     json::array({testing::bank_account("chk", "Bench Bank"), card}));
  return teller::save_enrollments(json::array({enrollment})).ok();
}

// The bank's answers for one live dashboard: both balances, and no
// transaction newer than the stored ones.
inline void script_bank(testing::FakeBank& bank) {
  for (const char* account : {"chk", "card"}) {
    const json balance = {
        {"account_id", account}, {"available", "1000.00"}, {"ledger", "1000.00"}, {"currency", "USD"}};
    bank.server().script(std::string("/accounts/") + account + "/balances", {.body = balance.dump()});
    bank.script_transaction_pages(account, json::array());
  }
}

}  // namespace wexo::bench
