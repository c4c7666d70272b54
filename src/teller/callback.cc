#include "teller/callback.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/hex.h"
#include "common/json.h"
#include "common/log.h"
#include "common/percent_encoding.h"
#include "common/utf8.h"
#include "config/settings.h"

namespace wexo::teller::callback {
namespace {

namespace net = host::net;
using tcp = net::ip::tcp;

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMaxRequest = 32768;
constexpr std::chrono::seconds kReadDeadline{10};
constexpr std::string_view kHeadEnd = "\r\n\r\n";

constexpr std::string_view kLook = R"(
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
background:linear-gradient(135deg,#0f172a,#1e293b);color:#e2e8f0;
font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,Helvetica,Arial,sans-serif}
.card{background:rgba(255,255,255,.05);border:1px solid rgba(255,255,255,.1);border-radius:1rem;
padding:3rem 2.5rem;max-width:400px;text-align:center}
.muted{color:#94a3b8}
)";

constexpr std::string_view kConnectTemplate = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wexo &mdash; Connect Bank</title>
<style>__LOOK__
.spin{width:2rem;height:2rem;margin:1.5rem auto;border:3px solid rgba(255,255,255,.1);border-top-color:#10b981;
border-radius:50%;animation:turn .8s linear infinite}
@keyframes turn{to{transform:rotate(360deg)}}
button{background:#10b981;color:#fff;border:0;border-radius:.5rem;padding:.75rem 1.5rem;font-size:1rem;cursor:pointer}
button:hover{background:#059669}
#err{color:#f87171}
</style>
</head>
<body>
<div class="card">
<div style="font-size:3rem">&#127970;</div>
<h1>Connect Your Bank</h1>
<p class="muted">Opening Teller Connect&hellip;</p>
<div class="spin" id="spin"></div>
<button id="retry" hidden>Open Connection</button>
<p class="muted" id="msg"></p>
<p id="err" hidden></p>
</div>
<script src="__SCRIPT_ORIGIN__/connect/connect.js"></script>
<script>
(function () {
  var APP_ID = __APP_ID__;
  var CALLBACK = "http://127.0.0.1:__PORT__/teller/callback";
  var ENVIRONMENT = __ENVIRONMENT__;
  var STATE = __CSRF_STATE__;
  function showError(text) {
    document.getElementById('spin').hidden = true;
    var err = document.getElementById('err');
    err.textContent = text;
    err.hidden = false;
  }
  try {
    var connect = TellerConnect.setup({
      applicationId: APP_ID,
      environment: ENVIRONMENT,
      onInit: function () { connect.open(); },
      onSuccess: function (event) {
        var token = event && event.accessToken ? event.accessToken : '';
        var id = event && event.enrollment && event.enrollment.id ? event.enrollment.id : '';
        var body = 'accessToken=' + encodeURIComponent(token) + '&enrollmentId=' + encodeURIComponent(id) +
            '&state=' + encodeURIComponent(STATE);
        fetch(CALLBACK, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: body })
          .then(function (reply) {
            if (reply.ok) { window.location.href = CALLBACK + '?done=1'; return; }
            showError('Callback failed: ' + reply.status + ' ' + reply.statusText);
          })
          .catch(function (e) { showError('Callback failed: ' + e.message); });
      },
      onExit: function () {
        document.getElementById('spin').hidden = true;
        document.getElementById('msg').textContent = 'Cancelled.';
        document.getElementById('retry').hidden = false;
      }
    });
    document.getElementById('retry').onclick = function () { connect.open(); };
  } catch (e) {
    showError('Teller Connect failed to initialize: ' + e.message);
  }
})();
</script>
</body>
</html>
)";

constexpr std::string_view kSuccessPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wexo - Bank Connected</title>
<style>
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
background:linear-gradient(135deg,#0f172a,#1e293b);color:#e2e8f0;
font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,Helvetica,Arial,sans-serif}
.card{background:rgba(255,255,255,.05);border:1px solid rgba(255,255,255,.1);border-radius:1rem;
padding:3rem 2.5rem;max-width:400px;text-align:center}
.muted{color:#94a3b8}
</style>
</head>
<body>
<div class="card">
<svg width="64" height="64" viewBox="0 0 24 24" fill="none" stroke="#10b981" stroke-width="2" stroke-linecap="round"
 stroke-linejoin="round"><path d="M12 2l2.4 1.8 3-.2.9 2.9 2.5 1.7-1 2.8 1 2.8-2.5 1.7-.9 2.9-3-.2L12 22l-2.4-1.8-3 .2-.9-2.9-2.5-1.7 1-2.8-1-2.8 2.5-1.7.9-2.9 3 .2z"/>
<path d="M8.5 12.5l2.5 2.5 4.5-5"/></svg>
<h1>Bank Connected</h1>
<p class="muted">Your bank account has been linked to Wexo.<br>Return to the app to continue.</p>
<p style="color:#64748b;font-size:.875rem">You can close this tab.</p>
</div>
<script>setTimeout(function () { window.close(); }, 3000);</script>
</body>
</html>
)";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string html_attribute(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string random_state() { return random_hex(16).value_or(""); }

std::string status_only(std::string_view status_line) {
  return std::string(status_line) + "\r\nConnection: close\r\n\r\n";
}

std::string with_body(std::string_view content_type, std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The value of the first header `name` in the head (before the blank line).
std::optional<std::string_view> header_value(std::string_view request, std::string_view name) {
  const std::size_t head_end = request.find(kHeadEnd);
  std::string_view head = request.substr(0, head_end);
  std::size_t line_start = head.find('\n');
  while (line_start != std::string_view::npos) {
    const std::size_t next = head.find('\n', line_start + 1);
    std::string_view line = head.substr(line_start + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                         : next - line_start - 1);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && iequals(trim_space(line.substr(0, colon)), name)) {
      return trim_space(line.substr(colon + 1));
    }
    line_start = next;
  }
  return std::nullopt;
}

// How many bytes the whole request needs: the head and the body that
// Content-Length announces; nullopt while the head is incomplete.
std::optional<std::size_t> request_length(std::string_view buffer) {
  const std::size_t head_end = buffer.find(kHeadEnd);
  if (head_end == std::string_view::npos) return std::nullopt;
  std::size_t body = 0;
  if (auto length = header_value(buffer, "Content-Length")) {
    const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), body);
    if (ec != std::errc() || end != length->data() + length->size()) body = 0;
  }
  return head_end + kHeadEnd.size() + std::min(body, kMaxRequest);
}

bool same_state(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

std::string value_or_empty(const std::unordered_map<std::string, std::string>& params, const char* first,
                           const char* second = nullptr) {
  if (auto it = params.find(first); it != params.end()) return it->second;
  if (second) {
    if (auto it = params.find(second); it != params.end()) return it->second;
  }
  return {};
}

Reply answer_callback(std::string_view request, const ServerIdentity& server) {
  std::string_view body;
  if (const std::size_t head_end = request.find(kHeadEnd); head_end != std::string_view::npos) {
    body = request.substr(head_end + kHeadEnd.size());
    body = body.substr(0, body.find(kHeadEnd));
  }
  std::unordered_map<std::string, std::string> params = parse_query_params("?" + std::string(body));
  if (!same_state(value_or_empty(params, "state"), server.state)) {
    log::warn("[TellerCallback] CSRF state mismatch \u2014 rejecting callback");
    return {status_only("HTTP/1.1 403 Forbidden"), std::nullopt};
  }
  Reply reply{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 2\r\n\r\nOK",
              std::nullopt};
  TellerEnrollmentResult result{value_or_empty(params, "accessToken", "access_token"),
                                value_or_empty(params, "enrollmentId", "enrollment_id")};
  if (!result.access_token.empty() && !result.enrollment_id.empty()) reply.delivery = std::move(result);
  for (auto& [key, value] : params) {
    if (!value.empty()) OPENSSL_cleanse(value.data(), value.size());  // the token is among them
  }
  return reply;
}

struct Slot {
  std::mutex mutex;
  std::shared_ptr<EnrollmentChannel> sender;  // guarded by mutex; empty after the first delivery
  ~Slot() {
    if (sender) sender->close();
  }
};

net::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<Slot> slot,
                                      std::shared_ptr<const ServerIdentity> server) {
  net::steady_timer deadline(socket.get_executor());
  deadline.expires_after(kReadDeadline);
  deadline.async_wait([&socket](boost::system::error_code ec) {
    if (!ec) socket.close(ec);  // the peer took too long: end the reads
  });
  std::string buffer;
  buffer.reserve(8192);
  char chunk[kReadChunk];
  for (;;) {
    boost::system::error_code ec;
    const std::size_t n =
        co_await socket.async_read_some(net::buffer(chunk), net::redirect_error(net::use_awaitable, ec));
    if (ec || n == 0) break;
    buffer.append(chunk, n);
    if (buffer.size() > kMaxRequest) break;
    if (auto needed = request_length(buffer); needed && buffer.size() >= *needed) break;
  }
  deadline.cancel();
  if (buffer.empty() || !socket.is_open()) co_return;
  Reply reply = answer_request(to_valid_utf8(buffer), *server);
  OPENSSL_cleanse(buffer.data(), buffer.size());
  boost::system::error_code ec;
  co_await net::async_write(socket, net::buffer(reply.bytes), net::redirect_error(net::use_awaitable, ec));
  socket.shutdown(tcp::socket::shutdown_send, ec);  // failures are of no consequence: the reply is all we owe
  if (reply.delivery) {
    std::lock_guard lock(slot->mutex);
    if (auto sender = std::exchange(slot->sender, nullptr)) sender->send(std::move(*reply.delivery));
  }
  socket.close(ec);
}

net::awaitable<void> accept_loop(net::io_context& io, std::shared_ptr<tcp::acceptor> acceptor, std::shared_ptr<Slot> slot,
                                 std::shared_ptr<const ServerIdentity> server) {
  for (;;) {
    boost::system::error_code ec;
    // Each connection runs on a strand of its own, which its deadline shares.
    auto strand = net::make_strand(io);
    tcp::socket socket = co_await acceptor->async_accept(strand, net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      if (ec != net::error::operation_aborted) log::warn("[TellerCallback] accept error: " + ec.message());
      break;
    }
    net::co_spawn(strand, serve_connection(std::move(socket), slot, server), net::detached);
  }
  boost::system::error_code ignored;
  acceptor->close(ignored);
}

Result<std::shared_ptr<tcp::acceptor>> try_bind_listener(net::io_context& io) {
  for (unsigned port = kFirstPort; port <= kLastPort; ++port) {
    // The listener, its accept loop and its lifetime timer share one strand.
    auto acceptor = std::make_shared<tcp::acceptor>(net::make_strand(io));
    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    boost::system::error_code ec;
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (!ec) return acceptor;
  }
  return fail("Could not bind Teller callback server to any port in 17360-17369");
}

}  // namespace

void EnrollmentChannel::send(TellerEnrollmentResult result) {
  std::lock_guard lock(mutex_);
  if (closed_ || taken_ || value_) return;
  value_ = std::move(result);
  changed_.notify_all();
}

void EnrollmentChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

EnrollmentChannel::Outcome EnrollmentChannel::wait_for(std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, limit, [&] { return value_.has_value() || closed_; })) return TimedOut{};
  if (!value_) return Closed{};
  taken_ = true;
  TellerEnrollmentResult result = std::move(*value_);
  value_.reset();
  return result;
}

Result<StartedServer> start_teller_callback_server(net::io_context& io, std::string_view app_id,
                                                   std::string_view environment, std::chrono::seconds lifetime) {
  auto acceptor = try_bind_listener(io);
  if (!acceptor) return std::move(acceptor).take_error();
  boost::system::error_code ec;
  const tcp::endpoint local = (*acceptor)->local_endpoint(ec);
  if (ec) return fail(ec.message());
  const std::uint16_t port = local.port();
  log::info("[TellerCallback] Listening on localhost:" + std::to_string(port));

  auto server = std::make_shared<ServerIdentity>();
  server->port = port;
  server->state = random_state();
  if (server->state.empty()) return fail("no random bytes for the link state");
  server->page = generate_connect_page(app_id, port, environment, server->state);

  auto channel = std::make_shared<EnrollmentChannel>();
  auto slot = std::make_shared<Slot>();
  slot->sender = channel;

  // The lifetime timer closes the listener; the accept loop then ends and
  // drops its references, and the channel closes once no connection holds one.
  auto timer = std::make_shared<net::steady_timer>((*acceptor)->get_executor(), lifetime);
  timer->async_wait([timer, acceptor = *acceptor, lifetime](boost::system::error_code wait_error) {
    if (wait_error) return;
    log::info("[TellerCallback] Timeout after " + std::to_string(lifetime.count()) + "s");
    boost::system::error_code ignored;
    acceptor->close(ignored);
  });
  net::co_spawn((*acceptor)->get_executor(), accept_loop(io, *acceptor, std::move(slot), std::move(server)), net::detached);
  return StartedServer{port, std::move(channel)};
}

std::string js_string_literal(std::string_view text) {
  std::string literal = json(to_valid_utf8(text)).dump(-1, ' ', /*ensure_ascii=*/true);
  std::string out;
  out.reserve(literal.size());
  for (const char c : literal) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case '\'': out += "\\u0027"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string generate_connect_page(std::string_view app_id, std::uint16_t port, std::string_view environment,
                                  std::string_view state) {
  std::string page(kConnectTemplate);
  replace_all(page, "__LOOK__", kLook);
  replace_all(page, "__SCRIPT_ORIGIN__", html_attribute(config::setting_text("bank.connect_script_origin")));
  replace_all(page, "__APP_ID__", js_string_literal(app_id));
  replace_all(page, "__PORT__", std::to_string(port));
  replace_all(page, "__ENVIRONMENT__", js_string_literal(environment));
  replace_all(page, "__CSRF_STATE__", js_string_literal(state));
  return page;
}

std::unordered_map<std::string, std::string> parse_query_params(std::string_view url) {
  std::unordered_map<std::string, std::string> params;
  const std::size_t mark = url.find('?');
  if (mark == std::string_view::npos) return params;
  std::string_view query = url.substr(mark + 1);
  query = query.substr(0, query.find('?'));
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      const std::string_view raw = piece.substr(eq + 1);
      std::string decoded = percent_decode(raw);
      params[std::string(piece.substr(0, eq))] = is_valid_utf8(decoded) ? std::move(decoded) : std::string(raw);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return params;
}

Reply answer_request(std::string_view request, const ServerIdentity& server) {
  const std::string_view first_line = request.substr(0, request.find('\n'));
  std::string_view line = first_line;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto next_word = [&line]() {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string_view();
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
  };
  const std::string_view method = next_word();
  std::string_view path = next_word();
  if (path.empty()) path = "/";

  const std::string own_host = "127.0.0.1:" + std::to_string(server.port);
  if (header_value(request, "Host") != std::optional<std::string_view>(own_host)) {
    return {status_only("HTTP/1.1 403 Forbidden"), std::nullopt};
  }
  if (method == "GET") {
    if (starts_with(path, "/teller/callback")) return {with_body("text/html; charset=utf-8", kSuccessPage), {}};
    if (path == "/teller/start" || starts_with(path, "/teller/start?")) {
      return {with_body("text/html; charset=utf-8", server.page), {}};
    }
    if (path == "/favicon.ico") return {status_only("HTTP/1.1 204 No Content"), {}};
    return {status_only("HTTP/1.1 404 Not Found"), {}};
  }
  if (method == "POST" && starts_with(path, "/teller/callback")) return answer_callback(request, server);
  return {status_only("HTTP/1.1 405 Method Not Allowed"), {}};
}

}  // namespace wexo::teller::callback
