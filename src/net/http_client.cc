#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "config/settings.h"
#include "host/asio.h"
#include "net/url.h"

namespace wexo::net {
namespace {

void global_init_once() {
  static std::once_flag once;
  // CURL_GLOBAL_DEFAULT sets up OpenSSL; curl_global_init is not itself
  // thread-safe, hence the once flag. It is never undone: clients may live
  // until the process ends.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Appends `line` to `list`; false when curl is out of memory.
bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();  // `grown` now owns the old nodes
  list.reset(grown);
  return true;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// What the callbacks collect during one transfer.
struct Transfer {
  HttpResponse response;
  bool head_complete = false;  // the final response's head has arrived
  std::size_t max_body_bytes = 0;  // 0: no cap
};

// Called once per header line, status line and closing blank line included.
// Interim (1xx) and redirect heads start over, so the last head wins.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  const std::string_view trimmed = trim_blanks(line);
  if (line.starts_with("HTTP/")) {
    transfer->response.headers.clear();
    transfer->response.reason.clear();
    transfer->head_complete = false;
    // "HTTP/1.1 503 Service Unavailable": the reason follows the second blank.
    const auto first = trimmed.find(' ');
    const auto second = first == std::string_view::npos ? first : trimmed.find(' ', first + 1);
    if (second != std::string_view::npos) transfer->response.reason = std::string(trimmed.substr(second + 1));
  } else if (trimmed.empty()) {
    transfer->head_complete = true;  // the status itself is read once the transfer ends
  } else if (const auto colon = trimmed.find(':'); colon != std::string_view::npos) {
    transfer->response.headers.push_back(
        {std::string(trimmed.substr(0, colon)), std::string(trim_blanks(trimmed.substr(colon + 1)))});
  }
  return size * count;
}

// Returning fewer bytes than given makes curl stop with a write error.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string& body = transfer->response.body;
  const std::size_t n = size * count;
  if (transfer->max_body_bytes != 0 && body.size() + n > transfer->max_body_bytes) {
    body.append(data, transfer->max_body_bytes - body.size());
    return 0;
  }
  body.append(data, n);
  return n;
}

std::string resolve_entry(const UrlParts& url, const std::vector<IpAddress>& addresses) {
  std::string entry = url.host + ":" + std::to_string(url.port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) entry += ",";
    entry += addresses[i].v6 ? "[" + to_text(addresses[i]) + "]" : to_text(addresses[i]);
  }
  return entry;
}

std::string trusted_ca_file(const HttpRequest& request) {
  if (request.ca_file) return request.ca_file->string();
  return config::setting_text("tls.ca_file");
}

}  // namespace

// The deleter is the class's own, not one of this file's anonymous namespace:
// a class with linkage whose member has a type without it is an error
// (-Wsubobject-linkage) wherever this file is included into a unity batch.
struct HttpClient::Easy {
  struct Deleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  std::unique_ptr<CURL, Deleter> handle;
};

HttpClient::HttpClient(std::unique_ptr<Easy> easy) : easy_(std::move(easy)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create() {
  global_init_once();
  auto easy = std::make_unique<Easy>();
  easy->handle.reset(curl_easy_init());
  if (!easy->handle) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
  return HttpClient(std::move(easy));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  CURL* curl = easy_->handle.get();
  curl_easy_reset(curl);  // every option below is set anew; open connections stay for reuse
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.max_body_bytes = request.max_body_bytes;
  HeaderList headers;
  HeaderList resolve;

  const auto set = [&](CURLoption option, auto value) { return curl_easy_setopt(curl, option, value) == CURLE_OK; };
  bool ok = set(CURLOPT_ERRORBUFFER, error_text) && set(CURLOPT_URL, request.url.c_str()) &&
            set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_PROTOCOLS_STR, "http,https") &&
            set(CURLOPT_REDIR_PROTOCOLS_STR, "https") && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
            set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") &&
            set(CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L) &&
            set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count())) &&
            set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count())) &&
            set(CURLOPT_HEADERFUNCTION, on_header) && set(CURLOPT_HEADERDATA, &transfer) &&
            set(CURLOPT_WRITEFUNCTION, on_body) && set(CURLOPT_WRITEDATA, &transfer);

  if (const std::string ca = trusted_ca_file(request); ok && !ca.empty()) ok = set(CURLOPT_CAINFO, ca.c_str());

  if (ok && request.method == "GET" && request.body.empty()) {
    ok = set(CURLOPT_HTTPGET, 1L);
  } else if (ok && request.method == "HEAD") {
    ok = set(CURLOPT_NOBODY, 1L);
  } else if (ok) {
    const bool sends_body = !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                            request.method == "PATCH";
    if (sends_body) {
      ok = set(CURLOPT_POSTFIELDS, request.body.data()) &&
           set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (ok && request.method != "POST") ok = set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // curl sends a request again, on a new connection, when a reused one
  // closes before any answer arrives; the server may have acted on the first
  // one already. Only a request that reads is worth that: any other takes a
  // connection of its own, and such a loss fails it.
  if (ok && request.method != "GET" && request.method != "HEAD") ok = set(CURLOPT_FRESH_CONNECT, 1L);

  // "Expect:" with no value stops curl from waiting for 100-continue.
  ok = ok && append(headers, "Expect:");
  for (const Header& header : request.headers) ok = ok && append(headers, header.name + ": " + header.value);
  ok = ok && set(CURLOPT_HTTPHEADER, headers.get());

  if (ok && request.client_identity) {
    curl_blob certificate{const_cast<char*>(request.client_identity->certificate_pem.data()),
                          request.client_identity->certificate_pem.size(), CURL_BLOB_COPY};
    curl_blob key{const_cast<char*>(request.client_identity->private_key_pem.data()),
                  request.client_identity->private_key_pem.size(), CURL_BLOB_COPY};
    ok = set(CURLOPT_SSLCERT_BLOB, &certificate) && set(CURLOPT_SSLCERTTYPE, "PEM") &&
         set(CURLOPT_SSLKEY_BLOB, &key) && set(CURLOPT_SSLKEYTYPE, "PEM");
  }
  if (ok && request.basic_auth) {
    ok = set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) &&
         set(CURLOPT_USERNAME, request.basic_auth->user.c_str()) &&
         set(CURLOPT_PASSWORD, request.basic_auth->password.c_str());
  }
  if (ok && !request.connect_to.empty()) {
    const auto url = parse_url(request.url);
    if (!url.ok()) return fail(url.error());
    if (!parse_ip(url->host)) {
      ok = append(resolve, resolve_entry(*url, request.connect_to)) && set(CURLOPT_RESOLVE, resolve.get());
    }
    ok = ok && set(CURLOPT_PROXY, "");
  }
  if (!ok) return fail(error_text[0] ? error_text : "the HTTP client rejected an option of the request");

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<int>(status);
  if (rc != CURLE_OK) {
    std::string message = error_text[0] ? error_text : curl_easy_strerror(rc);
    if (!transfer.head_complete || status == 0) return fail(std::move(message));
    transfer.response.body_error = std::move(message);
  }
  return std::move(transfer.response);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::string status_with_reason(int status) {
  namespace http = host::http;
  // Beast also names codes that some servers and proxies use but that no
  // standard defines (599 "Network Connect Timeout Error"): they have no
  // standard phrase.
  constexpr int kUnstandardised[] = {444, 499, 599};
  for (const int code : kUnstandardised) {
    if (status == code) return std::to_string(status);
  }
  const std::string_view reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
  if (reason.empty() || reason.front() == '<') return std::to_string(status);  // Beast's "<unknown-status>"
  return std::to_string(status) + " " + std::string(reason);
}

bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

}  // namespace wexo::net
