// The account server over TLS, as the desktop's tests will use it: a
// certificate of the test CA, checked by the client.
#include <gtest/gtest.h>

#include <fstream>

#include "account_server/account_fixture.h"
#include "host/asio.h"  // before Boost's TLS headers, which include Asio
#include "support/fake_https_server.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

namespace wexo::testing {
namespace {

namespace net = host::net;
namespace beast = host::beast;
namespace http = host::http;
namespace ssl = net::ssl;

std::filesystem::path write_file(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(std::getenv("HOME")) / name;
  std::ofstream(path) << text;
  return path;
}

// One GET over TLS that trusts only the test CA and checks the name 127.0.0.1.
int https_get_status(unsigned short port, const std::string& target, std::string* body) {
  net::io_context io;
  ssl::context context(ssl::context::tls_client);
  context.add_certificate_authority(net::buffer(TestCa::get().certificate_pem()));
  context.set_verify_mode(ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(io, context);
  stream.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
  beast::get_lowest_layer(stream).connect(net::ip::tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
  stream.handshake(ssl::stream_base::client);
  http::request<http::string_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  *body = response.body();
  return static_cast<int>(response.result_int());
}

TEST(AccountServerTls, ServesHttpsWithTheGivenCertificate) {
  const PemIdentity identity = TestCa::get().issue_server();
  const auto cert = write_file("server-cert.pem", identity.certificate_pem);
  const auto key = write_file("server-key.pem", identity.private_key_pem);
  AccountServer server({.extra_arguments = {"--tls-cert", cert.string(), "--tls-key", key.string()}});
  EXPECT_EQ(server.address_line(), "Wexo account server listening on https://127.0.0.1:" + std::to_string(server.port()));
  std::string body;
  EXPECT_EQ(https_get_status(server.port(), "/auth/me", &body), 401);
  EXPECT_EQ(json::parse(body, nullptr, false).value("code", ""), "INVALID_TOKEN") << body;
}

}  // namespace
}  // namespace wexo::testing
