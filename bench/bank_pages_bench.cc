// The time of one page of transactions from the fake bank (tests/support):
// through the bank client's paged sync, and, as the reference, the same
// pages over one kept-alive mutual-TLS connection of a bare Beast client.
// Each iteration fetches an account of 2,000 transactions: eight full pages
// and the empty one that ends the sync. "ms_per_page" is one page's time;
// the client's own cost is its difference to the reference.
//
//   ./build/bench/bank_pages_bench 2>/dev/null   (the sync writes its timing lines to stderr)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/base64.h"
#include "host/asio.h"
#include "support/fake_bank.h"
#include "teller/client.h"
#include "run_in_temporary_home.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

namespace {

namespace net = wexo::host::net;
namespace beast = wexo::host::beast;
namespace http = wexo::host::http;
namespace ssl = boost::asio::ssl;
using wexo::json;

constexpr const char* kAccount = "acc_bench";
constexpr int kTransactions = 2000;
constexpr int kPages = kTransactions / 250 + 1;

// One fake bank for the whole run, with the transactions it serves.
struct Bank {
  wexo::testing::FakeBank fake;
  json transactions = wexo::testing::bank_transactions("bench", kTransactions);
};

Bank& bank() {
  static Bank* instance = new Bank();  // lives until the process ends
  return *instance;
}

// Queues the account's pages again, untimed.
void script_pages(benchmark::State& state) {
  state.PauseTiming();
  bank().fake.script_transaction_pages(kAccount, bank().transactions);
  state.ResumeTiming();
}

// Times the fetches of one iteration, not the scripting of the pages.
class PageClock {
 public:
  void start() { started_ = std::chrono::steady_clock::now(); }
  void stop() { total_ += std::chrono::steady_clock::now() - started_; }
  void report(benchmark::State& state) const {
    state.counters["ms_per_page"] = std::chrono::duration<double, std::milli>(total_).count() /
                                    static_cast<double>(state.iterations() * kPages);
  }

 private:
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration total_{};
};

void BM_PagesThroughBankClient(benchmark::State& state) {
  const wexo::testing::PemIdentity& identity = bank().fake.client_identity();
  auto client = wexo::teller::client::build_mtls_client(identity.certificate_pem, identity.private_key_pem);
  if (!client.ok()) {
    state.SkipWithError(client.error().c_str());
    return;
  }
  PageClock clock;
  for (auto _ : state) {
    script_pages(state);
    clock.start();
    auto fresh = wexo::teller::client::sync_account_transactions(**client, "tok_bench", kAccount, {});
    clock.stop();
    if (!fresh.ok() || fresh->size() != kTransactions) state.SkipWithError("the sync did not bring every transaction");
  }
  clock.report(state);
}

// The same requests from a client that does nothing but TLS and HTTP.
void BM_PagesThroughBareTlsClient(benchmark::State& state) {
  const wexo::testing::PemIdentity& identity = bank().fake.client_identity();
  ssl::context tls(ssl::context::tls_client);
  tls.add_certificate_authority(net::buffer(wexo::testing::TestCa::get().certificate_pem()));
  tls.use_certificate_chain(net::buffer(identity.certificate_pem));
  tls.use_private_key(net::buffer(identity.private_key_pem), ssl::context::pem);
  tls.set_verify_mode(ssl::verify_peer);
  net::io_context io;
  beast::ssl_stream<beast::tcp_stream> stream(io, tls);
  beast::get_lowest_layer(stream).connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), bank().fake.server().port()));
  stream.handshake(ssl::stream_base::client);

  http::request<http::empty_body> request(http::verb::get, std::string("/accounts/") + kAccount + "/transactions?count=250", 11);
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::authorization, "Basic " + wexo::base64::encode("tok_bench:"));
  beast::flat_buffer buffer;
  PageClock clock;
  for (auto _ : state) {
    script_pages(state);
    clock.start();
    std::size_t received = 0;
    for (int page = 0; page < kPages; ++page) {
      http::write(stream, request);
      http::response<http::string_body> response;
      http::read(stream, buffer, response);
      received += json::parse(response.body()).size();
    }
    clock.stop();
    if (received != kTransactions) state.SkipWithError("the pages did not bring every transaction");
  }
  clock.report(state);
}

BENCHMARK(BM_PagesThroughBareTlsClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PagesThroughBankClient)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return wexo::bench::run_in_temporary_home(argc, argv, [] { (void)bank(); });  // the settings, before any is read
}
