// The vault across processes: what one process saves the next one reads,
// a writer killed at any moment leaves a vault that opens, and the running
// program keeps its vault, profile and refusals across a restart.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <random>
#include <sstream>

#include "common/json.h"
#include "support/shell_process.h"
#include "vault/helper_process.h"
#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::run_vault_helper;

TEST(VaultProcesses, AValueSetInOneProcessIsReadByTheNext) {
  const fs::path home = testing::scratch_dir();
  const auto set = run_vault_helper(home, {"set", "llm.anthropic_api_key", "sk-ant-process-1"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  const auto dumped = run_vault_helper(home, {"dump"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  EXPECT_EQ(json::parse(dumped.out), (json{{"llm.anthropic_api_key", "sk-ant-process-1"}}));
  EXPECT_EQ(testing::read_bytes(home / ".wexo" / "vault.enc").find("sk-ant"), std::string::npos);
}

// The last "saved N" that the writer printed, or `before` when none.
long last_saved(const std::string& output, long before) {
  std::istringstream lines(output);
  std::string word;
  long n = before;
  while (lines >> word) {
    if (word == "saved") lines >> n;
  }
  return n;
}

// Waits until the `nth` temporary file of a save appears in `dir` (first the
// backup's, then the vault's), or `timeout` passes.
void wait_for_temporary_file(int inotify, int nth, std::chrono::milliseconds timeout) {
  alignas(inotify_event) char buffer[4096];
  pollfd ready{inotify, POLLIN, 0};
  while (nth > 0 && ::poll(&ready, 1, static_cast<int>(timeout.count())) > 0) {
    const ssize_t n = ::read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::string_view(event->name).find(".tmp-") != std::string_view::npos) --nth;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// The number after `word` in the line, e.g. 7 for ("saved 7", "saved").
std::optional<long> number_after(const std::optional<std::string>& line, const std::string& word) {
  if (!line || !line->starts_with(word + " ")) return std::nullopt;
  return std::stol(line->substr(word.size() + 1));
}

// Each round starts a writer, which first opens the vault that the previous
// writer left behind and tells what it holds, then saves in a loop until it
// is killed: at a random moment of its saves, or, every other round, aimed at
// the moment its backup or vault file is being written.
TEST(VaultProcesses, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewVault) {
  const fs::path home = testing::scratch_dir();
  ASSERT_EQ(run_vault_helper(home, {"set-counter", "0"}).exit_code, 0);
  const fs::path dir = home / ".wexo";
  const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(inotify, 0);
  ASSERT_GE(::inotify_add_watch(inotify, dir.c_str(), IN_CREATE), 0);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  constexpr int kRounds = 50;
  long acknowledged = 0;  // the last save that a writer reported
  for (int round = 0; round <= kRounds; ++round) {
    testing::ChildProcess writer(WEXO_VAULT_HELPER_PATH, {"write-loop"}, {{"HOME", home.string()}});
    const auto loaded = number_after(writer.read_line(std::chrono::seconds(20)), "loaded");
    ASSERT_TRUE(loaded.has_value()) << "round " << round << ": " << writer.wait().err;
    // Either the last acknowledged save, or the one under way when the kill came.
    ASSERT_TRUE(*loaded == acknowledged || *loaded == acknowledged + 1)
        << "round " << round << ": " << *loaded << " after " << acknowledged;
    if (round == kRounds) {
      writer.kill(SIGKILL);
      EXPECT_EQ(writer.wait().err, "") << "the last vault did not open cleanly";
      break;
    }

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(number_after(writer.read_line(std::chrono::seconds(20)), "saved"), *loaded + 1) << "round " << round;
    if (round % 2 == 0) {
      const auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
      ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, one_save.count())(random)));
    } else {
      std::array<char, 4096> stale;
      while (::read(inotify, stale.data(), stale.size()) > 0) {
      }
      wait_for_temporary_file(inotify, std::uniform_int_distribution<int>(1, 2)(random), std::chrono::seconds(20));
      ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 1500)(random)));
    }
    writer.kill(SIGKILL);
    const testing::Finished killed = writer.wait();
    ASSERT_EQ(killed.err, "") << "round " << round << ": the vault did not open cleanly";
    acknowledged = last_saved(killed.out, *loaded + 1);
  }
  ::close(inotify);
  // Each kill in the middle of a write left its temporary file behind.
  int interrupted_writes = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    interrupted_writes += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  ::testing::Test::RecordProperty("interrupted_writes", interrupted_writes);
  std::printf("%d of %d kills interrupted a write\n", interrupted_writes, kRounds);
  EXPECT_GT(interrupted_writes, 0) << "no kill came during a write: the test proved nothing";
}

TEST(VaultProcesses, TheRunningProgramKeepsItsVaultAndProfileAcrossARestart) {
  const json key = {{"field_path", "teller.app_id"}};
  const json profile = {{"name", "A"}, {"role", "cfo"}};
  {
    testing::RunningShell shell = testing::start_shell({"--headless"});
    ASSERT_NE(shell.port, 0);
    EXPECT_EQ(testing::invoke_shell(shell, "vault_set", {{"field_path", "teller.app_id"}, {"value", "app_restart"}}),
              (json{{"status", 200}, {"body", {{"status", "saved"}}}}));
    EXPECT_EQ(testing::invoke_shell(shell, "save_user_profile", {{"profile", profile}})["body"],
              (json{{"status", "saved"}}));
    const fs::path target = testing::scratch_dir() / "export.csv";
    const json refused = testing::invoke_shell(shell, "export_file", {{"path", target.string()}, {"content", "a,b"}});
    EXPECT_EQ(refused["status"], 400);
    EXPECT_FALSE(fs::exists(target)) << "no dialog answered the path";
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
  testing::RunningShell again = testing::start_shell({"--headless"});
  ASSERT_NE(again.port, 0);
  EXPECT_EQ(testing::invoke_shell(again, "vault_get", key)["body"], (json{{"value", "app_restart"}}));
  EXPECT_EQ(testing::invoke_shell(again, "get_user_profile")["body"], profile);
  EXPECT_EQ(testing::stop_shell(again), 0);
}

}  // namespace
}  // namespace wexo
