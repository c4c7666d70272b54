// The store's statement layer: the parameter kinds as the engine stores
// them, binding from a given parameter, runs of one statement, the 32-bit
// and blob readers, the shared statement helpers with their failure texts,
// and the member tables of record_columns.h.
#include "teller/cache/statements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/record_columns.h"

namespace wexo::teller::cache {
namespace {

using testing::store_exec;
using testing::store_text;

// Every test works on a temporary table `probe (k, v)` of the store's
// connection, gone again after the test.
class StatementsTest : public testing::StoreTest {
 protected:
  // StoreTest::SetUp() runs first because it wipes the store and clears log_, so a test's log
  // checks see only what happens after that point.
  void SetUp() override {
    StoreTest::SetUp();
    // The leading DROP lets CREATE succeed even if an earlier table is still there. Column v has
    // no declared type on purpose: SQLite then applies no affinity and keeps each value in the
    // class it was bound with, while a TEXT or INTEGER column would convert some values and defeat
    // the storage class checks. As INTEGER PRIMARY KEY, k is numbered by the engine when an INSERT
    // leaves it out.
    store_exec("DROP TABLE IF EXISTS temp.probe; CREATE TEMP TABLE probe (k INTEGER PRIMARY KEY, v)");
  }
  void TearDown() override { store_exec("DROP TABLE IF EXISTS temp.probe"); }

  // The rows of `probe` as "typeof:quote(v)", in key order.
  static std::string probe_values() {
    // The inner SELECT puts the rows in key order before they are joined. GROUP_CONCAT over no
    // rows gives NULL, which COALESCE turns into an empty string. A stored NULL still shows, as
    // "null:NULL", because typeof() and quote() return text for it.
    return store_text("SELECT COALESCE(GROUP_CONCAT(typeof(v) || ':' || quote(v), ' '), '') FROM "
                      "(SELECT v FROM probe ORDER BY k)");
  }
};

// The length is given because the constructor without one would stop at the NUL and keep only "a".
// The four bytes are 61 00 62 FF, so a reader or binder that relies on NUL termination or on valid
// UTF-8 shows up.
const std::string kBytes("a\0b\xff", 4);

TEST_F(StatementsTest, EachParameterKindIsStoredAsItsStorageClass) {
  const std::optional<std::string> some_text = "maybe";
  const std::optional<std::string> no_text;
  const std::string owned = "owned";
  struct Case {
    const char* name;
    Parameter value;
    // In the form of probe_values(): the storage class, a colon, then the SQL literal.
    const char* stored;
  };
  // 1 << 40 has 32 zero low bits, so a binding cut to 32 bits would store 0 rather than
  // 1099511627776. The pairs of empty text and empty blob against NULL keep "nothing in it" apart
  // from "no value".
  const Case cases[] = {
      {"a text view", std::string_view("abc"), "text:'abc'"},
      {"a std::string", owned, "text:'owned'"},
      {"a literal", "lit", "text:'lit'"},
      {"the empty text stays text", "", "text:''"},
      {"a 64-bit integer", std::int64_t{1} << 40, "integer:1099511627776"},
      {"an int", -7, "integer:-7"},
      {"a real", 2.5, "real:2.5"},
      {"NULL", std::nullopt, "null:NULL"},
      {"an optional text", some_text, "text:'maybe'"},
      {"an optional without text is NULL", no_text, "null:NULL"},
      {"a blob keeps every byte", Parameter::blob(kBytes), "blob:X'610062FF'"},
      {"an empty blob is no NULL", Parameter::blob(""), "blob:X''"},
  };
  for (const Case& c : cases) {
    // One row at a time, so that probe_values() is exactly the entry of this case.
    store_exec("DELETE FROM probe");
    const Status written = db_execute("", "INSERT INTO probe (v) VALUES (?1)", {c.value});
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
    EXPECT_EQ(probe_values(), c.stored) << c.name;
  }
}

TEST_F(StatementsTest, RunsOfOneStatementKeepTheBindingsBeforeTheirFirstParameter) {
  {
    // The inner block ends the life of conn and stmt before probe_values() asks for db() itself.
    auto conn = db();
    ASSERT_TRUE(conn.ok()) << conn.error();
    // The numbers, not the places in the text, decide which value goes where: ?2 is the key
    // although it comes first, and ?1 is the prefix shared by all runs.
    auto stmt = (*conn)->prepare("INSERT INTO probe (k, v) VALUES (?2, ?1 || ?3)");
    ASSERT_TRUE(stmt.ok()) << stmt.error();
    ASSERT_TRUE(stmt->bind_text(1, "job-").ok());
    for (int k = 1; k <= 3; ++k) {
      // The second argument is the first parameter to bind. For k = 1 the run binds 1 to ?2 and
      // "10" to ?3 and leaves ?1 at "job-", so the row (1, 'job-10') is written.
      const Status run = stmt->run_with({k, std::to_string(k * 10)}, 2);
      EXPECT_TRUE(run.ok()) << k << ": " << run.error();
    }
    // A failed run leaves the statement ready for the next one.
    const Status clash = stmt->run_with({1, "x"}, 2);
    ASSERT_FALSE(clash.ok());
    EXPECT_EQ(clash.error(), "UNIQUE constraint failed: probe.k");
    // This run neither resets nor binds ?1 again, so the prefix in 'job-40' shows that the failed
    // run kept it.
    EXPECT_TRUE(stmt->run_with({4, "40"}, 2).ok());

    // SQLite refuses to bind to a statement that is in the middle of a run. The reset makes sure
    // that the error below comes from the surplus value.
    stmt->reset();
    // bind_all starts at ?1, so "d" would go to ?4, which the statement does not have. The text is
    // SQLite's own for an index out of range.
    const Status out_of_range = stmt->bind_all({"a", "b", "c", "d"});
    ASSERT_FALSE(out_of_range.ok()) << "a fourth value for three parameters";
    EXPECT_EQ(out_of_range.error(), "column index out of range");
  }
  // Four rows for five runs: the clashing one wrote nothing and did not replace 'job-10'.
  EXPECT_EQ(probe_values(), "text:'job-10' text:'job-20' text:'job-30' text:'job-40'");
}

// The value that a reader gives for column 0 of the only row of
// "SELECT v, ... FROM probe", with the row's error.
template <class Read>
auto read_probe(const char* sql, Read read) {
  auto conn = db();
  // The checks here are EXPECT_ because gtest's ASSERT_ macros return without a value and so
  // cannot be used in a function that returns one.
  EXPECT_TRUE(conn.ok());
  auto stmt = (*conn)->prepare(sql);
  EXPECT_TRUE(stmt.ok()) << stmt.error();
  EXPECT_EQ(stmt->step(), SQLITE_ROW) << sql;
  RowReader row(stmt->get());
  // The read comes before finish(), which pairs the value with the problem that the row reader
  // noted on the way. The value alone does not tell whether the read worked.
  auto value = read(row);
  return row.finish(value);
}

TEST_F(StatementsTest, TheThirtyTwoBitReaderNamesTheColumnOfAValueOutsideItsRange) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::int32_t> read;  // nothing: the row fails with `error`
    const char* error;
  };
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int before
  // the minus is applied. Two kinds of error text are expected: a range error gives the column
  // name and the value, a type error the column index, its name and the class found.
  const Case cases[] = {
      {"the largest", "2147483647", 2147483647, ""},
      {"the smallest", "-2147483648", -2147483647 - 1, ""},
      {"zero", "0", 0, ""},
      {"one above", "2147483648", std::nullopt, "v 2147483648 is outside the 32-bit range"},
      {"one below", "-2147483649", std::nullopt, "v -2147483649 is outside the 32-bit range"},
      {"text", "'5'", std::nullopt, "column 0 (v) holds text, not an integer"},
      {"a real", "5.0", std::nullopt, "column 0 (v) holds a real number, not an integer"},
      {"NULL", "NULL", std::nullopt, "column 0 (v) holds NULL, not an integer"},
  };
  for (const Case& c : cases) {
    // The value is pasted in as an SQL literal, so the engine itself picks the class: '5' is text,
    // 5.0 a real and 2147483648 an integer. Neither '5' nor 5.0 is accepted as the integer 5.
    store_exec(std::string("DELETE FROM probe; INSERT INTO probe (v) VALUES (") + c.value + ")");
    const auto read = read_probe("SELECT v FROM probe", [](RowReader& row) { return row.int32(0); });
    if (c.read) {
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
      EXPECT_EQ(*read, *c.read) << c.name;
    } else {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_EQ(read.error(), c.error) << c.name;
    }
  }

  // 4294967296 is 2^32 with 32 zero low bits, so plain truncation would read it as a valid 0.
  store_exec("DELETE FROM probe; INSERT INTO probe (v) VALUES (4294967296)");
  // Both columns fail here: the first is out of range and the second holds text. The alias AS
  // first also shows that the message takes the name from the result column, not from the table.
  const auto first = read_probe("SELECT v AS first, 'x' AS second FROM probe", [](RowReader& row) {
    const std::int32_t value = row.int32(0);
    (void)row.integer(1);
    return value;
  });
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "first 4294967296 is outside the 32-bit range") << "the row's first problem is kept";
}

TEST_F(StatementsTest, TheBlobReaderGivesTheBytesOfAnyStorageClass) {
  struct Case {
    const char* name;
    Parameter value;
    std::string bytes;
  };
  // SQLite hands out a number's blob as its text, hence "42" for 42. NULL reads as no bytes and
  // without an error, so a caller cannot tell it from an empty blob by this reader.
  const Case cases[] = {
      {"a blob with a NUL inside", Parameter::blob(kBytes), kBytes},
      {"an empty blob", Parameter::blob(""), ""},
      {"text", "text", "text"},
      {"an integer as its text", 42, "42"},
      {"NULL", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM probe");
    ASSERT_TRUE(db_execute("", "INSERT INTO probe (v) VALUES (?1)", {c.value}).ok()) << c.name;
    const auto read = read_probe("SELECT v FROM probe", [](RowReader& row) { return row.blob(0); });
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
    // Both sides are std::string, so the comparison covers the length and the bytes after the NUL.
    EXPECT_EQ(*read, c.bytes) << c.name;
  }
}

TEST_F(StatementsTest, HelpersOnAHeldConnection) {
  // Row 3 holds an integer so that first_column_text, which accepts only text, has a row it cannot
  // map.
  store_exec("INSERT INTO probe (k, v) VALUES (1, 'one'), (2, 'two'), (3, 3)");
  auto conn = db();
  ASSERT_TRUE(conn.ok()) << conn.error();
  // c refers into conn, which therefore has to live until the end of the test.
  Connection& c = **conn;

  auto bad = prepare_bound(c, "SELECT v FROM probe WHERE k = ?1", {1, 2});
  ASSERT_FALSE(bad.ok()) << "two values for one parameter";
  EXPECT_EQ(bad.error(), "column index out of range");

  EXPECT_TRUE(execute(c, "Failed to probe: ", "UPDATE probe SET v = ?2 WHERE k = ?1", {1, "uno"}).ok());
  // Row 1 exists, so the insert fails when it runs, while the next statement already fails when it
  // is prepared. Both get the caller's prefix in front of the engine's text.
  EXPECT_EQ(execute(c, "Failed to probe: ", "INSERT INTO probe (k) VALUES (?1)", {1}).error(),
            "Failed to probe: UNIQUE constraint failed: probe.k");
  EXPECT_EQ(execute(c, "Failed to probe: ", "SELECT FROM", {}).error(),
            "Failed to probe: near \"FROM\": syntax error");

  const char* kByKey = "SELECT v FROM probe WHERE k = ?1";
  // read_first gives nullopt alike for no row, an unmappable row and a statement that cannot be
  // prepared. Code that must tell these apart needs a reader that returns an error.
  EXPECT_EQ(read_first(c, kByKey, {1}, first_column_text), "uno");
  EXPECT_EQ(read_first(c, kByKey, {9}, first_column_text), std::nullopt) << "no row";
  EXPECT_EQ(read_first(c, kByKey, {3}, first_column_text), std::nullopt) << "a row that cannot be mapped";
  EXPECT_EQ(read_first(c, "SELECT v FROM nowhere", {}, first_column_text), std::nullopt) << "no statement";

  // Each statement goes through both helpers, so a case holds the result expected from each.
  struct Scalar {
    const char* name;
    const char* sql;
    std::int64_t integer;
    std::string text;
  };
  // Neither helper converts between classes: the count 3 is an empty text rather than "3", and
  // 'two' is the integer 0. A 0 or an empty text can therefore also mean a wrong type, no row or a
  // failed statement.
  const Scalar scalars[] = {
      {"a count", "SELECT COUNT(*) FROM probe", 3, ""},
      {"a text", "SELECT v FROM probe WHERE k = 2", 0, "two"},
      {"no row", "SELECT v FROM probe WHERE k = 9", 0, ""},
      {"no statement", "SELECT v FROM nowhere", 0, ""},
  };
  for (const Scalar& s : scalars) {
    EXPECT_EQ(integer_or_zero(c, s.sql), s.integer) << s.name;
    EXPECT_EQ(text_or_empty(c, s.sql), s.text) << s.name;
  }
  EXPECT_EQ(integer_or_zero(c, "SELECT COUNT(*) FROM probe WHERE k > ?1", {1}), 2);
  EXPECT_EQ(text_or_empty(c, "SELECT v FROM probe WHERE k = ?1", {2}), "two");
}

TEST_F(StatementsTest, OneStatementUnderItsOwnHoldOfTheLock) {
  auto changed = db_execute_counted("Failed to probe: ", "INSERT INTO probe (k, v) VALUES (1, 'a'), (2, 'b')", {});
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_EQ(*changed, 2);
  changed = db_execute_counted("Failed to probe: ", "DELETE FROM probe WHERE k = ?1", {9});
  ASSERT_TRUE(changed.ok()) << changed.error();
  EXPECT_EQ(*changed, 0) << "no row is no error";

  // The trigger makes the UPDATE fail while it runs, with a text of its own. It fires per row, so
  // it needs the two rows inserted above.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON probe BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status refused = db_execute("Failed to probe: ", "UPDATE probe SET v = ?1", {"c"});
  store_exec("DROP TRIGGER temp.refuse");
  // The conditional asks for error() only on a failure. An unexpected success becomes an empty
  // string and fails the comparison.
  EXPECT_EQ(refused.ok() ? "" : refused.error(), "Failed to probe: boom");

  const Status ran = db_with_statement("Failed to prepare probe: ", "INSERT INTO probe (k, v) VALUES (?1, ?2)",
                                       [](Statement& stmt) -> Status {
                                         for (int k = 3; k <= 4; ++k) {
                                           if (Status done = stmt.run_with({k, "n"}); !done) return done;
                                         }
                                         // The body fails after both inserts have succeeded, to
                                         // show what happens to its error and to its rows.
                                         return fail("the body's own failure");
                                       });
  // The prefix given to db_with_statement belongs to the prepare step only; an error from the body
  // comes back unchanged.
  EXPECT_EQ(ran.ok() ? "" : ran.error(), "the body's own failure");
  // The body returns success, so an error can come only from preparing the statement.
  const Status not_prepared = db_with_statement("Failed to prepare probe: ", "INSERT INTO nowhere VALUES (1)",
                                                [](Statement&) -> Status { return {}; });
  EXPECT_EQ(not_prepared.ok() ? "" : not_prepared.error(), "Failed to prepare probe: no such table: nowhere");
  // The refused UPDATE left 'a' and 'b' alone, and rows 3 and 4 stay although the body failed:
  // db_with_statement does not roll back. A caller that needs all or nothing has to arrange its
  // own transaction.
  EXPECT_EQ(probe_values(), "text:'a' text:'b' text:'n' text:'n'");
}

TEST_F(StatementsTest, ReadersUnderTheLockSkipUnmappableRowsAndFailWithTheEnginesText) {
  store_exec("INSERT INTO probe (k, v) VALUES (1, 'one'), (2, X'00'), (3, 'three'), (4, 'four')");
  const char* kFrom = "SELECT v FROM probe WHERE k >= ?1 ORDER BY k";
  auto all = db_read_all(kFrom, {1}, first_column_text);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, (std::vector<std::string>{"one", "three", "four"}));
  // One unmappable row costs one log line and is left out of the result, while the read as a whole
  // still succeeds.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: "),
            std::vector<std::string>{"[TellerCache] skipped row: column 0 (v) holds a blob, not text"});

  std::vector<std::string> taken;
  const Status each = db_read_each(kFrom, {3}, first_column_text, [&taken](std::string v) { taken.push_back(v); });
  ASSERT_TRUE(each.ok()) << each.error();
  EXPECT_EQ(taken, (std::vector<std::string>{"three", "four"}));

  EXPECT_EQ(db_read_first(kFrom, {3}, first_column_text), "three");
  // The search does not move on to row 3, which could be mapped: only the first row counts.
  EXPECT_EQ(db_read_first(kFrom, {2}, first_column_text), std::nullopt) << "its first row cannot be mapped";
  EXPECT_EQ(db_read_first(kFrom, {5}, first_column_text), std::nullopt);

  // Drops the lines of the skipped rows above, so that the final check sees only the two failing
  // statements.
  log_.clear();
  auto missing = db_read_all("SELECT v FROM nowhere", {}, first_column_text);
  EXPECT_EQ(missing.ok() ? "" : missing.error(), "no such table: nowhere");
  auto unbound = db_read_all(kFrom, {1, 2}, first_column_text);
  EXPECT_EQ(unbound.ok() ? "" : unbound.error(), "column index out of range");
  EXPECT_TRUE(log_.messages().empty()) << "a failed statement is reported, not logged";
}

TEST_F(StatementsTest, MemberTablesReadRowsAndWriteRecords) {
  // A member given by name alone is text with an empty fallback. The last entry names its own
  // fallback, "plain".
  constexpr Member kMembers[] = {
      {"name"}, {"amount", Member::Real}, {"note", Member::TextOrNull}, {"kind", Member::Text, "plain"}};
  // "extra" is not in the table and must not be written. The amount is an integer here and comes
  // back as the real 12.0.
  const json full = {{"name", "n"}, {"amount", 12}, {"note", "a note"}, {"kind", "special"}, {"extra", 1}};
  // Values of the wrong type are not converted: 5 does not become "5", nor "12" the number 12.
  // "kind" is left out altogether.
  const json sparse = {{"name", 5}, {"amount", "12"}, {"note", nullptr}};
  struct Case {
    const char* name;
    json record;
    json read_back;
  };
  const Case cases[] = {
      {"every member present", full,
       json{{"name", "n"}, {"amount", 12.0}, {"note", "a note"}, {"kind", "special"}}},
      {"missing or ill-typed members take their fallbacks", sparse,
       json{{"name", ""}, {"amount", 0.0}, {"note", nullptr}, {"kind", "plain"}}},
      {"a record that is not an object", json::array({"n"}),
       json{{"name", ""}, {"amount", 0.0}, {"note", nullptr}, {"kind", "plain"}}},
  };
  store_exec("CREATE TEMP TABLE record (name, amount, note, kind)");
  for (const Case& c : cases) {
    store_exec("DELETE FROM record");
    // The parameters come in the order of kMembers, so the columns of the table have to follow the
    // same order.
    const Status written =
        db_execute("", "INSERT INTO record VALUES (?1, ?2, ?3, ?4)", member_parameters(c.record, kMembers));
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
    // Column 0 is taken by 'before', and the 1 passed to map_members says where the members begin.
    // Their columns must then follow in table order, since they are read by position.
    auto read = db_read_first("SELECT 'before', name, amount, note, kind FROM record", {},
                              [&](RowReader& row) { return map_members(row, kMembers, 1); });
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(*read, c.read_back) << c.name;
  }
  // Only the row of the last case is left, whose record had no amount. typeof asks the engine for
  // the stored class, which the value read back does not settle.
  EXPECT_EQ(store_text("SELECT typeof(amount) FROM record"), "real") << "a missing number is written as 0.0";
  // TearDown drops only probe, so this table has to be removed here.
  store_exec("DROP TABLE temp.record");

  constexpr Member kFlags[] = {{"on", Member::Flag32}, {"off", Member::Flag32}, {"label"}};
  // One row for each flag case: -1 is true because it is not zero, 0 is false, and 2^32 does not
  // fit 32 bits.
  store_exec("DELETE FROM probe; INSERT INTO probe (k, v) VALUES (1, -1), (2, 0), (3, 4294967296)");
  // Joining probe with itself puts two of its rows side by side: a is chosen by ?1, b is fixed to
  // the 0 of row 2. The aliases differ from the member names on purpose: the json uses "on", an
  // error text uses "on_flag".
  const char* kFlagRow = "SELECT a.v AS on_flag, b.v AS off_flag, 'x' FROM probe a, probe b WHERE a.k = ?1 AND b.k = 2";
  auto flags = db_read_first(kFlagRow, {1}, [&](RowReader& row) { return map_members(row, kFlags); });
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, (json{{"on", true}, {"off", false}, {"label", "x"}}));
  // Cut to 32 bits, 4294967296 would read as 0 and so as false. Instead the whole row is skipped,
  // and the read succeeds with no rows.
  auto too_wide = db_read_all(kFlagRow, {3}, [&](RowReader& row) { return map_members(row, kFlags); });
  ASSERT_TRUE(too_wide.ok());
  EXPECT_TRUE(too_wide->empty());
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: "),
            std::vector<std::string>{"[TellerCache] skipped row: on_flag 4294967296 is outside the 32-bit range"});
}

}  // namespace
}  // namespace wexo::teller::cache
