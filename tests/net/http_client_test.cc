// The HTTPS client against fake servers on 127.0.0.1: what it sends and
// reads, mutual TLS, basic auth, pinned addresses, the trusted CA, and each
// way a request can fail.
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/fake_https_server.h"

namespace wexo::net {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::TestCa;

HttpClient new_client() {
  auto client = HttpClient::create();
  if (!client.ok()) throw std::runtime_error(client.error());
  return std::move(client).value();
}

HttpRequest to(const FakeHttpsServer& server, std::string path) {
  HttpRequest request;
  request.url = server.origin() + path;
  request.ca_file = TestCa::get().file();
  return request;
}

TEST(HttpClient, SendsTheRequestAndReadsTheWholeResponse) {
  FakeHttpsServer server;
  server.script("/post", {.status = 201, .headers = {{"X-Reply", "one"}}, .body = "created"});
  server.script("/put", {.status = 503, .body = "busy"});
  server.script("/get", {.status = 200, .body = std::string(100000, 'x')});
  server.script("/auth", {.status = 204});

  struct Case {
    const char* name;
    HttpRequest request;
    int status;
    std::string body;
    std::string sent_method;
    std::string sent_body;
  };
  HttpRequest post = to(server, "/post?q=1");
  post.method = "POST";
  post.body = R"({"a":1})";
  post.headers = {{"content-type", "application/json"}, {"x-api-key", "k-1"}};
  HttpRequest put = to(server, "/put");
  put.method = "PUT";
  put.body = "payload";
  HttpRequest auth = to(server, "/auth");
  auth.basic_auth = BasicAuth{"user", "pass word"};
  const Case cases[] = {
      {"post with headers", post, 201, "created", "POST", R"({"a":1})"},
      {"put", put, 503, "busy", "PUT", "payload"},
      {"large get", to(server, "/get"), 200, std::string(100000, 'x'), "GET", ""},
      {"basic auth", auth, 204, "", "GET", ""},
  };
  HttpClient client = new_client();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto response = client.send(c.request);
    ASSERT_TRUE(response.ok()) << c.name << ": " << response.error();
    EXPECT_EQ(response->status, c.status) << c.name;
    EXPECT_EQ(response->body, c.body) << c.name;
    EXPECT_FALSE(response->body_error) << c.name;
    const auto received = server.requests().at(i);
    EXPECT_EQ(received.method, c.sent_method) << c.name;
    EXPECT_EQ(received.body, c.sent_body) << c.name;
    EXPECT_EQ(received.header("expect"), "") << c.name;
  }
  const auto first = client.send(post);  // nothing queued any more: the fake's 404
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->status, 404);
  EXPECT_EQ(first->reason, "Not Found");

  const auto received = server.requests();
  EXPECT_EQ(received[0].target, "/post?q=1");
  EXPECT_EQ(received[0].header("x-api-key"), "k-1");
  EXPECT_EQ(received[0].header("content-type"), "application/json");
  EXPECT_EQ(received[3].header("authorization"), "Basic dXNlcjpwYXNzIHdvcmQ=");
}

TEST(HttpClient, ReadsStatusReasonAndHeadersAndDoesNotFollowRedirects) {
  FakeHttpsServer server;
  server.script("/moved", {.status = 302, .headers = {{"Location", "/elsewhere"}, {"X-Two", "a b"}}, .body = "go"});
  HttpClient client = new_client();
  const auto response = client.send(to(server, "/moved"));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->reason, "Found");
  EXPECT_EQ(response->header("location"), "/elsewhere");
  EXPECT_EQ(response->header("x-two"), "a b");
  EXPECT_EQ(response->header("x-none"), std::nullopt);
  EXPECT_EQ(server.requests().size(), 1u) << "the redirect was not followed";
}

TEST(HttpClient, FailuresBeforeTheHeadAreErrorsAndAfterItBodyErrors) {
  FakeHttpsServer server;
  FakeHttpsServer plain({.tls = false});
  server.script("/closed", {.ending = FakeReply::Ending::CloseWithoutReply});
  server.script("/truncated", {.status = 200, .body = "part", .ending = FakeReply::Ending::TruncatedBody});
  server.script("/slow", {.body = "late", .delay = 3s});
  unsigned short closed_port = 0;
  {
    FakeHttpsServer gone;
    closed_port = gone.port();
  }

  HttpRequest slow = to(server, "/slow");
  slow.total_timeout = 300ms;
  HttpRequest untrusted = to(server, "/closed");
  untrusted.ca_file = "/nonexistent/ca.pem";
  HttpRequest system_store = to(server, "/closed");
  system_store.ca_file = "";  // the system's roots, which do not know the test CA
  HttpRequest refused;
  refused.url = "https://127.0.0.1:" + std::to_string(closed_port) + "/";
  HttpRequest tls_to_plain = to(plain, "/");
  tls_to_plain.url = "https://127.0.0.1:" + std::to_string(plain.port()) + "/";
  HttpRequest ftp;
  ftp.url = "ftp://127.0.0.1/";

  struct Case {
    const char* name;
    HttpRequest request;
    std::string error_part;  // found in the error text (the words vary where it is empty)
  };
  const Case cases[] = {
      {"closed without reply", to(server, "/closed"), "Empty reply from server"},
      {"time-out", slow, "Operation timed out"},
      {"unreadable CA file", untrusted, "certificate file"},
      {"unknown CA", system_store, "certificate"},
      {"closed port", refused, "Couldn't connect to server"},
      {"TLS to a plain server", tls_to_plain, ""},
      {"other scheme", ftp, "ftp"},
  };
  HttpClient client = new_client();
  for (const Case& c : cases) {
    const auto response = client.send(c.request);
    ASSERT_FALSE(response.ok()) << c.name;
    EXPECT_NE(response.error().find(c.error_part), std::string::npos) << c.name << ": " << response.error();
  }

  const auto truncated = client.send(to(server, "/truncated"));
  ASSERT_TRUE(truncated.ok()) << truncated.error();
  EXPECT_EQ(truncated->status, 200);
  EXPECT_EQ(truncated->body, "part");
  ASSERT_TRUE(truncated->body_error);
  EXPECT_FALSE(truncated->body_error->empty());
}

TEST(HttpClient, OnlyARequestThatReadsIsSentAgainWhenAReusedConnectionDies) {
  struct Case {
    const char* method;
    bool sent_again;
  };
  const Case cases[] = {{"GET", true}, {"HEAD", true}, {"POST", false}, {"PUT", false}, {"PATCH", false},
                        {"DELETE", false}};
  for (const Case& c : cases) {
    FakeHttpsServer server;
    server.script("/first", {.status = 200, .body = "kept open"});
    // The server reads the request and closes the connection that the first
    // request left open; a second try would get its answer.
    server.script("/change", {.ending = FakeReply::Ending::CloseWithoutReply});
    server.script("/change", {.status = 200});
    HttpClient client = new_client();
    ASSERT_TRUE(client.send(to(server, "/first")).ok()) << c.method;
    HttpRequest request = to(server, "/change");
    request.method = c.method;
    if (request.method != "GET" && request.method != "HEAD") request.body = "once";
    const auto response = client.send(request);

    std::size_t arrived = 0;
    for (const auto& received : server.requests()) arrived += received.target == "/change";
    EXPECT_EQ(arrived, c.sent_again ? 2u : 1u) << c.method;
    EXPECT_EQ(response.ok(), c.sent_again) << c.method;
    if (!c.sent_again && !response.ok()) {
      EXPECT_NE(response.error().find("Empty reply from server"), std::string::npos) << c.method << ": "
                                                                                        << response.error();
    }
  }
}

TEST(HttpClient, MutualTlsSendsTheClientIdentityFromMemory) {
  FakeHttpsServer server({.require_client_certificate = true});
  server.script("/who", {.body = "hello"});
  HttpClient client = new_client();

  const auto anonymous = client.send(to(server, "/who"));
  EXPECT_FALSE(anonymous.ok()) << "the server requires a client certificate";

  const testing::PemIdentity identity = TestCa::get().issue_client("wexo-bank-client");
  HttpRequest request = to(server, "/who");
  request.client_identity = ClientIdentity{identity.certificate_pem, identity.private_key_pem};
  const auto response = client.send(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->body, "hello");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].client_name, "wexo-bank-client");
}

TEST(HttpClient, APinnedHostIsReachedAtItsAddressesWithoutALookup) {
  FakeHttpsServer server;
  server.script("/pinned", {.body = "here"});
  HttpRequest request = to(server, "/pinned");
  request.url = "https://pinned.wexo.test:" + std::to_string(server.port()) + "/pinned";
  request.connect_to = {*parse_ip("127.0.0.1")};
  HttpClient client = new_client();
  const auto response = client.send(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->body, "here");
  EXPECT_EQ(server.requests().at(0).header("host"), "pinned.wexo.test:" + std::to_string(server.port()));
}

TEST(HttpClient, TheTrustedCaComesFromTheSettingWhenTheRequestNamesNone) {
  testing::use_test_settings();
  FakeHttpsServer server;
  server.script("/", {.body = "trusted"});
  HttpRequest request;
  request.url = server.origin() + "/";
  HttpClient client = new_client();
  const auto response = client.send(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->body, "trusted");
}

TEST(HttpClient, StatusWithReason) {
  const std::pair<int, const char*> cases[] = {
      {200, "200 OK"},           {401, "401 Unauthorized"},          {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"}, {302, "302 Found"}, {799, "799"},
      {451, "451 Unavailable For Legal Reasons"}, {599, "599"}, {499, "499"}, {444, "444"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_with_reason(status), text) << status;
}

}  // namespace
}  // namespace wexo::net
