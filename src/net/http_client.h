// The one HTTPS client of Wexo, over libcurl: every request to an outside
// service (bank API, language-model providers, cloud, logos) goes through it.
//
// Certificate verification is always on. The trusted roots are the file named
// by the request's `ca_file`, else by the setting "tls.ca_file", else the
// system's store. Redirects are not followed unless the request asks; only
// http and https are spoken. Nothing here logs, so no header (an API key, a
// bearer token) and no body ever reaches a diagnostic.
//
// Thread-safety: the library is initialised once for the process, whichever
// thread comes first; one HttpClient serves one thread at a time, and any
// number of clients may run side by side.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "net/ip_address.h"

namespace wexo::net {

struct Header {
  std::string name;
  std::string value;
};

// A client certificate and its private key, as PEM text, for mutual TLS.
struct ClientIdentity {
  std::string certificate_pem;
  std::string private_key_pem;
};

struct BasicAuth {
  std::string user;
  std::string password;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers{};  // sent in this order, after curl's own Host
  std::string body{};             // sent when not empty, or always for POST, PUT and PATCH
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds total_timeout{0};  // from connecting until the whole body has arrived; 0: none
  bool follow_redirects = false;
  // When not 0, a body longer than this many bytes stops the transfer: the
  // response then carries body_error and the bytes up to the cap.
  std::size_t max_body_bytes = 0;
  std::optional<ClientIdentity> client_identity{};
  std::optional<BasicAuth> basic_auth{};
  std::optional<std::filesystem::path> ca_file{};  // overrides the "tls.ca_file" setting
  // When not empty, the URL's host is reached at these addresses only, with
  // no lookup of its own and no proxy: for a host that was resolved and
  // checked beforehand, so that a second lookup cannot answer differently.
  std::vector<IpAddress> connect_to{};
};

struct HttpResponse {
  int status = 0;
  std::string reason;            // from the status line; empty in HTTP/2
  std::vector<Header> headers;   // of the final response, names as sent
  std::string body;
  // Set when the response head arrived but the body did not arrive whole
  // (connection lost, time-out while reading): curl's message. `body` then
  // holds what did arrive.
  std::optional<std::string> body_error;

  // The first header of that name (ASCII case ignored), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
 public:
  // Fails with libcurl's text when it cannot set up a transfer handle.
  static Result<HttpClient> create();

  // Sends `request` and waits for the whole response. Fails with curl's
  // message when no response head arrived (no connection, TLS failure,
  // time-out before the status line, malformed reply); a failure after the
  // head is reported in HttpResponse::body_error instead. Any status is a
  // response, not a failure. GET and HEAD may reuse a connection of an
  // earlier send of the same client, and are sent once more on a new one
  // when that connection turns out closed before any answer; every other
  // method opens a new connection and is sent once.
  Result<HttpResponse> send(const HttpRequest& request);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

 private:
  struct Easy;
  explicit HttpClient(std::unique_ptr<Easy> easy);
  std::unique_ptr<Easy> easy_;
};

// `status` followed by a blank and its standard reason phrase
// ("503 Service Unavailable"), or the number alone when it has none (also
// for the unstandardised 444, 499 and 599).
std::string status_with_reason(int status);

// True when `value` may stand in a header: no control character but tab.
// A value with a line break would end its header and start another.
bool is_valid_header_value(std::string_view value);

}  // namespace wexo::net
