// wexo-account-server: Wexo's own account server.
//
//   wexo-account-server --port PORT --data DIR [--tls-cert FILE --tls-key FILE]
//
// Serves 127.0.0.1 (port 0 picks one), keeps its accounts in DIR/accounts.db
// and prints "Wexo account server listening on http://127.0.0.1:PORT" (or
// https) on standard output once it accepts connections. Mail is not sent:
// each code is printed on standard error as "code for EMAIL: CODE".
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/log.h"
#include "server/account_store.h"
#include "server/intel_store.h"
#include "server/auth.h"
#include "server/households.h"
#include "server/listener.h"
#include "server/marketplace_store.h"
#include "server/pairing.h"
#include "server/relay.h"
#include "server/routes.h"
#include "server/vault_bundles.h"

namespace {

using namespace wexo::server;

constexpr std::string_view kUsage =
    "usage: wexo-account-server --port PORT --data DIR [--tls-cert FILE --tls-key FILE]\n";

// Requests that wait on the hashing pool hold a network thread each; the
// pool takes fewer jobs than there are network threads, so that the rest
// always answer other requests.
constexpr unsigned kThreads = 12;
constexpr std::size_t kHashingCapacity = 8;
static_assert(kHashingCapacity < kThreads);
// Codes asked for again, issued one after another after their answer.
constexpr std::size_t kMailCapacity = 64;

// Hashing threads: some of the machine's cores, never all of them.
std::size_t hashing_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

// A vault backup carries the payee cache beside the bank credentials, which
// outgrows the listener's default limit for a long history.
constexpr std::size_t kMaxRequestBody = 1024 * 1024;

struct Options {
  std::uint16_t port = 0;
  std::filesystem::path data_dir;
  std::optional<std::string> tls_cert;
  std::optional<std::string> tls_key;
  std::chrono::seconds code_lifetime = kDefaultCodeLifetime;
};

template <class Number>
std::optional<Number> read_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Fails with the first problem of the command line.
wexo::Result<Options> read_options(int argc, char** argv) {
  Options options;
  bool have_port = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return wexo::fail("missing the value of " + std::string(name));
    const std::string_view value = argv[++i];
    if (name == "--port") {
      const auto port = read_number<std::uint16_t>(value);
      if (!port) return wexo::fail("--port must be a number from 0 to 65535");
      options.port = *port;
      have_port = true;
    } else if (name == "--data") {
      options.data_dir = value;
    } else if (name == "--tls-cert") {
      options.tls_cert = std::string(value);
    } else if (name == "--tls-key") {
      options.tls_key = std::string(value);
    } else if (name == "--code-lifetime") {
      // Not in the usage line: tests use it to see codes expire without waiting.
      const auto seconds = read_number<std::int64_t>(value);
      if (!seconds || *seconds < 0) return wexo::fail("--code-lifetime must be a number of seconds");
      options.code_lifetime = std::chrono::seconds(*seconds);
    } else {
      return wexo::fail("unknown option " + std::string(name));
    }
  }
  if (!have_port) return wexo::fail("--port is required");
  if (options.data_dir.empty()) return wexo::fail("--data is required");
  if (options.tls_cert.has_value() != options.tls_key.has_value()) {
    return wexo::fail("--tls-cert and --tls-key go together");
  }
  return options;
}

// Standard error is shared by the log and the code lines: one line at a time.
std::mutex stderr_mutex;

void print_line(std::string_view line) {
  std::lock_guard lock(stderr_mutex);
  std::cerr << line << '\n' << std::flush;
}

std::string_view level_name(wexo::log::Level level) {
  switch (level) {
    case wexo::log::Level::Debug: return "debug";
    case wexo::log::Level::Info: return "info";
    case wexo::log::Level::Warning: return "warning";
    case wexo::log::Level::Error: return "error";
  }
  return "info";
}

// Creates `data_dir` when missing and takes every access but the owner's
// from it and from the files of `database` that exist already.
wexo::Status keep_owner_only(const std::filesystem::path& data_dir, const std::filesystem::path& database) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return wexo::fail("cannot create " + data_dir.string() + ": " + ec.message());
  fs::permissions(data_dir, fs::perms::owner_all, ec);
  if (ec) return wexo::fail("cannot make " + data_dir.string() + " owner-only: " + ec.message());
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = database.string() + suffix;
    if (!fs::exists(file, ec)) continue;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (ec) return wexo::fail("cannot make " + file.string() + " owner-only: " + ec.message());
  }
  return {};
}

// The store of type Store on the account database `file`, or nothing after
// printing why it cannot be opened.
template <class Store>
std::unique_ptr<Store> open_store(const std::filesystem::path& file) {
  auto opened = Store::open(file);
  if (!opened) {
    std::cerr << "wexo-account-server: " << opened.error() << '\n';
    return nullptr;
  }
  return std::move(*opened);
}

}  // namespace

int main(int argc, char** argv) {
  auto options = read_options(argc, argv);
  if (!options) {
    std::cerr << "wexo-account-server: " << options.error() << '\n' << kUsage;
    return 2;
  }
  wexo::log::set_sink([](wexo::log::Level level, std::string_view message) {
    print_line(std::string(level_name(level)) + ": " + std::string(message));
  });

  // The accounts are for the owner alone: the folder, the database and its
  // journal files are made (and kept) owner-only.
  ::umask(077);
  const std::filesystem::path database = options->data_dir / "accounts.db";
  if (auto kept = keep_owner_only(options->data_dir, database); !kept) {
    std::cerr << "wexo-account-server: " << kept.error() << '\n';
    return 1;
  }
  auto store = open_store<AccountStore>(database);
  if (!store) return 1;

  LoginLimit login_limit;
  CodeLimit code_limit;
  WorkPool hashing(hashing_threads(), kHashingCapacity);
  WorkPool mail(1, kMailCapacity);
  AuthContext auth{*store, login_limit, code_limit, hashing, mail,
                   // Stands in for mail: the one place where a code is written out.
                   [](const std::string& email, const std::string& code) {
                     print_line("code for " + email + ": " + code);
                   },
                   options->code_lifetime};
  auto intel = open_store<IntelStore>(database);
  if (!intel) return 1;
  auto vault_bundles = open_store<VaultBundleStore>(database);
  if (!vault_bundles) return 1;
  auto households = open_store<HouseholdStore>(database);
  if (!households) return 1;
  auto marketplace = open_store<MarketplaceStore>(database);
  if (!marketplace) return 1;
  PairingBoard pairing;
  Services services{auth, *intel, *vault_bundles, pairing, *households, *marketplace};
  const std::vector<Route> table = route_table();
  if (auto checked = check_route_table(table); !checked) {
    std::cerr << "wexo-account-server: " << checked.error() << '\n';
    return 1;
  }

  asio::io_context io;
  ListenerOptions listen;
  listen.port = options->port;
  listen.body_limit = kMaxRequestBody;
  if (options->tls_cert) listen.tls = TlsFiles{*options->tls_cert, *options->tls_key};
  listen.upgrade = relay_endpoints(auth);  // the phone relay's two WebSocket endpoints
  auto listener = start_listener(io, listen, [&](const Request& request, const std::string& client) {
    return handle_request(request, client, table, services);
  });
  if (!listener) {
    std::cerr << "wexo-account-server: " << listener.error() << '\n';
    return 1;
  }

  // Requests are served only once the io_context runs, below.
  services.origin = std::string(listen.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string((*listener)->port());

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });

  std::cout << "Wexo account server listening on " << services.origin << std::endl;

  std::vector<std::thread> threads;
  for (unsigned i = 1; i < kThreads; ++i) threads.emplace_back([&] { io.run(); });
  io.run();
  for (auto& thread : threads) thread.join();
  // The pools' last jobs still use the accounts.
  mail.stop();
  hashing.stop();
  return 0;
}
