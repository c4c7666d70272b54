// A fake HTTPS (or plain HTTP) server on 127.0.0.1 for tests of Wexo's
// outside services: it answers scripted replies per request path, logs every
// request it received, and can require a client certificate.
//
// Its certificate comes from the test CA of the process (TestCa), generated
// with OpenSSL at first use for 127.0.0.1 and localhost. Wexo trusts that CA
// through the setting "tls.ca_file": use_test_settings() writes it, with any
// other overrides, into the data directory's settings.json. Settings are read
// once per process, so a test calls use_test_settings() before anything reads
// a setting (ctest runs every test in a process of its own).
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/json.h"

namespace wexo::testing {

struct PemIdentity {
  std::string certificate_pem;
  std::string private_key_pem;
};

// The process's test certificate authority (P-256, valid for a day).
class TestCa {
 public:
  static const TestCa& get();

  const std::string& certificate_pem() const { return ca_.certificate_pem; }
  // The CA's certificate as a PEM file inside the test's HOME.
  const std::filesystem::path& file() const { return file_; }

  // A certificate signed by this CA: for a server (names 127.0.0.1,
  // localhost and pinned.wexo.test, a name that no resolver knows, for tests
  // of requests pinned to an address) or a client (common name `name`).
  PemIdentity issue_server() const;
  PemIdentity issue_client(const std::string& name) const;

 private:
  TestCa();
  PemIdentity ca_;
  std::filesystem::path file_;
};

// Writes settings.json in the data directory: "tls.ca_file" naming the test
// CA, then `overrides`. Fails the test when a setting was read before.
void use_test_settings(const json& overrides = json::object());

struct FakeReply {
  enum class Ending {
    Complete,           // the whole reply
    CloseWithoutReply,  // the connection is closed once the request is read
    TruncatedBody,      // the head announces 64 more bytes than the body holds, then the connection closes
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  std::chrono::milliseconds delay{0};  // before the reply
  Ending ending = Ending::Complete;
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;
  std::string client_name;  // the client certificate's common name, if one was shown
  std::chrono::steady_clock::time_point at;

  // The first header of that name (ASCII case ignored), or "".
  std::string header(std::string_view name) const;
};

struct FakeServerOptions {
  bool tls = true;
  bool require_client_certificate = false;
};

class FakeHttpsServer {
 public:
  explicit FakeHttpsServer(FakeServerOptions options = {});
  ~FakeHttpsServer();
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

  unsigned short port() const { return port_; }
  // "https://127.0.0.1:<port>" (or "http://...").
  std::string origin() const;

  // Queues `reply` for the next request whose path (the target without its
  // query) is `path`. A request with nothing queued gets 404 "no scripted reply".
  void script(const std::string& path, FakeReply reply);

  std::vector<ReceivedRequest> requests() const;

 private:
  struct Impl;
  friend struct Impl;
  FakeReply next_reply(const std::string& path);
  void record(ReceivedRequest request);

  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<FakeReply>> scripts_;  // guarded by mutex_
  std::vector<ReceivedRequest> received_;                 // guarded by mutex_
  std::thread thread_;
};

}  // namespace wexo::testing
