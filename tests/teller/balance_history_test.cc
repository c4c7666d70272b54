// Balance snapshots, the backfill from transactions and the net-worth
// timelines. Dates of the snapshot and backfill tests are counted from
// today's local date, so that the tests hold on any day.
#include "teller/cache/balance_history.h"

#include <gtest/gtest.h>

#include "common/calendar.h"
#include "store_fixture.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {

// Readable points in failure messages.
void PrintTo(const BalancePoint& point, std::ostream* out) { *out << point.period << "=" << point.total; }

namespace {

using testing::make_tx;
using testing::store_count;
using testing::store_exec;
using testing::store_text;

// The helpers read the table with SQL of their own instead of the timeline loaders, so a test of
// the writing side does not lean on the reading side.
class BalanceHistoryTest : public testing::StoreTest {
 protected:
  // The local date `days` days before today.
  std::string ago(int days) const { return add_days(today_, -days).value(); }

  // Snapshot values of one account as "date=ledger/available/type" lines, dates ascending.
  std::vector<std::string> history(const std::string& account_id) const {
    std::vector<std::string> out;
    // quote() keeps the stored type visible: text comes out in single quotes and a missing balance
    // as the bare word NULL, so '3' and 3 would not compare equal. It also keeps a NULL balance
    // from turning the whole || chain into NULL, which would make group_concat drop the line.
    const std::string rows = store_text(
        "SELECT group_concat(line, ',') FROM (SELECT snapshot_date || '=' || quote(balance_ledger) || '/' || "
        "quote(balance_available) || '/' || account_type AS line FROM balance_history WHERE account_id = '" +
        account_id + "' ORDER BY snapshot_date)");
    // group_concat over no rows is NULL, which arrives here as "<null>". Without this return the
    // split below would hand that text back as one entry, and an empty history could not compare
    // equal to {}.
    if (rows == "<null>") return out;
    std::size_t start = 0;
    // Splits at the commas that group_concat put between the lines. A balance that itself holds a
    // comma, such as '1,000', would be cut in two, so such rows must not be read through this
    // helper.
    for (std::size_t comma; (comma = rows.find(',', start)) != std::string::npos; start = comma + 1) {
      out.push_back(rows.substr(start, comma - start));
    }
    // The last line has no comma after it, so the loop leaves it over; with a single snapshot this
    // is the only push.
    out.push_back(rows.substr(start));
    return out;
  }

  // The ledger text of the account's snapshot of `date`.
  std::string ledger_on(const std::string& account_id, const std::string& date) const {
    // A date without a snapshot gives "<no row>", which the backfill tests compare against to show
    // that a date was not written.
    return store_text("SELECT balance_ledger FROM balance_history WHERE account_id = '" + account_id +
                      "' AND snapshot_date = '" + date + "'");
  }

  // Read once per test, as GoogleTest builds a new fixture object for each one, so the dates that
  // ago() derives within a test count from the same day.
  const std::string today_ = local_date_today();
};

// Removes a temporary object that shadows a store table when the test leaves.
class TempObject {
 public:
  // SQLite looks up an unqualified name in the temp schema before the main one, so from here until
  // the destructor runs the cache code's own queries meet the temporary object. The drop statement
  // should name the temp schema, so that it cannot hit the real table.
  TempObject(const std::string& create, std::string drop) : drop_(std::move(drop)) { store_exec(create); }
  ~TempObject() { store_exec(drop_); }
  // A copy would run the drop statement a second time, on an object that is already gone.
  TempObject(const TempObject&) = delete;
  TempObject& operator=(const TempObject&) = delete;

 private:
  std::string drop_;
};

// The two balances are SQL expressions pasted in as they stand, so the caller brings the quotes:
// "'5000'" is text, "NULL" a missing value and "X'00'" a blob. The other arguments are quoted
// here. The date is free, whereas upsert_balance_snapshots writes for today.
void insert_snapshot(const std::string& account_id, const std::string& date, const std::string& ledger_sql,
                     const std::string& available_sql, const std::string& type) {
  store_exec("INSERT INTO balance_history (account_id, snapshot_date, balance_ledger, balance_available, "
             "account_type) VALUES ('" + account_id + "', '" + date + "', " + ledger_sql + ", " + available_sql +
             ", '" + type + "')");
}

// ---- snapshots ----

TEST_F(BalanceHistoryTest, SnapshotsAreWrittenForTodayWithTheirBalances) {
  struct Case {
    const char* name;
    json account;
    std::vector<std::string> expected;  // the history of account "a"
  };
  const auto today = [this](const std::string& rest) { return std::vector<std::string>{today_ + "=" + rest}; };
  // A JSON number is stored as its text, so 1500 becomes '1500', while the string "1500.00" keeps
  // its decimals. The value true is neither number nor string and counts as missing, and a missing
  // type becomes empty text. A row is written only with a usable balance and a non-empty string
  // id.
  const Case cases[] = {
      {"both balances", {{"id", "a"}, {"balance_ledger", 1500}, {"balance_available", "1500.00"}, {"type", "depository"}},
       today("'1500'/'1500.00'/depository")},
      {"only the ledger", {{"id", "a"}, {"balance_ledger", -12.5}, {"type", "credit"}}, today("'-12.5'/NULL/credit")},
      {"only the available", {{"id", "a"}, {"balance_ledger", true}, {"balance_available", 3}},
       today("NULL/'3'/")},
      {"neither balance", {{"id", "a"}, {"balance_ledger", nullptr}, {"type", "depository"}}, {}},
      {"empty id", {{"id", ""}, {"balance_ledger", 1}}, {}},
      {"id not a string", {{"id", 5}, {"balance_ledger", 1}}, {}},
  };
  for (const Case& c : cases) {
    // The cases share today's date, so a row left from the case before would be found by a case
    // that expects none.
    store_exec("DELETE FROM balance_history");
    upsert_balance_snapshots({c.account});
    EXPECT_EQ(history("a"), c.expected) << c.name;
    // history("a") would also be empty if a row had been written under another id, such as "" or
    // "5"; counting the whole table rules that out.
    if (c.expected.empty()) {
      EXPECT_EQ(store_count("balance_history"), 0) << c.name;
    }
  }
  // The second element is a string, not an object, and must be passed over like the account
  // without an id. The last case above wrote nothing, so the table is still empty and needs no
  // delete.
  upsert_balance_snapshots({json{{"balance_ledger", 1}}, json("not an account")});
  EXPECT_EQ(store_count("balance_history"), 0) << "without an id nothing is written";
  upsert_balance_snapshots({});
  EXPECT_EQ(store_count("balance_history"), 0);
}

TEST_F(BalanceHistoryTest, SecondRefreshOfTheDayReplacesTheFirst) {
  upsert_balance_snapshots({json{{"id", "a"}, {"balance_ledger", 100}, {"balance_available", 90}, {"type", "depository"}},
                            json{{"id", "b"}, {"balance_ledger", 5}, {"type", "credit"}}});
  // This time account a comes without an available balance. The 90 of the first call must become
  // NULL: the row is replaced as a whole, not merged field by field.
  upsert_balance_snapshots({json{{"id", "a"}, {"balance_ledger", 120}, {"type", "depository"}},
                            json{{"id", "b"}, {"balance_ledger", 7}, {"type", "credit"}}});
  EXPECT_EQ(history("a"), std::vector<std::string>{today_ + "='120'/NULL/depository"});
  EXPECT_EQ(history("b"), std::vector<std::string>{today_ + "='7'/NULL/credit"});
  // One row per account and date, so two refreshes of two accounts leave two rows, not four.
  EXPECT_EQ(store_count("balance_history"), 2);
}

TEST_F(BalanceHistoryTest, FailedSnapshotIsSkippedAndTheOthersAreWritten) {
  // RAISE(ABORT) undoes only the statement that fired the trigger, so rows written before it stay
  // and later ones can still be inserted.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON balance_history WHEN NEW.account_id = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The refused account sits between two good ones, so the row after a failure is covered too.
  // Account c has no ledger on purpose: if the 2 bound for "bad" were still in place, c would read
  // '2'/'3' instead of NULL/'3'.
  upsert_balance_snapshots({json{{"id", "a"}, {"balance_ledger", 1}}, json{{"id", "bad"}, {"balance_ledger", 2}},
                            json{{"id", "c"}, {"balance_available", 3}}});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(store_text("SELECT group_concat(account_id) FROM (SELECT account_id FROM balance_history ORDER BY 1)"),
            "a,c");
  EXPECT_EQ(history("c"), std::vector<std::string>{today_ + "=NULL/'3'/"}) << "no binding left from the row before";
}

// ---- timelines ----

TEST_F(BalanceHistoryTest, TimelinesOfAnEmptyHistoryAreEmpty) {
  // An empty table is a normal answer and not a failure, which is why the log must stay empty as
  // well.
  EXPECT_TRUE(load_balance_timeline(13).empty());
  EXPECT_TRUE(load_balance_timeline(0).empty());
  EXPECT_TRUE(load_balance_timeline_daily(180).empty());
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(BalanceHistoryTest, MonthlyTotalsTakeEachAccountsLatestSnapshotWithItsSign) {
  // January: the latest snapshot of each account counts.
  insert_snapshot("dep", "2024-01-03", "'5000'", "NULL", "depository");
  insert_snapshot("dep", "2024-01-28", "'1000'", "NULL", "depository");
  insert_snapshot("card", "2024-01-10", "'250'", "NULL", "credit");
  // February: a negative depository balance keeps its sign; debts count as minus their magnitude.
  insert_snapshot("dep", "2024-02-01", "'-40'", "NULL", "depository");
  insert_snapshot("card", "2024-02-02", "'-250'", "NULL", "credit");
  insert_snapshot("loan", "2024-02-03", "'100'", "NULL", "loan");
  insert_snapshot("loc", "2024-02-04", "'10'", "NULL", "line_of_credit");
  // Debt types are matched with exact case, so "Credit" is not a debt and its 3 is added.
  insert_snapshot("odd", "2024-02-05", "'3'", "NULL", "Credit");
  // March: only one account has a snapshot; the others add nothing.
  insert_snapshot("card", "2024-03-31", "'20'", "NULL", "credit");
  // January is 1000 - 250 = 750, because the 5000 of the 3rd gives way to the 1000 of the 28th.
  // February comes to -397; the card counts -250 there although it is stored as '-250', just as
  // the '250' of January does. March is the card alone, with no value carried over from February.
  const std::vector<BalancePoint> expected = {
      {"2024-01", 750}, {"2024-02", -40 - 250 - 100 - 10 + 3}, {"2024-03", -20}};
  EXPECT_EQ(load_balance_timeline(13), expected);
}

TEST_F(BalanceHistoryTest, AccountValueFallsBackFromLedgerToAvailableToZero) {
  struct Case {
    const char* name;
    const char* ledger;
    const char* available;
    const char* type;
    double expected;
  };
  // A text counts only if the whole of it is a number: '1,000' must give 0, where a CAST in SQLite
  // would take the leading 1. The debt case first falls back to '-75' and then takes minus its
  // magnitude, so it stays -75 and does not turn into 75.
  const Case cases[] = {
      {"ledger", "'12.5'", "'99'", "depository", 12.5},
      {"ledger that does not parse", "'n/a'", "'75'", "depository", 75},
      {"no ledger", "NULL", "'75'", "depository", 75},
      {"neither parses", "'n/a'", "'1,000'", "depository", 0},
      {"ledger unparsable, no available", "'abc'", "NULL", "depository", 0},
      {"no balances", "NULL", "NULL", "depository", 0},
      {"debt falling back", "'$5'", "'-75'", "credit", -75},
      {"ledger with a sign and exponent", "'+1e2'", "NULL", "depository", 100},
  };
  for (const Case& c : cases) {
    store_exec("DELETE FROM balance_history");
    insert_snapshot("a", "2024-05-06", c.ledger, c.available, c.type);
    // With a single snapshot the month's total and the day's total are both just that account's
    // value, so one expected number serves both loaders.
    EXPECT_EQ(load_balance_timeline(0), (std::vector<BalancePoint>{{"2024-05", c.expected}})) << c.name;
    EXPECT_EQ(load_balance_timeline_daily(0), (std::vector<BalancePoint>{{"2024-05-06", c.expected}})) << c.name;
  }
}

TEST_F(BalanceHistoryTest, MonthLimitKeepsTheMostRecentMonths) {
  // Twenty months, 2023-01 to 2024-08, the n-th holding n.
  for (int n = 1; n <= 20; ++n) {
    // Counting from zero makes the year roll over at the right place: n = 12 gives 2023-12, and n
    // = 13 gives 2023 + 12 / 12 = 2024 with month 12 % 12 + 1 = 1.
    const int year = 2023 + (n - 1) / 12;
    const int month = (n - 1) % 12 + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-15", year, month);
    insert_snapshot("a", date, "'" + std::to_string(n) + "'", "NULL", "depository");
  }
  // Uses the same arithmetic as the insert loop, so month n here names the row that holds n.
  const auto months = [](int first, int last) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) {
      char month[16];
      std::snprintf(month, sizeof month, "%04d-%02d", 2023 + (n - 1) / 12, (n - 1) % 12 + 1);
      out.push_back(month);
    }
    return out;
  };
  struct Case {
    const char* name;
    std::int32_t limit;
    int first;
  };
  // A limit of 13 out of 20 leaves the months 8 to 20, since 20 - 13 + 1 = 8. Zero and negative
  // limits mean no limit.
  const Case cases[] = {{"13 of 20", 13, 8}, {"one", 1, 20}, {"all when 0", 0, 1}, {"all when negative", -5, 1},
                        {"all when more than there are", 25, 1}, {"exactly as many", 20, 1}};
  for (const Case& c : cases) {
    const auto points = load_balance_timeline(c.limit);
    std::vector<std::string> got;
    for (const BalancePoint& p : points) got.push_back(p.period);
    EXPECT_EQ(got, months(c.first, 20)) << c.name;
    // Month n holds the value n, so the first total must equal the number of the first month; this
    // ties totals to their periods. The guard is needed because a failed EXPECT does not stop the
    // test, and front() of an empty vector is undefined.
    if (!points.empty()) {
      EXPECT_EQ(points.front().total, c.first) << c.name;
    }
  }
}

TEST_F(BalanceHistoryTest, DailyTimelineCountsEachDateOnItsOwn) {
  insert_snapshot("dep", "2024-01-01", "'100'", "NULL", "depository");
  insert_snapshot("card", "2024-01-01", "'30'", "NULL", "credit");
  insert_snapshot("dep", "2024-01-05", "'110'", "NULL", "depository");  // the card is not carried forward
  insert_snapshot("dep", "2024-02-10", "'120'", "NULL", "depository");
  insert_snapshot("card", "2024-02-10", "'40'", "NULL", "credit");
  // The totals are 100 - 30 = 70, then 110 for the depository account alone, then 120 - 40 = 80.
  const std::vector<BalancePoint> all = {{"2024-01-01", 70}, {"2024-01-05", 110}, {"2024-02-10", 80}};
  EXPECT_EQ(load_balance_timeline_daily(180), all);
  EXPECT_EQ(load_balance_timeline_daily(0), all);
  EXPECT_EQ(load_balance_timeline_daily(-1), all);
  // The two dates kept lie 36 days apart, so a limit of two calendar days would have left only the
  // last one.
  EXPECT_EQ(load_balance_timeline_daily(2), (std::vector<BalancePoint>(all.begin() + 1, all.end())))
      << "the limit counts dates that have snapshots, not calendar days";
  // January takes the 110 of the 5th and the card's 30 of the 1st, which makes 80, while the daily
  // timeline shows 110 for the 5th. The two loaders may therefore differ for the same data.
  EXPECT_EQ(load_balance_timeline(13), (std::vector<BalancePoint>{{"2024-01", 80}, {"2024-02", 80}}))
      << "each account's latest snapshot of the month, the card's included";
}

TEST_F(BalanceHistoryTest, UnreadableSnapshotIsLeftOutSilently) {
  insert_snapshot("a", "2024-01-01", "'100'", "NULL", "depository");
  // A blob stays a blob whatever the column's affinity, so this ledger is neither text nor NULL.
  // Such a row must not spoil the totals of the other accounts.
  insert_snapshot("b", "2024-01-01", "X'00'", "NULL", "depository");
  EXPECT_EQ(load_balance_timeline(0), (std::vector<BalancePoint>{{"2024-01", 100}}));
  EXPECT_EQ(load_balance_timeline_daily(0), (std::vector<BalancePoint>{{"2024-01-01", 100}}));
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(BalanceHistoryTest, TimelineThatCannotBePreparedLogsAndGivesNothing) {
  // The real table gets a row first, so that an empty timeline below can only come from the failed
  // query. Once the shadow exists, this insert would go to the temporary table.
  insert_snapshot("a", "2024-01-01", "'100'", "NULL", "depository");
  // The shadow has the right name but none of the expected columns, so the statement already fails
  // when it is prepared.
  TempObject shadow("CREATE TEMP TABLE balance_history (other TEXT)", "DROP TABLE temp.balance_history");
  EXPECT_TRUE(load_balance_timeline(0).empty());
  EXPECT_TRUE(load_balance_timeline_daily(0).empty());
  const auto lines = log_.messages();
  ASSERT_EQ(lines.size(), 2u);
  // Only the start is compared, because SQLite goes on to name the column it missed.
  EXPECT_TRUE(lines[0].starts_with("[TellerCache] balance timeline query failed: no such column")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[TellerCache] daily balance timeline query failed: no such column")) << lines[1];
}

// The smallest 64-bit integer has no positive counterpart, so abs() of it raises "integer
// overflow". That happens only when the row is computed: the statement prepares well and fails
// while it is stepped.
TEST_F(BalanceHistoryTest, TimelineThatFailsWhileRunningLogsAndGivesNothing) {
  // A view in place of the table whose rows fail to compute.
  TempObject shadow(
      "CREATE TEMP VIEW balance_history AS SELECT 'a' AS account_id, '2024-01-01' AS snapshot_date, "
      "'100' AS balance_ledger, NULL AS balance_available, 'depository' AS account_type UNION ALL "
      "SELECT 'b', '2024-01-02', CAST(abs(-9223372036854775808) AS TEXT), NULL, 'depository'",
      "DROP VIEW temp.balance_history");
  // The view's first row is good and worth 100 on its own, so an empty result shows that one
  // failing row gives up the whole timeline instead of returning part of it.
  EXPECT_TRUE(load_balance_timeline(0).empty());
  EXPECT_TRUE(load_balance_timeline_daily(0).empty());
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{"[TellerCache] balance timeline row map failed: integer overflow",
                                                        "[TellerCache] daily balance timeline row map failed: integer overflow"}));
}

// ---- backfill ----

TEST_F(BalanceHistoryTest, BackfillWalksBackThroughTheDaysTransactions) {
  struct Case {
    const char* name;
    const char* type;
    const char* earlier;  // the balance from four days ago back
  };
  // Going back over the -50 gives 1000 - (-50) = 1050 for a depository account and 1000 + (-50) =
  // 950 for the debt types. "Credit" is not matched as a debt and is treated like a depository
  // account.
  const Case cases[] = {{"depository", "depository", "1050"}, {"credit", "credit", "950"},
                        {"loan", "loan", "950"},             {"line of credit", "line_of_credit", "950"},
                        {"type case matters", "Credit", "1050"}};
  for (const Case& c : cases) {
    // Both tables must be emptied: snapshots of the case before would make the backfill write
    // nothing.
    store_exec("DELETE FROM balance_history; DELETE FROM transactions;");
    upsert_transactions({make_tx("t1", "acc", "-50", ago(3))});
    // Cleared after the transactions are stored, so that the comparison below sees only what the
    // backfill logs.
    log_.clear();
    backfill_balance_history_from_transactions("acc", c.type, 90, 1000);
    EXPECT_EQ(store_count("balance_history"), 91) << c.name << ": today and 90 days back";
    // A snapshot is the balance at the end of its day, so the day of the transaction still shows
    // 1000 and only the day before it changes.
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(ledger_on("acc", ago(i)), "1000") << c.name << " " << i;
    for (int i = 4; i <= 90; ++i) EXPECT_EQ(ledger_on("acc", ago(i)), c.earlier) << c.name << " " << i;
    EXPECT_EQ(ledger_on("acc", ago(91)), "<no row>") << c.name;
    // The backfill is given a ledger balance only, so the available one stays NULL, and the type
    // is stored just as it was passed.
    EXPECT_EQ(store_text("SELECT count(*) FROM balance_history WHERE balance_available IS NULL AND account_type = '" +
                         std::string(c.type) + "'"),
              "91")
        << c.name;
    EXPECT_EQ(log_.messages(),
              std::vector<std::string>{"[TellerCache] backfilled 91 balance_history rows for account acc (90 days)"})
        << c.name;
  }
}

TEST_F(BalanceHistoryTest, BackfillKeepsTodaysSnapshotAndCountsIt) {
  upsert_balance_snapshots({json{{"id", "acc"}, {"balance_ledger", 999}, {"type", "depository"}}});
  upsert_transactions({make_tx("t1", "acc", "-50", ago(3))});
  backfill_balance_history_from_transactions("acc", "depository", 90, 1000);
  EXPECT_EQ(ledger_on("acc", today_), "999") << "an existing row is never overwritten";
  // The walk starts from the 1000 passed in, not from the 999 stored for today.
  EXPECT_EQ(ledger_on("acc", ago(1)), "1000");
  EXPECT_EQ(ledger_on("acc", ago(4)), "1050");
  EXPECT_EQ(store_text("SELECT quote(balance_available) FROM balance_history WHERE snapshot_date = '" + ago(1) + "'"),
            "NULL");
  // The line says 91 although only 90 rows are new: the insert for today leaves the existing row
  // alone without failing, and it is counted like the others.
  EXPECT_EQ(log_.messages(),
            std::vector<std::string>{"[TellerCache] backfilled 91 balance_history rows for account acc (90 days)"});
}

TEST_F(BalanceHistoryTest, BackfillSumsEachDayAndReadsOnlyTheWindow) {
  upsert_transactions({
      make_tx("today", "acc", "-20", ago(0)),
      make_tx("a", "acc", "-30.25", ago(2)),
      make_tx("b", "acc", "10", ago(2), "pending"),
      make_tx("junk", "acc", "n/a", ago(2)),  // counts 0
      make_tx("future", "acc", "-500", add_days(today_, 1).value()),
      make_tx("before", "acc", "-700", ago(6)),  // outside a 5-day window
      make_tx("other", "other-acc", "-900", ago(1)),
      make_tx("excluded", "acc", "-5", ago(4)),
  });
  // The flag must make no difference to the walk: the -5 still moved the account's balance, which
  // shows as the step from 140.25 to 145.25 below.
  store_exec("UPDATE transactions SET excluded = 1 WHERE id = 'excluded'");
  backfill_balance_history_from_transactions("acc", "depository", 5, 100);
  // Read from today backwards: 100, then 100 + 20 = 120 for yesterday, unchanged two days ago.
  // That day sums to -30.25 + 10 + 0 = -20.25, so the day before it has 140.25. The -5 of four
  // days ago makes 145.25 for the oldest day. The future row, the row before the window and the
  // other account's row leave no trace.
  EXPECT_EQ(history("acc"), (std::vector<std::string>{
                                ago(5) + "='145.25'/NULL/depository", ago(4) + "='140.25'/NULL/depository",
                                ago(3) + "='140.25'/NULL/depository", ago(2) + "='120'/NULL/depository",
                                ago(1) + "='120'/NULL/depository", today_ + "='100'/NULL/depository"}));
}

TEST_F(BalanceHistoryTest, BackfillWritesNothingWhenHistoryBeforeTodayExists) {
  struct Case {
    const char* name;
    int days_ago;  // of the existing snapshot; -1 for none of the account's own
    std::int64_t rows_after;
  };
  // One snapshot before today is enough to stop the backfill, even one from 400 days ago, far
  // outside the 90-day window. A snapshot of today does not count as history: it stays and 90 rows
  // join it, 91 together. Another account's row does not matter either and makes 91 + 1 = 92.
  const Case cases[] = {{"yesterday", 1, 1}, {"long ago", 400, 1}, {"today only", 0, 91},
                        {"another account's history", -1, 92}};
  for (const Case& c : cases) {
    store_exec("DELETE FROM balance_history");
    if (c.days_ago >= 0) {
      insert_snapshot("acc", ago(c.days_ago), "'1'", "NULL", "depository");
    } else {
      insert_snapshot("other", ago(5), "'1'", "NULL", "depository");
    }
    log_.clear();
    backfill_balance_history_from_transactions("acc", "depository", 90, 1000);
    EXPECT_EQ(store_count("balance_history"), c.rows_after) << c.name;
    // One remaining row means that the backfill stopped early, which it does without a log line.
    EXPECT_EQ(log_.messages().size(), c.rows_after > 1 ? 1u : 0u) << c.name;
  }
}

TEST_F(BalanceHistoryTest, BackfillNeedsAnIdAndAtLeastOneDay) {
  struct Case {
    const char* name;
    const char* id;
    std::int64_t days;
    std::int64_t rows;
  };
  // The day count excludes today, so one day gives two rows. Zero or fewer days write nothing, not
  // even today's row.
  const Case cases[] = {{"empty id", "", 90, 0}, {"no days", "acc", 0, 0}, {"negative days", "acc", -3, 0},
                        {"one day: today and yesterday", "acc", 1, 2}};
  for (const Case& c : cases) {
    store_exec("DELETE FROM balance_history");
    backfill_balance_history_from_transactions(c.id, "depository", c.days, 10.5);
    EXPECT_EQ(store_count("balance_history"), c.rows) << c.name;
  }
  // Reads what the last case left behind, so that case must stay last. It also shows that the
  // fraction of the balance survives.
  EXPECT_EQ(ledger_on("acc", ago(1)), "10.5");
}

TEST_F(BalanceHistoryTest, BackfillSkipsAndDoesNotCountAFailedInsert) {
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON balance_history WHEN NEW.snapshot_date = '" + ago(2) +
             "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  backfill_balance_history_from_transactions("acc", "depository", 3, 1);
  store_exec("DROP TRIGGER temp.refuse");
  // Three days back plus today would be four rows; the refused one leaves three. The walk goes on
  // to the third day after the failure.
  EXPECT_EQ(store_count("balance_history"), 3);
  EXPECT_EQ(ledger_on("acc", ago(2)), "<no row>");
  EXPECT_EQ(log_.messages(),
            std::vector<std::string>{"[TellerCache] backfilled 3 balance_history rows for account acc (3 days)"});
}

TEST_F(BalanceHistoryTest, BackfillFailuresAreLoggedAndWriteNothing) {
  struct Case {
    const char* name;
    const char* create;
    const char* drop;
    const char* line;  // the start of the one log line
  };
  // Each object breaks a different step. A table without the columns stops the prepare, and a row
  // dated today, inside the window, overflows while it is read. The view of the history can be
  // queried but not inserted into; it names main.balance_history so that it does not refer to
  // itself.
  const Case cases[] = {
      {"transactions cannot be read", "CREATE TEMP TABLE transactions (other TEXT)", "DROP TABLE temp.transactions",
       "[TellerCache] backfill prepare failed: no such column"},
      {"transactions fail while read",
       "CREATE TEMP VIEW transactions AS SELECT 'acc' AS account_id, date('now', 'localtime') AS date, "
       "CAST(abs(-9223372036854775808) AS TEXT) AS amount",
       "DROP VIEW temp.transactions", "[TellerCache] backfill query failed: integer overflow"},
      {"history cannot be written",
       "CREATE TEMP VIEW balance_history AS SELECT * FROM main.balance_history", "DROP VIEW temp.balance_history",
       "[TellerCache] backfill insert prepare failed: cannot modify balance_history because it is a view"},
  };
  for (const Case& c : cases) {
    log_.clear();
    {
      // The inner block ends the shadow before the count below, so that the count reads the real
      // table again.
      TempObject shadow(c.create, c.drop);
      backfill_balance_history_from_transactions("acc", "depository", 90, 1000);
    }
    EXPECT_EQ(store_count("balance_history"), 0) << c.name;
    const auto lines = log_.messages();
    // Exactly one line also means that no "backfilled" line follows the error.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_TRUE(lines[0].starts_with(c.line)) << c.name << ": " << lines[0];
  }
}

}  // namespace
}  // namespace wexo::teller::cache
