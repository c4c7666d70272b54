// The bank-link server and flow: the query parser, the routing table, the
// Host and state checks, a body that arrives after its head, and a link
// from the callback to the stored enrollment and its event.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/app_handle.h"
#include "cloud/shared_state.h"
#include "support/fake_bank.h"
#include "support/fake_opener.h"
#include "support/http_client.h"
#include "support/port_range_lock.h"
#include "support/test_app.h"
#include "teller/cache/transactions.h"
#include "teller/callback.h"
#include "teller/credentials.h"
#include "teller/link_flow.h"

namespace wexo::testing {
namespace {

namespace callback = teller::callback;
namespace net = host::net;
using tcp = net::ip::tcp;

TEST(BankLink, ParsesQueryParameters) {
  using Map = std::unordered_map<std::string, std::string>;
  // The table fixes these rules. Text without a leading ? gives nothing, and a second ? ends the
  // query, so "?a=1?b=2" keeps only a. A piece without = is dropped, but an empty name before = is
  // kept. A piece splits at its first =, so "?a=b=c" gives a the value b=c, and the last of two
  // equal names wins. A value whose escapes are malformed (%zz) or decode to invalid UTF-8
  // (%C3%28) stays as written. Names are not decoded at all.
  const std::pair<const char*, Map> cases[] = {
      {"a=1", {}},
      {"?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"?a=1?b=2", {{"a", "1"}}},
      {"?a", {}},
      {"?", {}},
      {"?=v", {{"", "v"}}},
      {"?a=1&a=2", {{"a", "2"}}},
      {"?a=b=c", {{"a", "b=c"}}},
      {"?x=a+b%20c", {{"x", "a+b c"}}},
      {"?x=%zz", {{"x", "%zz"}}},
      {"?x=%C3%28", {{"x", "%C3%28"}}},
      {"?x%20y=1", {{"x%20y", "1"}}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(callback::parse_query_params(input), expected) << input;
}

// A request as the server's parser reads it from `text`.
host::HttpRequest parse_request(const std::string& text) {
  host::http::request_parser<host::http::string_body> parser;
  // Without eager mode one put stops at the end of the head, and the body already in the buffer
  // would be left unread.
  parser.eager(true);
  boost::system::error_code ec;
  parser.put(net::buffer(text), ec);
  // End of input settles a message that is still open. If the text is shorter than its
  // Content-Length, this sets an error, and the check below then reports the text.
  if (!parser.is_done()) parser.put_eof(ec);
  EXPECT_FALSE(ec) << ec.message() << " in " << text;
  return parser.release();
}

std::string status_line(const host::HttpResponse& response) {
  // The version is fixed text, so a comparison with this line covers only the response's code and
  // reason.
  return "HTTP/1.1 " + std::to_string(response.result_int()) + " " + std::string(response.reason());
}

TEST(BankLink, RoutesByRequestLineAndChecksHostAndState) {
  const callback::ServerIdentity server{17361, "0123456789abcdef0123456789abcdef", "<connect page>"};
  const std::string host = "Host: 127.0.0.1:17361\r\n";
  // Content-Length is counted from the body, so each request built here is complete. The headers
  // argument must end each of its lines with CRLF, because the next header follows directly.
  auto post = [&](const std::string& body, const std::string& headers) {
    return "POST /teller/callback HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  struct Case {
    const char* name;
    std::string request;
    std::string status;
    // Rows that leave this out expect no delivery, whatever their status is.
    bool delivers = false;
  };
  // The token holds %2B because a bare + in a form value decodes to a space. The check after the
  // loop expects tok+1.
  const std::string good = "accessToken=tok%2B1&enrollmentId=enr_1&state=" + server.state;
  const Case cases[] = {
      {"start with query", "GET /teller/start?foo=1 HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 OK"},
      {"startx", "GET /teller/startx HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"callbackx", "GET /teller/callbackx HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 OK"},
      {"favicon", "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 204 No Content"},
      {"lower-case method", "get /teller/start HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"POST to start", "POST /teller/start HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"foreign host", "GET /teller/start HTTP/1.1\r\nHost: evil.example:17361\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"localhost name", "GET /teller/start HTTP/1.1\r\nHost: localhost:17361\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"wrong state", post("accessToken=t&enrollmentId=e&state=" + std::string(32, '0'), host), "HTTP/1.1 403 Forbidden"},
      {"missing state", post("accessToken=t&enrollmentId=e", host), "HTTP/1.1 403 Forbidden"},
      {"empty token", post("accessToken=&enrollmentId=e&state=" + server.state, host), "HTTP/1.1 200 OK"},
      {"snake-case keys", post("access_token=t&enrollment_id=e&state=" + server.state, host), "HTTP/1.1 200 OK", true},
      {"good", post(good, host), "HTTP/1.1 200 OK", true},
  };
  for (const Case& c : cases) {
    const callback::Reply reply = callback::answer_request(parse_request(c.request), server);
    EXPECT_EQ(status_line(reply.response), c.status) << c.name;
    EXPECT_EQ(reply.delivery.has_value(), c.delivers) << c.name;
  }
  // The loop checks only whether a delivery exists, so the good request is answered once more to
  // look at the decoded values.
  const auto delivered = callback::answer_request(parse_request(post(good, host)), server).delivery;
  // This must be fatal, since the lines below dereference the optional.
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->access_token, "tok+1");
  EXPECT_EQ(delivered->enrollment_id, "enr_1");
}

TEST(BankLink, TheConnectPageCarriesItsValuesAsEscapedLiterals) {
  // The page takes the origin of its script from this setting, so it has to be in place before the
  // page is generated.
  use_test_settings({{"bank.connect_script_origin", "http://127.0.0.1:9"}});
  // The app id holds a quote and a closing script tag, the two things that could end the string
  // literal or the script element early.
  const std::string page = callback::generate_connect_page("app\"</script><b>", 17360, "sandbox", "abc");
  EXPECT_NE(page.find(R"(var APP_ID = "app\"\u003c/script\u003e\u003cb\u003e";)"), std::string::npos) << page;
  EXPECT_NE(page.find(R"(var ENVIRONMENT = "sandbox";)"), std::string::npos);
  EXPECT_NE(page.find("http://127.0.0.1:17360/teller/callback"), std::string::npos);
  EXPECT_NE(page.find(R"(<script src="http://127.0.0.1:9/connect/connect.js">)"), std::string::npos);
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
}

TEST(BankLink, StartingFailsWhenTheBrowserCannotBeOpened) {
  // Declared first, so its destructor runs after those of the bank, the opener and the app.
  const PortRangeLock ports(callback::kFirstPort, callback::kLastPort, PortRangeUse::kOnePort);
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  // The opener's script ends with status 4, and the error expected below has to carry that number.
  FakeOpener opener("exit 4");
  host::AppHandle app = make_test_app();
  const Answer answer = invoke_and_wait(app, "teller_start_connect");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "Failed to open browser: xdg-open exited with status 4");
  stop_test_app(app);
}

TEST(BankLink, ACallbackStoresTheEnrollmentSyncsItAndTellsThePage) {
  const PortRangeLock ports(callback::kFirstPort, callback::kLastPort, PortRangeUse::kOnePort);
  FakeBank bank;
  store_bank_credentials(bank.client_identity());
  const json accounts = json::array({bank_account("acc_1", "Link Bank")});
  // The store starts with the same enrollment id under an older token. The callback must therefore
  // replace an entry, and the token check at the end can tell the two apart.
  ASSERT_TRUE(teller::save_enrollments(json::array({stored_enrollment("enr_1", "tok_old", accounts)})).ok());
  bank.script_accounts(accounts);
  bank.script_transaction_pages("acc_1", bank_transactions("l", 5));

  host::AppHandle app = make_test_app();
  // The subscriber below captures these three by reference. The mutex guards seen, which the event
  // callback fills and the test reads.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json> seen;
  app.events().listen("teller_enrollment_complete");
  // Subscribing comes before the server and the waiter start, so the completion event cannot be
  // missed. The event arrives as JSON text, of which only the payload is kept.
  app.events().subscribe([&](std::shared_ptr<const std::string> wire) {
    std::lock_guard lock(mutex);
    seen.push_back(json::parse(*wire)["payload"]);
    arrived.notify_all();
  });

  auto server = callback::start_teller_callback_server(app.runtime().io(), "app_x", "development", std::chrono::seconds(30));
  ASSERT_TRUE(server.ok()) << server.error();
  const CloudState cloud = host::make_shared_lock(cloud::CloudClient{});
  // The task captures the emitter, the cloud state and the channel by value, so it refers to no
  // local of this test. The channel is its link to the server: what the callback delivers there,
  // the waiter stores and syncs.
  app.runtime().spawn([emit = app.emitter(), cloud, channel = server->channel] {
    teller::run_enrollment_waiter(emit, cloud, channel, std::chrono::seconds(30));
  });

  const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port) + "\r\n";
  const std::string page = exchange_until_close(server->port, {"GET /teller/start HTTP/1.1\r\n" + host + "\r\n"});
  const std::size_t at = page.find("var STATE = \"");
  // The state has to be read from the served page, because a callback that lacks the server's own
  // state is refused.
  ASSERT_NE(at, std::string::npos) << page;
  // The searched text is 13 characters long, so the value starts at + 13. The state itself takes
  // 32 characters.
  const std::string state = page.substr(at + 13, 32);

  // The body comes in a later piece than the head; Content-Length says to wait for it.
  const std::string body = "accessToken=tok_new&enrollmentId=enr_1&state=" + state;
  const std::string reply = exchange_until_close(server->port, {"POST /teller/callback HTTP/1.1\r\n" + host + "Content-Length: " +
                                                        std::to_string(body.size()) + "\r\n\r\n",
                                                    body});
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK")) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n\r\nOK")) << reply;
  {
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so an event that came during the exchange still
    // counts. The limit of 20 seconds is shorter than the waiter's 30.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0], json({{"enrollment_id", "enr_1"}, {"institution_name", "Link Bank"}, {"success", true}}));
  }
  // Nothing waits from here on. The enrollment must be stored and its transactions cached by the
  // time the event is sent, or these checks would fail.
  auto stored = teller::load_enrollments();
  ASSERT_TRUE(stored.ok()) << stored.error();
  ASSERT_EQ(stored->size(), 1u);  // the same id was replaced, not added
  auto token = teller::decrypt_token(stored->front().access_token_encrypted);
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(*token, "tok_new");
  EXPECT_EQ(teller::cache::cached_tx_ids_for_account("acc_1")->size(), 5u);
  const auto account_requests = bank.requests("/accounts");
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(account_requests.empty());
  EXPECT_EQ(account_requests.front().header("Authorization"), "Basic dG9rX25ldzo=");
  stop_test_app(app);
}

}  // namespace
}  // namespace wexo::testing
