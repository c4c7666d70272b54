// The device identity, the relay log with its cut and its one writer, the
// diagnostics' line count and the rate table.
#include "cloud/mobile_relay/relay_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "cloud/mobile_relay/device.h"
#include "cloud/mobile_relay/rate_limit.h"
#include "support/temp_dir.h"

namespace wexo::cloud::mobile_relay {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode hands back the bytes as they lie on disk, so the comparisons below also cover line
// ends. A file that cannot be opened gives an empty string, which then fails the caller's
// comparison.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The stream closes on return, so code that opens the path next
// reads the full text.
void write_all(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// An id is kept only when device_id is a string, and then the file stays byte for byte as it was,
// further members included. The other contents are overwritten with a new id, and the second call
// proves that the new id was saved and not just returned.
TEST(DeviceId, KeepsAUsableFileAndReplacesOthers) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "device_id.json";
  struct Case {
    const char* name;
    std::string content;
    bool kept;
  } cases[] = {
      {"with a further member", R"({"device_id": "abc-1", "other": 2})", true},
      {"only an id member", R"({"id": "abc-1"})", false},
      {"broken JSON", R"({"device_id": )", false},
      {"an id that is a number", R"({"device_id": 5})", false},
  };
  for (const Case& c : cases) {
    write_all(file, c.content);
    const std::string id = get_device_id(file);
    if (c.kept) {
      EXPECT_EQ(id, "abc-1") << c.name;
      EXPECT_EQ(read_all(file), c.content) << c.name;
    } else {
      EXPECT_EQ(id.size(), 36u) << c.name;
      // A UUID is written in groups of 8-4-4-4-12 digits, so index 14 (8 + 1 + 4 + 1) is the first
      // digit of the third group, which holds the version.
      EXPECT_EQ(id[14], '4') << c.name << ": a version-4 UUID";
      EXPECT_EQ(read_all(file), "{\n  \"device_id\": \"" + id + "\"\n}") << c.name;
      EXPECT_EQ(get_device_id(file), id) << c.name << ": stable once written";
    }
  }
  fs::remove(file);
  const std::string fresh = get_device_id(file);
  EXPECT_EQ(get_device_id(file), fresh);
}

TEST(DeviceName, ComputerNameThenHostNameThenTheDefault) {
  const char* computer = std::getenv("COMPUTERNAME");
  const char* host = std::getenv("HOSTNAME");
  // The values are copied before the first change because setenv and unsetenv may invalidate what
  // getenv returned. Afterwards the two pointers serve only to tell whether a variable was set.
  const std::string saved_computer = computer ? computer : "";
  const std::string saved_host = host ? host : "";
  unsetenv("COMPUTERNAME");
  setenv("HOSTNAME", "studio", 1);
  EXPECT_EQ(get_device_name(), "studio");
  setenv("COMPUTERNAME", "", 1);
  // A variable that is set but empty still wins over HOSTNAME; only an absent or undecodable one
  // falls through.
  EXPECT_EQ(get_device_name(), "") << "set but empty";
  setenv("COMPUTERNAME", "\xff\xfe", 1);
  EXPECT_EQ(get_device_name(), "studio") << "not valid text";
  unsetenv("COMPUTERNAME");
  unsetenv("HOSTNAME");
  EXPECT_EQ(get_device_name(), "Wexo Desktop");
  if (computer) setenv("COMPUTERNAME", saved_computer.c_str(), 1);
  if (host) setenv("HOSTNAME", saved_host.c_str(), 1);
}

TEST(RelayLog, ALargeLogIsCutToItsNewerHalfBeforeTheNextLine) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "relay_debug.log";
  std::string old;
  for (int i = 0; old.size() < 600000; ++i) old += "[10:00:00] line " + std::to_string(i) + "\n";
  // The loop overshoots by part of a line, and this trims the text to exactly 600,000 bytes. The
  // last line may so lack its feed, and the new line is then expected right behind it.
  old.resize(600000);
  write_all(file, old);
  write_relay_log_line(file, "[10:00:01] new\n");
  const std::string after = read_all(file);
  // The search starts at byte 300,000 and the kept text begins after the feed it finds, so no
  // partial line stands at the top.
  const std::size_t feed = old.find('\n', old.size() / 2);
  EXPECT_EQ(after, old.substr(feed + 1) + "[10:00:01] new\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);

  const fs::path fresh = dir.path() / "fresh.log";
  write_relay_log_line(fresh, "[10:00:02] first\n");
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "created owner-only";

  // The limit itself is not over the limit: nothing is cut and only the two bytes of "y\n" are
  // added.
  const std::string exact(kRelayLogCutBytes, 'x');
  write_all(file, exact);
  write_relay_log_line(file, "y\n");
  EXPECT_EQ(read_all(file).size(), exact.size() + 2) << "a file of exactly the limit is left alone";
}

TEST(RelayLog, ACutWithoutALineFeedStartsAtACharacterBoundary) {
  // The literal is split after \xa9 because b is a hex digit and would be read as part of the
  // escape. The start moves from byte 5 to byte 6, past the continuation byte.
  const std::string_view kept = kept_after_cut("aaaa\xc3\xa9" "bbbbb");  // 11 bytes, middle 5: a continuation byte
  EXPECT_EQ(kept, "bbbbb");
  // The middle of these 8 bytes is 4, the d; the next feed is at 5, so the text from 6 on is kept.
  EXPECT_EQ(kept_after_cut("ab\ncd\nef"), "ef");
}

TEST(RelayLog, LinesAreWrittenByOneWriterInCallOrder) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "relay_debug.log";
  {
    host::Runtime runtime;
    for (int i = 0; i < 200; ++i) append_relay_log_line(runtime, "line " + std::to_string(i) + "\n", file);
    std::promise<void> done;
    // This marker is queued behind the 200 lines on the serial queue, so once it has run they have
    // been written and stopping the runtime cannot lose them.
    runtime.spawn_serial([&] { done.set_value(); });
    done.get_future().wait();
    runtime.stop();
    runtime.join();
  }
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(read_all(file), expected);
}

// The count stops at 30, a last line without a feed still counts, "\r\n" ends one line rather than
// two, and a lone empty line counts as none.
TEST(RelayLog, DiagnosticsCountTheLastThirtyLines) {
  const auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "[10:00:00] l\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
  } cases[] = {
      {"missing", "", 0},         {"ten", lines(10), 10},         {"a hundred", lines(100), 30},
      {"no final feed", "a\nb", 2}, {"carriage returns", "a\r\nb\r\n", 2}, {"one empty line", "\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(last_lines_count(c.text), c.count) << c.name;
}

TEST(RateTable, FixedWindowsPerClient) {
  RateTable table(RateLimits{.window = 60s, .max_requests = 30, .prune_above = 100, .prune_age = 120s});
  // Times are handed to the table, so the test spans three minutes without waiting. The 30
  // accepted requests fall on t0 to t0 + 29 s, in a window that began at t0.
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(table.accept("a", t0 + std::chrono::seconds(i))) << i;
  EXPECT_FALSE(table.accept("a", t0 + 59s)) << "the 31st within the window";
  EXPECT_FALSE(table.accept("a", t0 + 59s)) << "refusals change nothing";
  EXPECT_TRUE(table.accept("b", t0 + 59s)) << "another client";
  EXPECT_TRUE(table.accept("a", t0 + 60s)) << "a new window after 60 s";
  // All these windows are younger than 120 s, so nothing is pruned although there are more than
  // 100 clients: 200 here plus a and b make 202. At t0 + 180 s the windows of a and the c clients
  // are 120 s old and that of b is 121 s, so only the late one remains.
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(table.accept("c" + std::to_string(i), t0 + 60s));
  EXPECT_EQ(table.clients(), 202u);
  EXPECT_TRUE(table.accept("late", t0 + 180s));
  EXPECT_EQ(table.clients(), 1u) << "windows begun 120 s ago or more are pruned above 100 clients";
}

}  // namespace
}  // namespace wexo::cloud::mobile_relay
