// The real wexo-account-server, started by a test as a child process on a
// port of its choosing with a fresh data directory inside the test's HOME.
//
// Its standard error is collected on a thread of this object, so that the
// "code for EMAIL: CODE" lines that stand in for mail can be read back with
// `code_for`. Stopped (SIGTERM, then SIGKILL) and its data directory removed
// on destruction. Fails the current test when the server does not start.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "support/http_client.h"

namespace wexo::testing {

struct AccountServerOptions {
  std::vector<std::string> extra_arguments{};  // "--code-lifetime", "0", or the TLS files
  std::filesystem::path data_dir{};           // empty: a fresh directory, removed afterwards
  unsigned max_open_files = 0;                // not 0: the server runs under this descriptor limit
};

class AccountServer {
 public:
  explicit AccountServer(AccountServerOptions options = {});
  ~AccountServer();
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  unsigned short port() const { return port_; }
  // The line it printed, without the line break.
  const std::string& address_line() const { return address_line_; }
  // "http://127.0.0.1:PORT" (or https), as the line names it.
  std::string origin() const;
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // The newest code printed for `email` that no earlier call returned,
  // waiting up to `wait_ms` for it; empty when none comes.
  std::string code_for(const std::string& email, int wait_ms = 5000);

  // Everything it wrote on standard error so far.
  std::string error_output() const;

  // Sends one request on a fresh connection (plain HTTP only).
  HttpReply send(const HttpCall& call) const;
  // POSTs `body` as JSON to `path`; gives the status and the parsed body.
  HttpReply post_json(const std::string& path, const json& body) const;

  // Stops the process and gives its exit status (-1 when it had to be killed).
  int stop();

 private:
  void collect_errors(int fd);

  pid_t pid_ = 0;
  unsigned short port_ = 0;
  std::string address_line_;
  std::filesystem::path data_dir_;
  bool own_data_dir_ = false;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable lines_changed_;
  std::vector<std::string> lines_;  // guarded by mutex_
  std::map<std::string, std::size_t> codes_taken_;  // guarded by mutex_: per e-mail, the lines handed out end here
  std::string partial_;              // the reader's unfinished line
};

}  // namespace wexo::testing
