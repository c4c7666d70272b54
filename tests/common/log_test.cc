// The log sink: the line format, the file in its folder, rotation by size,
// and events from many threads at once.
#include "common/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "vault/scratch.h"

namespace wexo::log {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;
using testing::read_bytes;

// Splits at line feeds, and a final line feed adds no empty last line, so the number of lines
// equals the number of events written.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_bytes(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Installs the file sink for one test and puts the previous sink back.
class FileSinkTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so a test's sink does not outlive its folder. It
  // relies on install having filled previous_.
  void TearDown() override { set_sink(std::move(previous_)); }
  // Takes the old sink out before the file sink goes in, since set_sink hands back what it
  // replaces. Call it once per test: a second call would overwrite previous_ with the test's own
  // sink.
  Status install(const fs::path& folder, RotationLimits limits) {
    previous_ = set_sink({});
    return log_to_stderr_and_file(folder, limits);
  }
  Sink previous_;
};

TEST(LogLine, CarriesTheUtcTimeTheLevelAndTheMessageOnOneLine) {
  struct Case {
    Level level;
    std::string message;
    std::string shown;
  };
  // The error case shows that each line break character becomes one space: "\n" gives one, "\r\n"
  // gives two.
  const Case cases[] = {
      {Level::Debug, "[A] x", "DEBUG [A] x"},
      {Level::Info, "[A] x", "INFO [A] x"},
      {Level::Warning, "[A] x", "WARN [A] x"},
      {Level::Error, "[A] two\nlines\r\nhere", "ERROR [A] two lines  here"},
  };
  // The dot matches no line break, so a message that still spans two lines fails the whole match
  // instead of slipping through the group.
  const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$)");
  for (const Case& c : cases) {
    const std::string line = format_line(c.level, c.message);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, stamp)) << line;
    EXPECT_EQ(match[1], c.shown) << c.shown;
  }
}

TEST_F(FileSinkTest, WritesEachEventToAPrivateFileInTheLogFolder) {
  const fs::path folder = testing::scratch_dir() / "logs";
  ASSERT_TRUE(install(folder, {}).ok());
  info("[Test] first");
  error("[Test] second");
  const auto lines = lines_of(folder / "wexo.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" INFO [Test] first")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" ERROR [Test] second")) << lines[1];
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(folder / "wexo.log"), 0600);
}

TEST_F(FileSinkTest, RotatesBySizeAndKeepsTheNewestFiles) {
  const fs::path folder = testing::scratch_dir() / "logs";
  // A line with a two-digit number takes 53 bytes with its line feed, so a 200-byte file holds
  // three. The 40 events therefore force many rotations, and the older ones must drop out.
  const RotationLimits limits{.max_bytes = 200, .kept = 2};
  ASSERT_TRUE(install(folder, limits).ok());
  for (int i = 0; i < 40; ++i) info("[Test] event number " + std::to_string(i));  // about 50 bytes a line

  // kept counts the rotated files beside the current one, so 2 allows wexo.log.1 and wexo.log.2
  // but no third.
  EXPECT_FALSE(fs::exists(folder / "wexo.log.3"));
  std::vector<std::string> kept;  // oldest first
  for (const char* name : {"wexo.log.2", "wexo.log.1", "wexo.log"}) {
    ASSERT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_LE(fs::file_size(folder / name), limits.max_bytes) << name;
    for (const auto& line : lines_of(folder / name)) kept.push_back(line);
  }
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(kept.back().ends_with("event number 39")) << kept.back();
  // What is left must be the unbroken tail of 0 to 39. With nine lines kept, first is 31 and
  // kept[0] must be event 31; an event lost or doubled at a rotation breaks the sequence.
  const std::size_t first = 40 - kept.size();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_TRUE(kept[i].ends_with("event number " + std::to_string(first + i))) << kept[i];
  }
}

TEST_F(FileSinkTest, AFileThatAnotherRunRotatedIsFollowedNotRotatedAgain) {
  const fs::path folder = testing::scratch_dir() / "logs";
  ASSERT_TRUE(install(folder, {.max_bytes = 200, .kept = 3}).ok());
  info("[Test] before");
  // Another run on the same data directory rotates and starts a new file.
  fs::rename(folder / "wexo.log", folder / "wexo.log.1");
  testing::write_bytes(folder / "wexo.log", "other run\n");
  // Five events are enough to make a rotation due: a sink still writing to the renamed file has 44
  // bytes from "before" plus three times 45, which is 179, and the next event would pass 200.
  for (int i = 0; i < 5; ++i) info("[Test] after " + std::to_string(i));

  EXPECT_FALSE(fs::exists(folder / "wexo.log.2")) << "the other run's new file was rotated away";
  // Just the first and last lines are checked, which leaves open which of the two files took the
  // earlier events.
  const auto current = lines_of(folder / "wexo.log");
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.front(), "other run");
  EXPECT_TRUE(current.back().ends_with("[Test] after 4")) << current.back();
}

TEST_F(FileSinkTest, EventsFromManyThreadsStayWholeLines) {
  const fs::path folder = testing::scratch_dir() / "logs";
  ASSERT_TRUE(install(folder, {}).ok());
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) warn("[Test] thread " + std::to_string(t) + " event " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = lines_of(folder / "wexo.log");
  // Counting in wexo.log alone requires the default limits to fit all 1600 lines, roughly 90 KB,
  // without a rotation.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
  const std::regex whole(R"(^\S+ WARN \[Test\] thread \d event \d+$)");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(FileSinkTest, AFolderThatCannotBeMadeIsReportedAndStandardErrorStillServes) {
  const fs::path file = testing::scratch_dir() / "a-file";
  testing::write_bytes(file, "x");
  const Status installed = install(file / "logs", {});
  EXPECT_EQ(installed.error(), "cannot open the log file " + (file / "logs" / "wexo.log").string() +
                                   ": Not a directory");
  // set_sink returns the sink in place, so a non-empty result proves that the failed install still
  // left one.
  EXPECT_TRUE(static_cast<bool>(set_sink({}))) << "no sink left for standard error";
}

}  // namespace
}  // namespace wexo::log
