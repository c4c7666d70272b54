/*
 * Runs a small HTTP server on a thread of its own, with certificates made in memory by OpenSSL.
 * Each accepted connection becomes a coroutine on one io_context; it reads a request, logs it
 * through record(), takes the next reply for its path through next_reply() and plays it out. The
 * test thread and the server thread meet only in the scripts and the log, both behind one mutex.
 * The test CA signs the server's and the clients' certificates, and its PEM file is what the
 * settings name as trusted.
 */
#include "support/fake_https_server.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "config/data_dir.h"
#include "config/settings.h"
#include "host/asio.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

namespace wexo::testing {
namespace {

namespace net = host::net;
namespace beast = host::beast;
namespace http = host::http;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

// ---------------------------------------------------------------------------
// Certificates.

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;
using Bio = std::unique_ptr<BIO, BioDeleter>;

// Turns a failed OpenSSL call into an exception that names the call, so that no later step works
// on a null or half-built object.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EVP_EC_gen");
  return key;
}

// The context carries issuer and subject because values such as "hash" and "keyid" are computed
// from their keys. The subject's public key must therefore be set already, and for "keyid" the
// issuer needs its own subject key identifier.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(extension != nullptr, "X509V3_EXT_conf_nid");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `name`, signed by `issuer_key` (itself when
// `issuer` is null), carrying `extensions` (nid and value).
Cert make_cert(EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuer_key,
               const std::vector<std::pair<int, const char*>>& extensions) {
  // Counts up over the whole process, so certificates of the same issuer get different serial
  // numbers.
  static long serial = 1;
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Valid from an hour ago, so a clock slightly behind does not reject a certificate just made.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
  X509* signer = issuer ? issuer : cert.get();
  for (const auto& [nid, value] : extensions) add_extension(cert.get(), signer, nid, value);
  // The signature covers everything set above, so it has to be the last step; a change after it
  // would make the certificate invalid.
  check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

// Copies by length, since the memory belongs to the BIO and is not null-terminated.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

PemIdentity to_pem(X509* cert, EVP_PKEY* key) {
  Bio cert_bio(BIO_new(BIO_s_mem()));
  Bio key_bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(cert_bio.get(), cert) == 1, "PEM_write_bio_X509");
  // Without a cipher the key is written unencrypted, so reading it back needs no passphrase.
  check(PEM_write_bio_PrivateKey(key_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
  return {bio_text(cert_bio.get()), bio_text(key_bio.get())};
}

Cert read_cert(const std::string& pem) {
  // The BIO reads straight from `pem` without copying it, so the string has to outlive the BIO.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  check(cert != nullptr, "PEM_read_bio_X509");
  return cert;
}

Key read_key(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "PEM_read_bio_PrivateKey");
  return key;
}

// Makes a fresh key for every certificate and signs with the CA read back from its PEM text. The
// server's alternative names matter because clients compare the host they asked for with them; the
// address needs an IP entry, as a DNS entry would not match it.
PemIdentity issue(const PemIdentity& ca, const std::string& name, bool server) {
  const Cert ca_cert = read_cert(ca.certificate_pem);
  const Key ca_key = read_key(ca.private_key_pem);
  const Key key = new_key();
  const Cert cert = make_cert(key.get(), name, ca_cert.get(), ca_key.get(),
                              {{NID_basic_constraints, "critical,CA:FALSE"},
                               {NID_key_usage, "critical,digitalSignature"},
                               {NID_ext_key_usage, server ? "serverAuth" : "clientAuth"},
                               {NID_subject_key_identifier, "hash"},
                               {NID_authority_key_identifier, "keyid"},
                               {NID_subject_alt_name, server ? "IP:127.0.0.1,DNS:localhost,DNS:pinned.wexo.test" : "email:test@wexo.test"}});
  return to_pem(cert.get(), key.get());
}

// Sizes are compared first because std::equal walks `b` for as long as `a` lasts. The unsigned
// char parameters keep bytes above 127 from reaching tolower as negative values, which is
// undefined.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Gives "" when no certificate was shown; a name longer than 255 characters is cut to fit the
// buffer.
std::string common_name(X509* cert) {
  if (!cert) return {};
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name);
  return name;
}

}  // namespace

TestCa::TestCa() {
  const Key key = new_key();
  const Cert cert = make_cert(key.get(), "Wexo Test CA", nullptr, key.get(),
                              {{NID_basic_constraints, "critical,CA:TRUE"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"},
                               {NID_subject_key_identifier, "hash"}});
  ca_ = to_pem(cert.get(), key.get());
  file_ = std::filesystem::path(std::getenv("HOME")) / "wexo-test-ca.pem";
  // The temporary stream closes at the end of the statement, so the file is complete before anyone
  // can ask for its path.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << ca_.certificate_pem;
}

const TestCa& TestCa::get() {
  // A function-local static is built once, on first use, even when several threads arrive
  // together.
  static const TestCa ca;
  return ca;
}

PemIdentity TestCa::issue_server() const { return issue(ca_, "127.0.0.1", true); }
PemIdentity TestCa::issue_client(const std::string& name) const { return issue(ca_, name, false); }

void use_test_settings(const json& overrides) {
  json settings = {{"tls.ca_file", TestCa::get().file().string()}};
  // Overrides are applied last, so a caller can even replace "tls.ca_file".
  for (const auto& [name, value] : overrides.items()) settings[name] = value;
  std::ofstream(config::data_dir() / "settings.json", std::ios::trunc) << settings.dump(2);
  // Reads every setting back: a value cached before the file was written differs from the one just
  // written, and that shows up here as a clear failure instead of a puzzling one later.
  for (const auto& [name, value] : settings.items()) {
    if (config::setting(name) != value) {
      ADD_FAILURE() << "the setting " << name << " was read before settings.json was written; "
                    << "run this test in a process of its own (ctest does)";
    }
  }
}

std::string ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

// ---------------------------------------------------------------------------
// The server.

struct FakeHttpsServer::Impl {
  FakeHttpsServer& owner;
  FakeServerOptions options;
  net::io_context io;
  tcp::acceptor acceptor{io};
  ssl::context tls{ssl::context::tls_server};

  Impl(FakeHttpsServer& owner, FakeServerOptions options) : owner(owner), options(options) {
    if (options.tls) {
      const PemIdentity server = TestCa::get().issue_server();
      tls.use_certificate_chain(net::buffer(server.certificate_pem));
      tls.use_private_key(net::buffer(server.private_key_pem), ssl::context::pem);
      if (options.require_client_certificate) {
        tls.add_certificate_authority(net::buffer(TestCa::get().certificate_pem()));
        // verify_peer alone would let a client without a certificate through; the second flag
        // makes its handshake fail.
        tls.set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert);
      }
    }
    // Port 0 lets the system choose a free port, so servers of parallel tests do not collide.
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
  }

  net::awaitable<void> accept_loop() {
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(net::use_awaitable);
      // Every connection runs as its own coroutine, so a delayed reply on one does not hold up
      // accepting or answering others.
      net::co_spawn(io, serve(std::move(socket)), net::detached);
    }
  }

  net::awaitable<void> serve(tcp::socket socket) {
    // A reply goes out in more than one write (over TLS the head and the body
    // are records of their own): with Nagle's algorithm on, the second would
    // wait for the client's delayed acknowledgement of the first, some 40 ms.
    beast::error_code no_delay_failed;
    socket.set_option(tcp::no_delay(true), no_delay_failed);  // the reply then only comes later
    try {
      if (!options.tls) {
        beast::tcp_stream stream(std::move(socket));
        co_await exchange(stream, std::string());
        co_return;
      }
      beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), tls);
      co_await stream.async_handshake(ssl::stream_base::server, net::use_awaitable);
      // SSL_get1_peer_certificate hands over a reference of its own, or null, which is why it is
      // freed here once the name is copied.
      X509* peer = SSL_get1_peer_certificate(stream.native_handle());
      const std::string client = common_name(peer);
      X509_free(peer);
      co_await exchange(stream, client);
    } catch (const std::exception&) {
      // The client went away or failed its handshake: that connection ends.
    }
  }

  // Reads requests and answers them until the client or the script ends the connection.
  template <class Stream>
  net::awaitable<void> exchange(Stream& stream, const std::string& client) {
    // Lives across requests, because a read may take in bytes of the next request, and these must
    // be there for the following round.
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> request;
      co_await http::async_read(stream, buffer, request, net::use_awaitable);
      ReceivedRequest received{std::string(request.method_string()), std::string(request.target()), {},
                               request.body(), client, std::chrono::steady_clock::now()};
      for (const auto& field : request) received.headers.emplace_back(field.name_string(), field.value());
      const std::string target(request.target());
      // Scripts are keyed without the query: "/a?n=1" looks up "/a". With no '?' find gives npos
      // and substr keeps the whole target.
      const std::string path = target.substr(0, target.find('?'));
      // Logged before the reply is sent, so a test whose client has its answer is sure to find the
      // request in requests(). The reply is also taken before its delay, which keeps the queue in
      // order of arrival.
      owner.record(std::move(received));
      const FakeReply reply = owner.next_reply(path);

      if (reply.delay.count() > 0) {
        net::steady_timer timer(io, reply.delay);
        co_await timer.async_wait(net::use_awaitable);
      }
      if (reply.ending == FakeReply::Ending::CloseWithoutReply) co_return;
      if (reply.ending == FakeReply::Ending::TruncatedBody) {
        // Written by hand because prepare_payload() would announce the true length. A body of 10
        // bytes is announced as 74, and the connection closes when the coroutine returns, so the
        // client is left waiting for 64 bytes that never come.
        std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n";
        for (const auto& [name, value] : reply.headers) raw += name + ": " + value + "\r\n";
        raw += "Content-Length: " + std::to_string(reply.body.size() + 64) + "\r\n\r\n" + reply.body;
        co_await net::async_write(stream, net::buffer(raw), net::use_awaitable);
        co_return;
      }
      http::response<http::string_body> response(static_cast<http::status>(reply.status), request.version());
      // set() replaces a field of the same name, so of two scripted headers with one name only the
      // last goes out here, unlike in the truncated reply.
      for (const auto& [name, value] : reply.headers) response.set(name, value);
      response.body() = reply.body;
      response.keep_alive(request.keep_alive());
      // Derives Content-Length from the body, so the body has to be in place first.
      response.prepare_payload();
      co_await http::async_write(stream, response, net::use_awaitable);
      if (!request.keep_alive()) co_return;
    }
  }
};

// The Impl constructor already listens, so the port is known here and early connections wait in
// the backlog. The accept loop is spawned before the thread starts, since run() returns at once
// when it has no work.
FakeHttpsServer::FakeHttpsServer(FakeServerOptions options) : impl_(std::make_unique<Impl>(*this, options)) {
  port_ = impl_->acceptor.local_endpoint().port();
  net::co_spawn(impl_->io, impl_->accept_loop(), net::detached);
  thread_ = std::thread([this] { impl_->io.run(); });
}

FakeHttpsServer::~FakeHttpsServer() {
  // Stops the loop without waiting for open connections, then joins, so that no coroutine still
  // runs when the members it uses are destroyed.
  impl_->io.stop();
  thread_.join();
}

std::string FakeHttpsServer::origin() const {
  return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeHttpsServer::script(const std::string& path, FakeReply reply) {
  std::lock_guard lock(mutex_);
  scripts_[path].push_back(std::move(reply));
}

std::vector<ReceivedRequest> FakeHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Each scripted reply serves one request and is then gone, so a test queues as many as it expects
// requests, retries included.
FakeReply FakeHttpsServer::next_reply(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto& queue = scripts_[path];
  if (queue.empty()) return FakeReply{.status = 404, .body = "no scripted reply"};
  FakeReply reply = std::move(queue.front());
  queue.pop_front();
  return reply;
}

void FakeHttpsServer::record(ReceivedRequest request) {
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(request));
}

}  // namespace wexo::testing
