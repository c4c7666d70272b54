// Starts of the real program on data directories in various states: the
// modes of the files it makes, the log it keeps, what killed runs leave
// behind, and how it says what is wrong at start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "support/shell_process.h"
#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;

// A HOME of the test's own, with a temporary folder inside it for the
// staging folders, and the program's standard error kept in a file.
struct Home {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order of their declaration.
  fs::path home = testing::scratch_dir();
  // Only a path. The constructor does not create this folder, so a test begins without a data
  // directory unless it makes one itself.
  fs::path data = home / ".wexo";
  fs::path temp = home / "tmp";
  fs::path err = home / "stderr.txt";

  // The temporary folder has to exist before a start, which gets it as TMPDIR, and before
  // staging_folders() lists it, since listing a missing folder throws.
  Home() { fs::create_directories(temp); }
  // Takes HOME separately so that a test can hand the program an unusable one while the temporary
  // folder and the error file stay usable.
  testing::RunningShell start(const fs::path& as_home) const {
    return testing::start_shell({"--headless"}, {"HOME=" + as_home.string(), "TMPDIR=" + temp.string()}, err);
  }
  testing::RunningShell start() const { return start(home); }
  std::string stderr_text() const { return read_bytes(err); }
  std::string log_text() const { return read_bytes(data / "logs" / "wexo.log"); }
  std::size_t staging_folders() const {
    std::size_t n = 0;
    // Adds the comparison's result, 1 for a matching name and 0 for another.
    for (const auto& entry : fs::directory_iterator(temp)) n += entry.path().filename().string().starts_with("wexo-staging-");
    return n;
  }
};

// SIGKILL cannot be caught, so the program gets no chance to clean up, which is what the callers
// need. Waiting for the process makes sure it is gone before the next start, and clearing the
// output pointer marks the stream as closed.
void kill_shell(testing::RunningShell& shell) {
  kill(shell.pid, SIGKILL);
  int status = 0;
  waitpid(shell.pid, &status, 0);
  if (shell.output) fclose(shell.output);
  shell.output = nullptr;
}

// Looks up to 200 times, 25 ms apart, so it gives up after about five seconds. The final look
// decides, so a file that appears during the last pause still counts.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return fs::exists(path);
}

TEST(StartupProcess, EveryFileOfANewDataDirectoryIsTheOwnersAlone) {
  const Home h;
  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  // The commands are here for the files they leave behind: the check below needs a data directory
  // with something in it.
  EXPECT_EQ(testing::invoke_shell(shell, "vault_set", {{"field_path", "a"}, {"value", "b"}})["status"], 200);
  EXPECT_EQ(testing::invoke_shell(shell, "save_user_file", {{"file_type", "user"}, {"content", "me"}})["status"], 200);
  EXPECT_EQ(testing::invoke_shell(shell, "teller_get_anomalies")["status"], 200);
  // This log is not written in answer to a command above, so the test waits for it before stopping
  // the program.
  EXPECT_TRUE(wait_for_file(h.data / "relay_debug.log"));
  EXPECT_EQ(testing::stop_shell(shell), 0);

  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(h.data)) {
    const int mode = testing::mode_of(entry.path());
    // 077 picks out the rights of group and others. 0600 leaves 0 and passes, 0644 leaves 044 and
    // fails. Folders go through the same check, so they need a mode such as 0700.
    EXPECT_EQ(mode & 077, 0) << entry.path() << " has mode " << std::oct << mode;
    files += entry.is_regular_file();
  }
  for (const char* name : {"vault.enc", "teller_cache.db", "relay_debug.log", "USER.md", "logs/wexo.log"}) {
    EXPECT_TRUE(fs::exists(h.data / name)) << name;
  }
  EXPECT_GE(files, 5u);
}

TEST(StartupProcess, LogsGoToStandardErrorAndTheLogFolder) {
  const Home h;
  fs::create_directories(h.data);
  // Valid JSON of the wrong kind, so the warning is about the type and not about a parse error.
  testing::write_bytes(h.data / "settings.json", "[]");
  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::stop_shell(shell), 0);

  const std::string line = "[Settings] " + (h.data / "settings.json").string() + " is not a JSON object, using the defaults";
  EXPECT_NE(h.stderr_text().find(" WARN " + line + "\n"), std::string::npos) << h.stderr_text();
  EXPECT_NE(h.log_text().find(" WARN " + line + "\n"), std::string::npos) << h.log_text();
  EXPECT_EQ(testing::mode_of(h.data / "logs" / "wexo.log"), 0600);
}

TEST(StartupProcess, KilledRunsLeaveNoTemporaryFilesOrStagingFoldersForTheNextStart) {
  const Home h;
  // Three rounds show that leftovers do not pile up. Each kill leaves one folder, and the next
  // start must remove it before the count is taken again; without that the counts would be 1, 2,
  // 3.
  for (int i = 0; i < 3; ++i) {
    testing::RunningShell shell = h.start();
    ASSERT_NE(shell.port, 0);
    kill_shell(shell);
    // Each start removed the folder of the run killed before it.
    ASSERT_EQ(h.staging_folders(), 1u) << "after kill " << i;
  }
  // A crash in the middle of a crash-safe write leaves its temporary file.
  testing::write_bytes(h.data / ".vault.enc.tmp-Ab12Cd", "half a vault");

  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  EXPECT_FALSE(fs::exists(h.data / ".vault.enc.tmp-Ab12Cd"));
  EXPECT_EQ(h.staging_folders(), 1u) << "only the live run's own";
  EXPECT_EQ(testing::stop_shell(shell), 0);
  // An orderly stop removes the run's own folder, unlike a kill.
  EXPECT_EQ(h.staging_folders(), 0u);
  EXPECT_NE(h.log_text().find("[Startup] removed temporary files left by an earlier run: .vault.enc.tmp-Ab12Cd"),
            std::string::npos)
      << h.log_text();
}

TEST(StartupProcess, ASecondRunLeavesTheFirstRunsFilesAlone) {
  const Home h;
  testing::RunningShell first = h.start();
  ASSERT_NE(first.port, 0);
  // Written while the first run is alive. The same name is removed at start in the test above, so
  // what must protect it here is the other run, not its name or content.
  testing::write_bytes(h.data / ".vault.enc.tmp-Ab12Cd", "the first run is writing this");

  testing::RunningShell second = h.start();
  ASSERT_NE(second.port, 0);
  EXPECT_TRUE(fs::exists(h.data / ".vault.enc.tmp-Ab12Cd"));
  EXPECT_EQ(h.staging_folders(), 2u);
  EXPECT_EQ(testing::stop_shell(second), 0);
  EXPECT_EQ(testing::stop_shell(first), 0);
}

TEST(StartupProcess, ADataDirectoryThatCannotBeCreatedIsReportedWithTheFolderAndTheSystemsError) {
  const Home h;
  // A regular file used as a parent folder makes creation fail with "Not a directory" whatever the
  // user's rights, even for root.
  const fs::path file = h.home / "a-file";
  testing::write_bytes(file, "x");
  testing::RunningShell shell = h.start(file / "home");
  // The failure is reported but does not end the program: it still gets a port and stops with 0.
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::stop_shell(shell), 0);
  EXPECT_NE(h.stderr_text().find(" ERROR [Startup] cannot create the data directory " +
                                 (file / "home" / ".wexo").string() + ": cannot create " + (file / "home").string() +
                                 ": Not a directory"),
            std::string::npos)
      << h.stderr_text();
}

TEST(StartupProcess, AWrongTypeInTheSettingsNamesTheFileAndTheKey) {
  const Home h;
  fs::create_directories(h.data);
  // The key is one flat name containing a dot, not an object nested in another.
  testing::write_bytes(h.data / "settings.json", R"({"vault.key_word": 7})");
  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  EXPECT_EQ(testing::stop_shell(shell), 0);
  EXPECT_NE(h.stderr_text().find(" WARN [Settings] " + (h.data / "settings.json").string() +
                                 ": \"vault.key_word\" must be a string, not an integer"),
            std::string::npos)
      << h.stderr_text();
}

// The store is created beside serving: a store command sent the moment the
// address is printed waits for it instead of meeting a database without
// its tables.
TEST(StartupProcess, StoreCommandsSentAtOnceWaitForTheNewStore) {
  const Home h;
  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  struct Case {
    const char* command;
    json args;
    const char* key;  // the answer's list, empty in a new store
  };
  const Case cases[] = {
      {"transaction_query_advanced", {{"filter_json", json::object()}}, "transactions"},
      {"teller_get_anomalies", json::object(), "insights"},
  };
  // Nothing that takes time may be put between the start and this loop, or the store could be
  // ready before the first command and the wait would go untested.
  for (const Case& c : cases) {
    const json answer = testing::invoke_shell(shell, c.command, c.args);
    ASSERT_EQ(answer["status"], 200) << c.command << " " << answer;
    const json& list = answer["body"][c.key];
    EXPECT_TRUE(list.is_array() && list.empty()) << c.command << " " << answer;
  }
  EXPECT_EQ(testing::stop_shell(shell), 0);
  // The answers alone could look right, so the log is searched too for an error met while the
  // store was being made.
  EXPECT_EQ(h.stderr_text().find(" ERROR "), std::string::npos) << h.stderr_text();
}

TEST(StartupProcess, AStoreThatCannotBeOpenedIsReportedAtStartAndFailsEveryStoreCommand) {
  const Home h;
  // A folder cannot be opened as a database file even by root, whereas a file with its permissions
  // removed could be.
  fs::create_directories(h.data / "teller_cache.db");  // a folder where the database should be
  testing::RunningShell shell = h.start();
  ASSERT_NE(shell.port, 0);
  const char* kOpenError = "Failed to open teller cache DB: ";
  struct Case {
    const char* command;
    json args;
  };
  // Every command must fail with the reason. An empty list would look the same as the answer of a
  // new store.
  const Case cases[] = {
      {"teller_get_anomalies", json::object()},
      {"cashflow_sankey_get", {{"period_key", "2024-05"}, {"options_json", json::object()}}},
      {"transaction_query_advanced", {{"filter_json", json::object()}}},
      {"teller_invalidate_auto_categories", json::object()},
  };
  for (const Case& c : cases) {
    const json answer = testing::invoke_shell(shell, c.command, c.args);
    EXPECT_EQ(answer["status"], 400) << c.command << " " << answer;
    // The type is checked first because reading a non-string body as a string throws. Only the
    // fixed part of the text is searched for, leaving the cause after it open.
    EXPECT_TRUE(answer["body"].is_string() && answer["body"].get<std::string>().find(kOpenError) != std::string::npos)
        << c.command << " " << answer;
  }
  EXPECT_EQ(testing::stop_shell(shell), 0);
  EXPECT_NE(h.stderr_text().find(std::string(" ERROR [TellerCache] ") + kOpenError), std::string::npos)
      << h.stderr_text();
  EXPECT_NE(h.log_text().find(std::string("[TellerCache] ") + kOpenError), std::string::npos) << h.log_text();
}

}  // namespace
}  // namespace wexo
