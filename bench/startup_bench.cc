// Start to first answer: wexo-shell --headless against a bare Beast server
// (bare_beast_server, built beside this bench), started in turns, each run
// with a fresh temporary HOME and no display; medians of the runs and their
// ratio. The time runs from just before the process is spawned until its
// first answer has been read whole: the address line it prints, a
// connection, and POST /__ipc/invoke {"cmd":"is_backend_ready"}, answered
// with true (the bare server answers every request so).
//
//   ./build/bench/startup_bench [RUNS] [OTHER_WEXO_SHELL...]
//
// RUNS defaults to 30. Every OTHER_WEXO_SHELL (another build of the program,
// say of the main branch) is measured in the same turns, for a comparison
// on equal terms.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/asio.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace net = wexo::host::net;
namespace beast = wexo::host::beast;
namespace http = wexo::host::http;
using Clock = std::chrono::steady_clock;

// A started program whose standard output is read through `output`; ended
// (SIGTERM, then SIGKILL after five seconds) and reaped when destroyed.
class Child {
 public:
  static std::optional<Child> spawn(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& home) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The caller's environment with the temporary HOME and no display.
    std::vector<std::string> env_text = {"HOME=" + home.string()};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      const bool replaced = entry.starts_with("HOME=") || entry.starts_with("USERPROFILE=") ||
                            entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=");
      if (!replaced) env_text.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      return std::nullopt;
    }
    return Child(pid, fds[0]);
  }

  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)), output_(std::exchange(other.output_, -1)) {}
  Child& operator=(Child&&) = delete;
  ~Child() {
    if (output_ >= 0) close(output_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(10 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // The first line the program printed, without its newline; empty when it
  // closed its output first.
  std::string first_line() const {
    std::string line;
    char c = 0;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    return c == '\n' ? line : std::string();
  }

 private:
  Child(pid_t pid, int output) : pid_(pid), output_(output) {}
  pid_t pid_;
  int output_;
};

struct Address {
  unsigned short port = 0;
  std::string token;  // empty for the bare server
};

// "... http://127.0.0.1:PORT[/?token=TOKEN]".
std::optional<Address> address_in(const std::string& line) {
  constexpr std::string_view kHost = "http://127.0.0.1:";
  const auto at = line.find(kHost);
  if (at == std::string::npos) return std::nullopt;
  Address address;
  const int port = std::atoi(line.c_str() + at + kHost.size());
  if (port <= 0 || port > 65535) return std::nullopt;
  address.port = static_cast<unsigned short>(port);
  if (const auto token = line.find("token="); token != std::string::npos) address.token = line.substr(token + 6);
  return address;
}

// The answer to is_backend_ready, read whole; false unless it is 200 "true".
bool first_answer_is_true(const Address& address) {
  try {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), address.port));
    http::request<http::string_body> request(http::verb::post, "/__ipc/invoke", 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(address.port));
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization, "Bearer " + address.token);
    request.body() = R"({"cmd":"is_backend_ready","args":{}})";
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response.result() == http::status::ok && response.body() == "true";
  } catch (const std::exception&) {
    return false;
  }
}

// Milliseconds from spawning `program` to its first answer, or nullopt when
// it did not start or answered wrongly.
std::optional<double> start_to_first_answer(const std::string& program, const std::vector<std::string>& arguments) {
  const wexo::testing::TempDir home("wexo-startup-bench-");
  if (home.path().empty()) return std::nullopt;
  const Clock::time_point start = Clock::now();
  std::optional<Child> child = Child::spawn(program, arguments, home.path());
  if (!child) return std::nullopt;
  const std::optional<Address> address = address_in(child->first_line());
  if (!address || !first_answer_is_true(*address)) return std::nullopt;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Subject {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::vector<double> ms{};
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: startup_bench [RUNS] [OTHER_WEXO_SHELL...]\n");
    return 2;
  }
  std::vector<Subject> subjects = {
      {"bare Beast server", BARE_BEAST_SERVER_PATH, {}},
      {"wexo-shell --headless", WEXO_SHELL_PATH, {"--headless"}},
  };
  for (int i = 2; i < argc; ++i) subjects.push_back({std::string(argv[i]) + " --headless", argv[i], {"--headless"}});

  // One start of each first, so that every measured start finds its files
  // in the page cache.
  for (Subject& subject : subjects) (void)start_to_first_answer(subject.program, subject.arguments);
  for (int run = 0; run < runs; ++run) {
    for (Subject& subject : subjects) {
      const std::optional<double> ms = start_to_first_answer(subject.program, subject.arguments);
      if (!ms) {
        std::fprintf(stderr, "%s did not give its first answer\n", subject.name.c_str());
        return 1;
      }
      subject.ms.push_back(*ms);
    }
  }

  const double reference = median(subjects.front().ms);
  std::printf("start to first answer, %d runs each, in turns\n", runs);
  for (const Subject& subject : subjects) {
    const auto [least, most] = std::minmax_element(subject.ms.begin(), subject.ms.end());
    std::printf("  %-40s median %7.2f ms  min %7.2f  max %7.2f  ratio to the bare server %.2f\n",
                subject.name.c_str(), median(subject.ms), *least, *most, median(subject.ms) / reference);
  }
  return 0;
}
