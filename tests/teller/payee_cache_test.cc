// The payee cache: its keys, the file it loads once and saves whole, and
// saves that overlap without tearing or losing the file.
#include "teller/categorize/payee_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "common/json.h"
#include "config/data_dir.h"
#include "teller/store_fixture.h"

namespace wexo::teller::categorize {
namespace {

namespace fs = std::filesystem;

// Checks that payee keys come out in one normal form and that the cache keeps its map in memory in
// step with its JSON file. The tests write the file directly, call load_cache or save_cache, then
// read the raw bytes back to compare them with the map. A loaded map is answered from memory, so a
// test about file content has to write the file before the cache is first loaded. The last two
// tests save from several threads and join them before comparing the file with memory.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Files of the data directory whose name mentions the cache file, beside it.
std::vector<std::string> leftovers() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(config::data_dir())) {
    const std::string name = entry.path().filename().string();
    // The partial match finds temporary files whatever is added around the name, and the exact
    // comparison leaves out the real file. After a save that cleans up, the list is empty.
    if (name.find("payee_categories") != std::string::npos && name != "payee_categories.json") names.push_back(name);
  }
  return names;
}

TEST(PayeeCacheKey, Cases) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    const char* description;
    const char* counterparty;
    const char* account_type;
    double amount;
    const char* key;
  };
  // The sign is read by account type: -20 on a credit card gives in, while -4.5 on a depository
  // account gives out. Zero, NaN and infinity get no suffix. An empty counterparty falls back to
  // the description: in A & W #4521 ROOT BEER the symbols and digits become blanks, the one-letter
  // words go, and root beer is left. A counterparty of blanks is not empty, so SOMETHING is
  // ignored and the key is just |out.
  const Case cases[] = {
      {"money out of a depository account", "", "Starbucks", "depository", -4.5, "starbucks|out"},
      {"money into a depository account", "", "Starbucks", "depository", 4.5, "starbucks|in"},
      {"credit card payment is money in", "", "Starbucks", "Credit Card", -20, "starbucks|in"},
      {"credit card charge is money out", "", "Starbucks", "Credit Card", 20, "starbucks|out"},
      {"empty account type", "", "Starbucks", "", -1, "starbucks|out"},
      {"processor counterparty names the description", "PAYPAL *ACME STORE 4402", "PayPal", "", -3,
       "paypal acme store|out"},
      {"processor with blanks around it", "VENMO PAYMENT JOHN", " Venmo ", "", -3, "venmo payment john|out"},
      {"cash app with its blank", "CASH APP*JANE", "Cash App", "", 5, "cash app jane|in"},
      {"other characters of a counterparty stay", "", " Café Luna #2 ", "", -1, "café luna #2|out"},
      {"blank counterparty is not empty", "SOMETHING", "   ", "", -1, "|out"},
      {"blank counterparty with zero amount", "SOMETHING", "   ", "", 0, ""},
      {"one-byte words are dropped", "A & W #4521 ROOT BEER", "", "", -6, "root beer|out"},
      {"apostrophe stays", "O'REILLY AUTO PARTS 00123", "", "", -6, "o'reilly auto parts|out"},
      {"first five words", "AMAZON MKTPL WWW AMZN COM BILL WA", "", "", -6, "amazon mktpl www amzn com|out"},
      {"no letters", "  #1234-5678 ", "", "", -6, "#1234-5678|out"},
      {"non-ASCII letter becomes a blank", "CAFÉ LUNA", "", "", -6, "caf luna|out"},
      {"zero amount", "", "Starbucks", "", 0, "starbucks"},
      {"negative zero", "", "Starbucks", "", -0.0, "starbucks"},
      {"not a number", "", "Starbucks", "", kNan, "starbucks"},
      {"infinite", "", "Starbucks", "", -kInf, "starbucks"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache_key(c.description, c.counterparty, c.account_type, c.amount), c.key) << c.name;
  }
}

TEST(PayeeCache, LoadsTheFileOnceAndSavesItWhole) {
  write_text(payee_cache_path(), R"({"starbucks|out": "Food & Dining", "acme|in": "Income"})");
  const PayeeCache loaded = load_cache();
  EXPECT_EQ(loaded, (PayeeCache{{"starbucks|out", "Food & Dining"}, {"acme|in", "Income"}}));

  // Memory is the authority after the first load.
  write_text(payee_cache_path(), R"({"other": "Tax"})");
  // The file now holds only the key other, so an equal map shows that this call did not read it
  // again.
  EXPECT_EQ(load_cache(), loaded);

  PayeeCache changed = loaded;
  changed["walmart|out"] = "Shopping";
  save_cache(changed);
  EXPECT_EQ(load_cache(), changed);
  const std::string text = read_text(payee_cache_path());
  EXPECT_EQ(json::parse(text), json(changed));
  // Equal JSON would allow any layout; comparing the text also fixes the two-space indent and the
  // absence of a trailing newline.
  EXPECT_EQ(text, json(changed).dump(2));
  EXPECT_TRUE(leftovers().empty());
}

// Follows bad content through a load and a save. The load gives an empty map instead of an error,
// and the save writes only the walmart entry, so nothing of the old content is merged back in.
void expect_malformed_file_loads_empty(const std::string& content) {
  write_text(payee_cache_path(), content);
  EXPECT_TRUE(load_cache().empty()) << content;
  save_cache({{"walmart|out", "Shopping"}});
  EXPECT_EQ(json::parse(read_text(payee_cache_path())), (json{{"walmart|out", "Shopping"}})) << content;
}

TEST(PayeeCache, AnArrayLoadsEmptyAndTheNextSaveReplacesIt) { expect_malformed_file_loads_empty(R"(["a", "b"])"); }

// One value of the wrong type discards the whole map: a|in is well formed, yet it is not kept.
TEST(PayeeCache, ANumberValueLoadsEmpty) { expect_malformed_file_loads_empty(R"({"a|in": "Tax", "b|in": 3})"); }

TEST(PayeeCache, TruncatedJsonLoadsEmpty) { expect_malformed_file_loads_empty(R"({"a|in": "Ta)"); }

TEST(PayeeCache, MissingFileLoadsEmpty) {
  fs::remove(payee_cache_path());
  EXPECT_TRUE(load_cache().empty());
}

TEST(PayeeCache, AFileThatCannotBeReplacedIsLoggedAndMemoryStillChanges) {
  testing::LogCapture log;
  // The inner folder gives the directory content, so a finished file cannot simply be renamed over
  // it.
  fs::create_directories(payee_cache_path() / "in-the-way");  // a folder where the file should be
  const PayeeCache map{{"acme|out", "Shopping"}};
  save_cache(map);
  EXPECT_EQ(load_cache(), map);
  const auto warnings = log.messages("[Categorizer] Failed to write temp payee cache: ");
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(fs::is_directory(payee_cache_path()));
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

// Two runs that save at the same moment: every state of the file that a
// reader can see is one save's whole text, and the file is never missing.
TEST(PayeeCache, OverlappingSavesNeverTearOrLoseTheFile) {
  // Of different sizes, so that a write cut short by another is seen.
  auto big_map = [](char tag, int entries) {
    PayeeCache map;
    // The tag keeps the two key sets apart, so a mixture of both saves equals neither map.
    for (int i = 0; i < entries; ++i) map[std::string(1, tag) + " payee number " + std::to_string(i) + "|out"] = "Shopping";
    return map;
  };
  // Both far beyond one write's buffer, so that a file written in place
  // is seen part-way.
  const PayeeCache first = big_map('a', 2000);
  const PayeeCache second = big_map('b', 5000);
  const json first_text = json(first);
  const json second_text = json(second);
  // The file has to exist before the reader starts, or its first looks would count as missing
  // though no save lost anything.
  save_cache(first);

  std::atomic<bool> done = false;
  std::atomic<int> torn = 0;
  std::atomic<int> missing = 0;
  std::thread reader([&] {
    while (!done) {
      if (!fs::exists(payee_cache_path())) {
        ++missing;
        continue;
      }
      // Parsing without exceptions matters here: one that escaped the thread's function would end
      // the whole test program.
      const json seen = json::parse(read_text(payee_cache_path()), nullptr, false);
      if (seen != first_text && seen != second_text) ++torn;
    }
  });
  std::vector<std::thread> writers;
  // Six writers with 25 saves each make 150 saves. Each lambda copies the pointer, since the loop
  // variable moves on while the threads run.
  for (const PayeeCache* map : {&first, &second, &first, &second, &first, &second}) {
    writers.emplace_back([map] {
      for (int i = 0; i < 25; ++i) save_cache(*map);
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(missing.load(), 0);
  const json last = json::parse(read_text(payee_cache_path()));
  EXPECT_EQ(last, json(load_cache())) << "the file matches memory after the last save";
  EXPECT_TRUE(leftovers().empty());
}

// Two saves started together: whichever wins in memory also wins in the
// file, round after round.
TEST(PayeeCache, OverlappingSavesLeaveTheFileAsMemoryHasIt) {
  const PayeeCache maps[2] = {{{"a|out", "Shopping"}}, {{"b|out", "Travel"}, {"c|in", "Income"}}};
  int mismatches = 0;
  for (int round = 0; round < 300; ++round) {
    std::atomic<int> ready = 0;
    std::vector<std::thread> savers;
    for (const PayeeCache& map : maps) {
      savers.emplace_back([&ready, &map] {
        ++ready;
        // Each thread announces itself and spins until both have, so one save does not finish
        // while the other thread is still being created.
        while (ready < 2) {
        }
        save_cache(map);
      });
    }
    // Joining first compares file and memory at rest, and keeps ready alive for as long as the
    // threads refer to it.
    for (auto& s : savers) s.join();
    if (json::parse(read_text(payee_cache_path()), nullptr, false) != json(load_cache())) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace wexo::teller::categorize
