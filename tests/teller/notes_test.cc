// Notes: one per transaction, the first writer kept, and the reader that
// turns every failure into nothing.
#include "teller/cache/notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Runs the two note writers and the two readers against the store the fixture provides. A test
// writes through set_note or set_transaction_note and reads back through get_note or
// get_all_notes, while raw SQL shows the columns the readers leave out and sets up what the
// writers would not: a blob note, a renamed table, an aborting trigger. The tests share ids such
// as x1, so they rely on starting with an empty table.
class NotesTest : public testing::StoreTest {};

using NoteWriter = Status (*)(std::string_view, std::string_view);

TEST_F(NotesTest, LaterWritesKeepTheFirstWriter) {
  struct Case {
    const char* name;
    NoteWriter first;
    NoteWriter second;
    const char* updated_by;
  };
  const Case cases[] = {
      {"user then user", set_note, set_note, "local_user"},
      {"import then user", set_transaction_note, set_note, "import"},
      {"user then import", set_note, set_transaction_note, "local_user"},
      {"import then import", set_transaction_note, set_transaction_note, "import"},
  };
  for (const Case& c : cases) {
    // The cases share one store, so the row is cleared first; otherwise "import then user" would
    // find x1 already credited to local_user.
    store_exec("DELETE FROM transaction_notes");
    ASSERT_TRUE(c.first("x1", "first text").ok()) << c.name;
    EXPECT_EQ(store_text("SELECT updated_by FROM transaction_notes"), c.updated_by) << c.name;
    // Backdated because two writes can fall within the same second; with 2000-01-01 in place, any
    // refresh of updated_at by the second write shows.
    store_exec("UPDATE transaction_notes SET updated_at = '2000-01-01 00:00:00'");
    ASSERT_TRUE(c.second("x1", "second text").ok()) << c.name;
    EXPECT_EQ(get_note("x1"), std::optional<std::string>("second text")) << c.name;
    EXPECT_EQ(store_text("SELECT updated_by FROM transaction_notes"), c.updated_by) << c.name;
    EXPECT_NE(store_text("SELECT updated_at FROM transaction_notes"), "2000-01-01 00:00:00") << c.name;
    EXPECT_EQ(store_count("transaction_notes"), 1) << c.name;
  }
}

TEST_F(NotesTest, AnEmptyNoteIsStillANote) {
  ASSERT_TRUE(set_note("x1", "").ok());
  EXPECT_EQ(get_note("x1"), std::optional<std::string>(""));
  EXPECT_EQ(get_note("x2"), std::nullopt);
  auto all = get_all_notes();
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, (std::unordered_map<std::string, std::string>{{"x1", ""}}));
}

TEST_F(NotesTest, ReadersSkipOrHideWhatTheyCannotRead) {
  ASSERT_TRUE(set_note("x1", "lunch").ok());
  ASSERT_TRUE(set_transaction_note("x2", "imported").ok());
  // A blob is not text, so get_note answers nullopt and get_all_notes leaves the row out, logging
  // it once and still returning the other two.
  store_exec("INSERT INTO transaction_notes (tx_id, note) VALUES ('blob', X'00ff')");
  EXPECT_EQ(get_note("blob"), std::nullopt);
  auto all = get_all_notes();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, (std::unordered_map<std::string, std::string>{{"x1", "lunch"}, {"x2", "imported"}}));
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u) << "get_note logs nothing";

  store_exec("ALTER TABLE transaction_notes RENAME TO notes_aside");
  const auto hidden = get_note("x1");
  const auto every = get_all_notes();
  store_exec("ALTER TABLE notes_aside RENAME TO transaction_notes");
  EXPECT_EQ(hidden, std::nullopt);
  EXPECT_EQ(every.ok() ? "" : every.error(), "no such table: transaction_notes");
}

TEST_F(NotesTest, RefusedWriteKeepsTheOldNote) {
  ASSERT_TRUE(set_note("x1", "old").ok());
  // x1 already exists, so both writers reach an update and meet this trigger; ABORT undoes the
  // statement, which is why "old" is still there.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON transaction_notes BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status user = set_note("x1", "new");
  const Status import = set_transaction_note("x1", "new");
  store_exec("DROP TRIGGER refuse");
  EXPECT_EQ(user.ok() ? "" : user.error(), "Failed to set note: boom");
  EXPECT_EQ(import.ok() ? "" : import.error(), "Failed to set note: boom");
  EXPECT_EQ(get_note("x1"), std::optional<std::string>("old"));
}

}  // namespace
}  // namespace wexo::teller::cache
