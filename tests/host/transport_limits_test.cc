// What the loopback transport refuses and how it stays bounded: nesting,
// sizes, descriptors, connections, slow readers, repeated headers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "config/data_dir.h"
#include "common/json_depth.h"
#include "common/open_file_limit.h"
#include "support/served_app.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host::beast::tcp_stream;
using host::net::ip::tcp;
using testing::ServedApp;

// Well-formed JSON of exactly that depth: 2 gives "[[]]".
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string authority(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

tcp::endpoint server_at(unsigned short port) { return {host::net::ip::make_address_v4("127.0.0.1"), port}; }

// User and system time of the whole process. The server runs in this same process, so the work of
// its threads is included.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(TransportLimits, DeeplyNestedBodiesAreRefusedBeforeAnyCommandSeesThem) {
  ServedApp served;
  served.app.events().listen("x");  // so that an emitted payload is copied and written
  // Deep enough that code which recurses once per level, be it parsing, copying or writing, would
  // be at risk of running out of stack.
  const std::string deep = nested_arrays(90'000);
  struct Case {
    const char* name;
    std::string body;
  };
  // The bodies aim at commands that would store or forward the value. In the last case the body
  // object and args add two levels to 255 arrays, which makes 257, one over the limit.
  const Case cases[] = {
      {"event payload", R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + deep + "}}"},
      {"user profile", R"({"cmd":"save_user_profile","args":{"profile":)" + deep + "}}"},
      {"model settings", R"({"cmd":"save_llm_config","args":{"config":{"a":)" + deep + "}}}"},
      {"one level too many", R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested_arrays(255) + "}}"},
  };
  const fs::path profile = config::resolve_data_dir_path() / "user_profile.json";
  std::error_code ignored;
  // With an error code, last_write_time returns a fixed minimum value for a missing file. The
  // comparison below therefore also holds when there is no profile before or after, and fails if
  // one appears.
  const auto profile_time = fs::last_write_time(profile, ignored);  // other tests may have written one
  for (const Case& c : cases) {
    const auto reply = testing::http_send(served.port, served.invoke_call(c.body));
    EXPECT_EQ(reply.status, 400) << c.name;
    // The error travels as a JSON string, so the quotes are part of the body.
    EXPECT_EQ(reply.body, R"("Invalid invoke request: the body is nested deeper than 256 levels")") << c.name;
  }
  EXPECT_EQ(fs::last_write_time(profile, ignored), profile_time) << "a refused profile was written";

  // The body object, its args and 254 levels of payload: exactly the limit.
  const std::string at_limit =
      R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested_arrays(254) + "}}";
  EXPECT_EQ(testing::http_send(served.port, served.invoke_call(at_limit)).status, 200);
}

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t max_depth;
    bool exceeds;
  };
  // The depth must be greater than the limit to exceed it: "{}" passes at 1 and fails at 0. The
  // nested text opens object, array, object, array, which is 4, so it fails at 3. In the escaped
  // backslash case the string closes after two backslashes and the three arrays count, 3 against
  // 2; after an escaped quote the string goes on, so its brackets do not count.
  const Case cases[] = {
      {"flat value", "1", 0, false},
      {"empty object at its limit", "{}", 1, false},
      {"object over its limit", "{}", 0, true},
      {"siblings do not add up", "[[],[],{}]", 2, false},
      {"nested", R"({"a":[{"b":[]}]})", 3, true},
      {"nested at the limit", R"({"a":[{"b":[]}]})", 4, false},
      {"brackets in a string", R"(["[[[[{{{{"])", 1, false},
      {"escaped quote in a string", R"(["\"[[[[", 1])", 1, false},
      {"escaped backslash ends the string", R"(["\\", [[]]])", 2, true},
      {"unterminated string", R"(["[[[[)", 1, false},
      {"stray closers", "]]]][[", 2, false},
      {"very deep", nested_arrays(100'000), kMaxJsonDepth, true},
  };
  for (const Case& c : cases) EXPECT_EQ(exceeds_json_depth(c.text, c.max_depth), c.exceeds) << c.name;
}

// --- descriptors and connections ---

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardOne) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // Lowers only the soft limit, so that there is something to raise. The hard limit stays, since
  // an unprivileged process could not bring it back up.
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 512);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  EXPECT_EQ(raise_open_file_limit(), saved.rlim_max);
  rlimit now{};
  getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, saved.rlim_max);
  // The limit belongs to the whole process, so later tests would inherit a changed one.
  setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(OpenFileLimit, ConnectionCapStaysWellBelowTheLimit) {
  // Pairs of descriptor limit and expected cap. A small limit of 20 still allows 8 connections,
  // 1024 allows 256, and both large limits stop at 512. A limit of 0 gives 256.
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {0, 256}, {20, 8}, {1024, 256}, {20'000, 512}, {1'048'576, 512},
  };
  for (const auto& [limit, cap] : cases) EXPECT_EQ(connection_cap(limit), cap) << limit;
}

// The highest descriptor number that this process has open.
int highest_open_descriptor() {
  // The entries "." and ".." turn into 0 and do not affect the maximum. The descriptor that reads
  // the directory is itself listed, so the result may be that one.
  int highest = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
  closedir(dir);
  return highest;
}

TEST(TransportLimits, OutOfDescriptorsTheServerWaitsAndThenAnswers) {
  ServedApp served;
  host::net::io_context io;
  tcp_stream client(io);
  client.socket().open(tcp::v4());  // its descriptor is taken before they run out
  // Serves as the source for the duplicates below, which use up the descriptor numbers without
  // opening anything else.
  const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0);

  // Take every descriptor under a lowered soft limit.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // The soft limit bounds descriptor numbers, not how many are open. Placing it just above the
  // highest one in use leaves few gaps to fill and keeps the loop short.
  lowered.rlim_cur = static_cast<rlim_t>(highest_open_descriptor() + 16);
  ASSERT_LE(lowered.rlim_cur, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  // Each call takes the lowest free number from 0 up and fails once none is left under the soft
  // limit, which ends the loop.
  for (int fd; (fd = fcntl(spare, F_DUPFD_CLOEXEC, 0)) >= 0;) taken.push_back(fd);

  // The kernel completes the connection in the listen queue, so connecting and sending work
  // although the server has no descriptor to accept with.
  client.connect(server_at(served.port));
  const std::string ping = "POST /__ipc/invoke HTTP/1.1\r\nHost: " + authority(served.port) +
                           "\r\nAuthorization: Bearer " + ServedApp::kToken +
                           "\r\nContent-Type: application/json\r\nContent-Length: 26\r\n\r\n"
                           R"({"cmd":"is_backend_ready"})";
  host::net::write(client, host::net::buffer(ping));

  // The server cannot accept; it must wait rather than retry at once.
  const double cpu_before = cpu_seconds();
  std::this_thread::sleep_for(1s);
  const double cpu_used = cpu_seconds() - cpu_before;

  // From here the server can accept again. The request has been waiting in the socket all along,
  // so the reply read below answers it without a new attempt by the client.
  for (int fd : taken) close(fd);
  close(spare);
  setrlimit(RLIMIT_NOFILE, &saved);
  // A thread that retried without a pause would use close to a full second of CPU time during the
  // sleep; the test's own thread uses next to none.
  EXPECT_LT(cpu_used, 0.3) << "the accept loop spins";

  client.expires_after(10s);
  host::beast::flat_buffer buffer;
  host::http::response<host::http::string_body> reply;
  host::http::read(client, buffer, reply);
  EXPECT_EQ(reply.result_int(), 200u);
  EXPECT_EQ(reply.body(), "true");
}

TEST(TransportLimits, ConnectionsOverTheCapAreRefusedAtOnce) {
  ServedApp served(/*max_connections=*/3);
  const auto ping = served.invoke_call(R"({"cmd":"is_backend_ready"})");
  std::vector<std::unique_ptr<testing::HttpConnection>> open;
  // Each connection gets its reply before the next one opens, so all three are known to be
  // accepted and hold their places when the fourth arrives.
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<testing::HttpConnection>(served.port));
    EXPECT_EQ(open.back()->send(ping).status, 200) << i;
  }

  auto refused = testing::http_send_raw(served.port, "GET //1.1\r\nHost: " + authority(served.port) + "\r\n\r\n");
  // The client over the cap gets a proper HTTP answer that announces the close, not just a dropped
  // connection.
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.headers["connection"], "close");

  // A connection that goes frees its place.
  open.pop_back();
  int status = 0;
  // The server notices the closed connection on its own threads, some time after the client let
  // go. Up to 50 tries, 20 ms apart, allow for that delay.
  for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
    std::this_thread::sleep_for(20ms);
    status = testing::http_send(served.port, ping).status;
  }
  EXPECT_EQ(status, 200);
  for (auto& connection : open) EXPECT_EQ(connection->send(ping).status, 200);
}

// --- large bodies ---

TEST(TransportLimits, LargeBodiesAreParsedOffTheNetworkThreads) {
  ServedApp served;
  // Hold every thread of the blocking pool: a parse handed to it must wait.
  std::promise<void> release;
  // A shared future can be copied into all 64 tasks, and a single set_value lets them all go.
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 64; ++i) served.app.runtime().spawn_blocking([released] { released.wait(); });

  const std::string pad(1024 * 1024, 'p');
  // Runs on its own thread because the call blocks until the reply, which cannot come while the
  // pool is held.
  auto large = std::async(std::launch::async, [&] {
    return testing::http_send(served.port,
                              served.invoke_call(R"({"cmd":"is_backend_ready","args":{"pad":")" + pad + "\"}}"));
  });
  EXPECT_EQ(large.wait_for(500ms), std::future_status::timeout) << "the large body was parsed on a network thread";

  // Meanwhile a ping is answered at once.
  EXPECT_EQ(testing::http_send(served.port, served.invoke_call(R"({"cmd":"is_backend_ready"})")).body, "true");

  // Must come before large.get(), which would otherwise wait for a parse that cannot start.
  release.set_value();
  const auto reply = large.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "true");
}

// Big bodies that are still arriving hold up no other client: small commands
// are answered on other connections meanwhile, and each big one completes.
TEST(TransportLimits, SmallCommandsAreAnsweredWhileBigBodiesStillArrive) {
  ServedApp served;
  constexpr std::size_t kUploadBytes = 8 * 1024 * 1024;
  const std::string head = "POST /__ipc/upload HTTP/1.1\r\nHost: " + authority(served.port) +
                           "\r\nAuthorization: Bearer " + ServedApp::kToken +
                           "\r\nContent-Type: application/octet-stream\r\nX-Wexo-File-Name: big.bin\r\n"
                           "Content-Length: " + std::to_string(kUploadBytes) + "\r\n\r\n";
  // Sent twice per upload, 4 MiB each time, which adds up to exactly the announced Content-Length.
  const std::string half(kUploadBytes / 2, 'u');
  host::net::io_context io;
  std::vector<std::unique_ptr<tcp_stream>> uploads;
  for (int i = 0; i < 3; ++i) {
    auto stream = std::make_unique<tcp_stream>(io);
    stream->connect(server_at(served.port));
    host::net::write(*stream, host::net::buffer(head));
    host::net::write(*stream, host::net::buffer(half));
    uploads.push_back(std::move(stream));
  }
  // Every upload has half of its body in; none can be answered yet.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(testing::http_send(served.port, served.invoke_call(R"({"cmd":"is_backend_ready"})")).body, "true") << i;
  }
  // Nothing to read on the socket means that the server has sent no early answer or error.
  for (auto& stream : uploads) EXPECT_EQ(stream->socket().available(), 0u) << "an upload was answered half sent";

  // The uploads are completed one after another, so the first finishes while the others are still
  // half sent.
  for (auto& stream : uploads) {
    host::net::write(*stream, host::net::buffer(half));
    host::beast::flat_buffer buffer;
    host::http::response<host::http::string_body> reply;
    host::http::read(*stream, buffer, reply);
    ASSERT_EQ(reply.result_int(), 200) << reply.body();
    // The reply names the stored file; its size shows that both halves arrived.
    const fs::path path = json::parse(reply.body()).at("path").get<std::string>();
    EXPECT_EQ(fs::file_size(path), kUploadBytes);
  }
}

TEST(TransportLimits, PipelinedRepliesKeepTheOrderOfTheirRequests) {
  ServedApp served;
  // Computes Content-Length from the body. With two requests back to back, a wrong length would
  // shift where the second one begins.
  const auto raw = [&](const std::string& body) {
    return "POST /__ipc/invoke HTTP/1.1\r\nHost: " + authority(served.port) + "\r\nAuthorization: Bearer " +
           ServedApp::kToken + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // The first is parsed on the blocking pool, the second on the network thread.
  const std::string large = R"({"cmd":"get_task_history","args":{"limit":1,"pad":")" + std::string(1024 * 1024, 'p') + "\"}}";
  testing::HttpConnection connection(served.port);
  // Both requests leave in one go, and send_raw returns the first reply. If the quick second
  // command overtook the slow one, first.body would be "true".
  const auto first = connection.send_raw(raw(large) + raw(R"({"cmd":"is_backend_ready"})"));
  const auto second = connection.read_reply();
  EXPECT_EQ(first.body, R"({"tasks":[],"total":0})");
  EXPECT_EQ(second.body, "true");
}

TEST(TransportLimits, OversizedRequestsAreAnsweredWithTheirStatusAndClosed) {
  ServedApp served;
  const std::string head = "POST /__ipc/invoke HTTP/1.1\r\nHost: " + authority(served.port) +
                           "\r\nAuthorization: Bearer " + ServedApp::kToken + "\r\nContent-Type: application/json\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // The second case announces 65 MiB but sends only 64 KiB, so the 413 has to follow from the
  // announced length; a server that waited for the whole body would not answer.
  const Case cases[] = {
      {"header block over the limit", head + "X-Padding: " + std::string(20'000, 'h') + "\r\nContent-Length: 2\r\n\r\n{}",
       431},
      {"body over the limit", head + "Content-Length: " + std::to_string(65ull * 1024 * 1024) + "\r\n\r\n" +
                                  std::string(64 * 1024, ' '),
       413},
  };
  for (const Case& c : cases) {
    testing::HttpConnection connection(served.port);
    auto reply = connection.send_raw(c.request);
    EXPECT_EQ(reply.status, c.status) << c.name;
    // The unread rest of such a request could be mistaken for the start of the next one, so the
    // connection cannot be reused.
    EXPECT_EQ(reply.headers["connection"], "close") << c.name;
  }
}

// --- headers ---

TEST(TransportLimits, RepeatedHostOrOriginIsRefused) {
  ServedApp served;
  const std::string own = authority(served.port);
  // Carries the valid token and the blank line that ends the head, so the cases differ only in
  // their Host and Origin lines.
  const std::string rest = "Authorization: Bearer " + std::string(ServedApp::kToken) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      {"one host", "Host: " + own + "\r\n", 200},
      {"host twice", "Host: " + own + "\r\nHost: " + own + "\r\n", 400},
      {"own host, then a foreign one", "Host: " + own + "\r\nHost: evil.example\r\n", 400},
      {"origin twice", "Host: " + own + "\r\nOrigin: http://" + own + "\r\nOrigin: http://evil.example\r\n", 400},
  };
  for (const Case& c : cases) {
    const auto reply = testing::http_send_raw(served.port, "GET /__ipc/host HTTP/1.1\r\n" + c.headers + rest);
    EXPECT_EQ(reply.status, c.status) << c.name;
  }
}

TEST(TransportLimits, PagesForbidBeingFramed) {
  ServedApp served;
  // The headers are expected on the start page and on deeper paths alike, since any of them could
  // be put in a frame.
  for (const char* target : {"/", "/settings", "/index.html"}) {
    auto page =
        testing::http_send(served.port, {.target = target, .headers = {{"Authorization", std::string("Bearer ") + ServedApp::kToken}}});
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.headers["content-security-policy"], "frame-ancestors 'none'") << target;
    EXPECT_EQ(page.headers["x-frame-options"], "DENY") << target;
  }
}

// --- the event stream ---

TEST(TransportLimits, AnEventStreamThatStopsReadingIsDropped) {
  ServedApp served;
  served.app.events().listen("bulk");
  host::net::io_context io;
  tcp_stream stream(io);
  stream.socket().open(tcp::v4());
  // Set before connecting, so that the small window applies from the start. The client's side
  // fills quickly and the server's writes stall soon after reading stops.
  stream.socket().set_option(host::net::socket_base::receive_buffer_size(4096));
  stream.connect(server_at(served.port));
  const std::string request = "GET /__ipc/events HTTP/1.1\r\nHost: " + authority(served.port) +
                              "\r\nAuthorization: Bearer " + ServedApp::kToken + "\r\n\r\n";
  host::net::write(stream, host::net::buffer(request));
  // Reading up to the greeting makes sure that the stream is in place. Otherwise the first emit
  // could return 0 because nobody had joined yet, and pass for a drop.
  std::string received;
  std::array<char, 1024> chunk{};
  stream.expires_after(10s);
  while (received.find(": connected") == std::string::npos) received.append(chunk.data(), stream.read_some(host::net::buffer(chunk)));

  // From here on the client reads nothing.
  ::testing::internal::CaptureStderr();
  const json payload = std::string(64 * 1024, 'e');
  bool dropped = false;
  for (int i = 0; i < 4000 && !dropped; ++i) {  // up to 256 MiB
    // This client is the only stream, so a count of 0 means that the hub has let it go.
    dropped = served.app.events().emit("bulk", payload) == 0;
    if (i % 16 == 0) std::this_thread::sleep_for(1ms);  // let the stream's strand run
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dropped) << "the stream's queue grows without bound";
  // The drop also has to leave a line in the log, so that it can be told from a client that left
  // by itself.
  EXPECT_NE(log.find("event stream"), std::string::npos) << log;
}

}  // namespace
}  // namespace wexo
