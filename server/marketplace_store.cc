/*
 * Keeps the marketplace's rows in SQLite and hands them out as JSON. The SELECT texts at the top
 * fix a column order that the row mappers read back by index, so a text and its mapper have to
 * change together. Once the store is open, a public method takes the mutex, binds its arguments,
 * steps one statement and converts the result; the refund window and link expiry are worked out
 * inside the SQL. Removing a listing and adding a purchase write to two tables, so they begin a
 * transaction and leave it through finish_transaction.
 */
#include "server/marketplace_store.h"

#include "common/uuid.h"

namespace wexo::server {
namespace {

constexpr std::string_view kMarketplaceDatabase = "Marketplace database";

// Handed to open_database on every open. IF NOT EXISTS leaves a table that is already there as it
// is, so a column added here does not reach an existing database by itself. The two UNIQUE pairs
// are the conflict targets named by put_review and add_purchase, whose statements cannot be
// prepared without them. No foreign keys tie the tables: remove_listing deletes the reviews
// itself, and purchases stay. A NULL link_digest means that the payout account has no open link.
constexpr const char* kMarketplaceSchema = R"sql(
CREATE TABLE IF NOT EXISTS marketplace_listings (
  listing_id TEXT PRIMARY KEY,
  seller_account_id TEXT,
  author_name TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  category TEXT NOT NULL,
  tags TEXT NOT NULL,
  price_cents INTEGER NOT NULL,
  download_count INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS marketplace_reviews (
  review_id TEXT PRIMARY KEY,
  listing_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  rating INTEGER NOT NULL,
  comment TEXT,
  created_at INTEGER NOT NULL,
  UNIQUE (listing_id, account_id)
);
CREATE TABLE IF NOT EXISTS marketplace_purchases (
  purchase_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL,
  listing_id TEXT NOT NULL,
  skill_name TEXT NOT NULL,
  seller_account_id TEXT,
  price_cents INTEGER NOT NULL,
  purchased_at INTEGER NOT NULL,
  installed INTEGER NOT NULL DEFAULT 0,
  UNIQUE (account_id, listing_id)
);
CREATE INDEX IF NOT EXISTS marketplace_purchases_by_seller ON marketplace_purchases(seller_account_id);
CREATE TABLE IF NOT EXISTS marketplace_submissions (
  submission_id TEXT PRIMARY KEY,
  seller_account_id TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS marketplace_payout_accounts (
  account_id TEXT PRIMARY KEY,
  payout_account_id TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 0,
  link_digest TEXT,
  link_expires_at INTEGER
);
)sql";

// The server's own catalogue; kept when a listing of the same id exists.
constexpr const char* kCatalogue = R"sql(
INSERT OR IGNORE INTO marketplace_listings
  (listing_id, seller_account_id, author_name, name, description, category, tags, price_cents, download_count, created_at)
VALUES
  ('budget-coach', NULL, 'Wexo', 'Budget Coach',
   'Checks each month''s spending against your budgets and says where the money went.', 'Budgeting',
   '["budget","monthly","coach"]', 0, 0, 1767225600),
  ('subscription-auditor', NULL, 'Wexo', 'Subscription Auditor',
   'Lists every recurring charge and flags the ones you have stopped using.', 'Subscriptions',
   '["subscriptions","recurring","savings"]', 0, 0, 1767225600),
  ('debt-snowball', NULL, 'Wexo', 'Debt Snowball',
   'Plans the order in which to pay off your loans and cards.', 'Debt',
   '["debt","loans","plan"]', 0, 0, 1767225600),
  ('tax-prep-helper', NULL, 'Wexo', 'Tax Prep Helper',
   'Gathers the year''s deductible spending by category for your tax return.', 'Tax',
   '["tax","deductions","yearly"]', 499, 0, 1767225600),
  ('travel-planner', NULL, 'Wexo', 'Travel Planner',
   'Sets a savings goal for a trip and tracks the spending while you travel.', 'Travel',
   '["travel","goals","savings"]', 299, 0, 1767225600);
)sql";

// Stops after the alias `l` so that callers can append WHERE or ORDER BY. The rating travels as a
// whole number of tenths, which listing_json divides by 10: ratings 4, 4 and 5 average 4.33,
// become 43 here and 4.3 in the JSON. Without reviews AVG is NULL, and COALESCE turns it into 0.
constexpr const char* kListingColumns =
    "SELECT l.listing_id, l.seller_account_id, l.author_name, l.name, l.description, l.category, l.tags, "
    "l.price_cents, l.download_count, strftime('%Y-%m-%dT%H:%M:%SZ', l.created_at, 'unixepoch'), "
    "(SELECT COUNT(*) FROM marketplace_reviews r WHERE r.listing_id = l.listing_id), "
    "(SELECT CAST(ROUND(COALESCE(AVG(r.rating), 0) * 10) AS INTEGER) FROM marketplace_reviews r "
    " WHERE r.listing_id = l.listing_id) "
    "FROM marketplace_listings l";

// The RETURNING list of put_review repeats these five columns in the same order, because
// review_json reads both.
constexpr const char* kReviewColumns =
    "SELECT review_id, user_name, rating, comment, strftime('%Y-%m-%dT%H:%M:%SZ', created_at, 'unixepoch') "
    "FROM marketplace_reviews";

// Keeps SQL NULL apart from an empty string: a review without a comment gives null, one with an
// empty comment gives "".
json optional_text(const Statement& row, int column) {
  return row.is_null(column) ? json(nullptr) : json(row.text(column));
}

json listing_json(const Statement& row) {
  // With exceptions off, text that does not parse yields a discarded value, which is not an array,
  // so the listing shows an empty tag list instead of failing the whole request.
  json tags = json::parse(row.text(6), nullptr, /*allow_exceptions=*/false);
  const std::string id = row.text(0);
  return {{"listing_id", id},
          {"skill_id", id},
          {"author", {{"name", row.text(2)}, {"account_id", optional_text(row, 1)}}},
          {"name", row.text(3)},
          {"description", row.text(4)},
          {"category", row.text(5)},
          {"tags", tags.is_array() ? tags : json::array()},  // written by this store as a list
          {"price_cents", row.integer(7)},
          {"download_count", row.integer(8)},
          {"created_at", row.text(9)},
          {"review_count", row.integer(10)},
          {"rating", static_cast<double>(row.integer(11)) / 10.0}};
}

json review_json(const Statement& row) {
  return {{"review_id", row.text(0)},
          {"user_name", row.text(1)},
          {"rating", row.integer(2)},
          {"comment", optional_text(row, 3)},
          {"created_at", row.text(4)}};
}

// Maps each row while the statement stands on it, since the next step replaces the row. No rows at
// all is a success with an empty list; a failure partway drops the rows read so far and returns
// the failure alone.
template <class Map>
Result<std::vector<json>> all_rows(Statement& statement, Map map) {
  std::vector<json> rows;
  int rc = SQLITE_ROW;
  while ((rc = statement.step()) == SQLITE_ROW) rows.push_back(map(statement));
  if (rc != SQLITE_DONE) return statement.failure();
  return rows;
}

// Runs a statement that writes and says whether it changed a row.
Result<bool> changed_any(sqlite3* db, Statement& write) {
  // sqlite3_changes reports the connection's latest INSERT, UPDATE or DELETE, so it has to be read
  // before another write runs; the lock held by the callers ensures that. A DELETE that matches
  // nothing, or an insert skipped by DO NOTHING, counts 0 and gives false.
  if (Status done = write.run(); !done) return std::move(done).take_error();
  return sqlite3_changes(db) > 0;
}

// Ends the transaction that `outcome` came from: commits it when the
// outcome is a value, else rolls it back and keeps the failure.
Result<bool> finish_transaction(sqlite3* db, Result<bool> outcome) {
  // A value of false commits as well: it means that no row matched, and the transaction still has
  // to end before the connection can begin another.
  if (outcome) {
    Status committed = exec_sql(db, kMarketplaceDatabase, "COMMIT");
    if (committed) return outcome;
    // COMMIT can fail and leave the transaction open, for example when the database is busy.
    // Falling through to ROLLBACK closes it, as otherwise the next BEGIN on this single connection
    // would be refused.
    outcome = std::move(committed).take_error();
  }
  (void)exec_sql(db, kMarketplaceDatabase, "ROLLBACK");  // the failure kept above is what the caller sees
  return outcome;
}

}  // namespace

Result<std::unique_ptr<MarketplaceStore>> MarketplaceStore::open(const std::filesystem::path& file) {
  Result<Database> db = open_database(file, kMarketplaceDatabase, kMarketplaceSchema);
  if (!db) return std::move(db).take_error();
  // Runs at each open, not just the first. A catalogue row that is present is skipped and keeps
  // its download count, while one that is absent is inserted again.
  if (Status seeded = exec_sql(db->get(), kMarketplaceDatabase, kCatalogue); !seeded)
    return std::move(seeded).take_error();
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<MarketplaceStore>(new MarketplaceStore(std::move(*db)));
}

Result<std::vector<json>> MarketplaceStore::listings() {
  std::lock_guard lock(mutex_);
  // Name and then id break ties, so listings with equal download counts keep a fixed order from
  // one call to the next.
  const std::string sql = std::string(kListingColumns) + " ORDER BY l.download_count DESC, l.name, l.listing_id";
  Statement all(db_.get(), kMarketplaceDatabase, sql.c_str(), {});
  return all_rows(all, listing_json);
}

Result<std::optional<json>> MarketplaceStore::listing(std::string_view listing_id) {
  std::lock_guard lock(mutex_);
  const std::string sql = std::string(kListingColumns) + " WHERE l.listing_id = ?1";
  Statement one(db_.get(), kMarketplaceDatabase, sql.c_str(), {listing_id});
  const int rc = one.step();
  // DONE on the first step means that no row has this id, which is a success with an empty
  // optional and not a failure.
  if (rc == SQLITE_DONE) return std::optional<json>();
  if (rc != SQLITE_ROW) return one.failure();
  return std::optional<json>(listing_json(one));
}

// The id comes from the caller and is the primary key, so adding one that exists fails and leaves
// the stored row alone. The download count is not in the column list and starts at its default of
// 0.
Status MarketplaceStore::add_listing(const Listing& listing, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // Tags are stored as one JSON text, which listing_json parses back. The replace handler
  // substitutes invalid UTF-8, where the default handler would throw.
  const std::string tags = json(listing.tags).dump(-1, ' ', false, json::error_handler_t::replace);
  const SqlValue seller = listing.seller_account_id ? SqlValue(std::string_view(*listing.seller_account_id))
                                                    : SqlValue(nullptr);
  return Statement(db_.get(), kMarketplaceDatabase,
                   "INSERT INTO marketplace_listings (listing_id, seller_account_id, author_name, name, description, "
                   "category, tags, price_cents, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                   {listing.listing_id, seller, listing.author_name, listing.name, listing.description,
                    listing.category, tags, listing.price_cents, now})
      .run();
}

Result<bool> MarketplaceStore::remove_listing(std::string_view seller_account_id, std::string_view listing_id) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_.get();
  // IMMEDIATE takes the write lock at the start, so a competing writer on another connection shows
  // up here, before anything has changed, and not between the two deletes.
  if (Status begun = exec_sql(db, kMarketplaceDatabase, "BEGIN IMMEDIATE"); !begun)
    return std::move(begun).take_error();
  // Ownership is checked by the DELETE itself, so no separate lookup can go stale. A catalogue row
  // has a NULL seller, and NULL never equals a bound id, so this cannot remove one.
  Statement removal(db, kMarketplaceDatabase,
                    "DELETE FROM marketplace_listings WHERE listing_id = ?1 AND seller_account_id = ?2",
                    {listing_id, seller_account_id});
  Result<bool> removed = changed_any(db, removal);
  // Reviews go only once the listing row has gone; a wrong seller leaves them in place. If this
  // second delete fails, `removed` becomes the failure and the rollback brings the listing back.
  if (removed && *removed) {
    Statement reviews(db, kMarketplaceDatabase, "DELETE FROM marketplace_reviews WHERE listing_id = ?1", {listing_id});
    if (Status done = reviews.run(); !done) removed = std::move(done).take_error();
  }
  return finish_transaction(db, std::move(removed));
}

Result<std::vector<json>> MarketplaceStore::reviews(std::string_view listing_id) {
  std::lock_guard lock(mutex_);
  const std::string sql = std::string(kReviewColumns) + " WHERE listing_id = ?1 ORDER BY created_at DESC, review_id";
  Statement all(db_.get(), kMarketplaceDatabase, sql.c_str(), {listing_id});
  return all_rows(all, review_json);
}

// A first review takes the fresh id. A later one by the same account hits the UNIQUE pair and
// updates the existing row, which keeps its old review_id and drops the new one. Its created_at
// moves to `now`, so the edited review sorts as a new one in reviews().
Result<json> MarketplaceStore::put_review(std::string_view listing_id, std::string_view account_id,
                                          std::string_view user_name, std::int64_t rating,
                                          const std::optional<std::string>& comment, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const std::string review_id = new_uuid_v4();
  const SqlValue comment_value = comment ? SqlValue(std::string_view(*comment)) : SqlValue(nullptr);
  const std::string sql = "INSERT INTO marketplace_reviews (review_id, listing_id, account_id, user_name, rating, "
                          "comment, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                          "ON CONFLICT (listing_id, account_id) DO UPDATE SET user_name = excluded.user_name, "
                          "rating = excluded.rating, comment = excluded.comment, created_at = excluded.created_at "
                          "RETURNING review_id, user_name, rating, comment, "
                          "strftime('%Y-%m-%dT%H:%M:%SZ', created_at, 'unixepoch')";
  Statement upsert(db_.get(), kMarketplaceDatabase, sql.c_str(),
                   {review_id, listing_id, account_id, user_name, rating, comment_value, now});
  if (upsert.step() != SQLITE_ROW) return upsert.failure();
  // The row has to be read before the next step, which moves the statement off it.
  json review = review_json(upsert);
  // Stepping on to DONE completes the statement, and with it the implicit transaction, so an error
  // at that point is returned instead of a review that was not kept.
  if (upsert.step() != SQLITE_DONE) return upsert.failure();
  return review;
}

// The refund date is computed on read from kRefundWindowSeconds, the constant balance() uses, so
// the two agree. A purchase at 2026-01-01T00:00:00Z gives 2026-01-08T00:00:00Z. Changing the
// constant shifts the date for purchases already made.
Result<std::vector<json>> MarketplaceStore::purchases(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  Statement all(db_.get(), kMarketplaceDatabase,
                "SELECT purchase_id, listing_id, skill_name, price_cents, "
                "strftime('%Y-%m-%dT%H:%M:%SZ', purchased_at, 'unixepoch'), installed, "
                "strftime('%Y-%m-%dT%H:%M:%SZ', purchased_at + ?2, 'unixepoch') "
                "FROM marketplace_purchases WHERE account_id = ?1 ORDER BY purchased_at DESC, purchase_id",
                {account_id, kRefundWindowSeconds});
  return all_rows(all, [](const Statement& row) {
    return json{{"purchase_id", row.text(0)},
                {"listing_id", row.text(1)},
                {"skill_name", row.text(2)},
                {"price_cents", row.integer(3)},
                {"purchased_at", row.text(4)},
                {"status", "completed"},
                {"installed", row.integer(5) != 0},
                {"refund_eligible_until", row.text(6)}};
  });
}

Result<bool> MarketplaceStore::has_purchase(std::string_view account_id, std::string_view listing_id) {
  std::lock_guard lock(mutex_);
  Statement found(db_.get(), kMarketplaceDatabase,
                  "SELECT 1 FROM marketplace_purchases WHERE account_id = ?1 AND listing_id = ?2",
                  {account_id, listing_id});
  // Both ROW and DONE are answers here, bought or not bought; other codes are failures.
  const int rc = found.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return found.failure();
  return rc == SQLITE_ROW;
}

// Takes the listing as JSON in the shape listing_json gives and copies name, seller and price from
// it without reading the table again, so the price recorded is the one the caller holds.
Result<bool> MarketplaceStore::add_purchase(std::string_view account_id, const json& listing, bool installed,
                                            std::int64_t now) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_.get();
  const std::string listing_id = listing.value("listing_id", "");
  const std::string name = listing.value("name", "");
  // On a const json, operator[] does not add a missing key, so `author` with its `account_id` must
  // be present. A null account_id, as catalogue listings have, is stored as SQL NULL and counts
  // towards no seller's balance.
  const json& seller = listing["author"]["account_id"];
  const std::string seller_id = seller.is_string() ? seller.get<std::string>() : std::string();
  const std::string purchase_id = new_uuid_v4();
  if (Status begun = exec_sql(db, kMarketplaceDatabase, "BEGIN IMMEDIATE"); !begun)
    return std::move(begun).take_error();
  // A repeated purchase meets the UNIQUE pair and does nothing: the first price, time and
  // installed flag stay, and changed_any gives false.
  Statement insert(db, kMarketplaceDatabase,
                   "INSERT INTO marketplace_purchases (purchase_id, account_id, listing_id, skill_name, "
                   "seller_account_id, price_cents, purchased_at, installed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                   "ON CONFLICT (account_id, listing_id) DO NOTHING",
                   {purchase_id, account_id, listing_id, name,
                    seller.is_string() ? SqlValue(std::string_view(seller_id)) : SqlValue(nullptr),
                    listing.value("price_cents", std::int64_t{0}), now, std::int64_t{installed ? 1 : 0}});
  Result<bool> added = changed_any(db, insert);
  // The download is counted only for a new purchase, in the same transaction, so the two are
  // stored together or not at all. If the listing has been deleted meanwhile, the UPDATE matches
  // no row and the purchase still stands.
  if (added && *added) {
    Statement count(db, kMarketplaceDatabase,
                    "UPDATE marketplace_listings SET download_count = download_count + 1 WHERE listing_id = ?1",
                    {listing_id});
    if (Status done = count.run(); !done) added = std::move(done).take_error();
  }
  return finish_transaction(db, std::move(added));
}

// Succeeds even when the account has no such purchase, since an UPDATE that matches nothing is no
// error. Repeating it changes nothing.
Status MarketplaceStore::mark_installed(std::string_view account_id, std::string_view listing_id) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kMarketplaceDatabase,
                   "UPDATE marketplace_purchases SET installed = 1 WHERE account_id = ?1 AND listing_id = ?2",
                   {account_id, listing_id})
      .run();
}

Status MarketplaceStore::add_submission(std::string_view submission_id, std::string_view seller_account_id,
                                        std::string_view name, std::int64_t now) {
  std::lock_guard lock(mutex_);
  return Statement(db_.get(), kMarketplaceDatabase,
                   "INSERT INTO marketplace_submissions (submission_id, seller_account_id, name, created_at) "
                   "VALUES (?1, ?2, ?3, ?4)",
                   {submission_id, seller_account_id, name, now})
      .run();
}

// A single DELETE is atomic on its own, so this needs no explicit transaction, unlike
// remove_listing.
Result<bool> MarketplaceStore::remove_submission(std::string_view seller_account_id, std::string_view submission_id) {
  std::lock_guard lock(mutex_);
  Statement removal(db_.get(), kMarketplaceDatabase,
                    "DELETE FROM marketplace_submissions WHERE submission_id = ?1 AND seller_account_id = ?2",
                    {submission_id, seller_account_id});
  return changed_any(db_.get(), removal);
}

Result<std::optional<PayoutAccount>> MarketplaceStore::payout_account(std::string_view account_id) {
  std::lock_guard lock(mutex_);
  Statement found(db_.get(), kMarketplaceDatabase,
                  "SELECT payout_account_id, active FROM marketplace_payout_accounts WHERE account_id = ?1",
                  {account_id});
  const int rc = found.step();
  if (rc == SQLITE_DONE) return std::optional<PayoutAccount>();
  if (rc != SQLITE_ROW) return found.failure();
  return std::optional<PayoutAccount>(PayoutAccount{found.text(0), found.integer(1) != 0});
}

// On a repeat call only the link columns are overwritten: the stored payout_account_id and the
// active flag stay, and the new id passed in is dropped. The row holds one digest, so a new link
// ends the previous one. Callers must use the returned id, not the one they offered.
Result<PayoutAccount> MarketplaceStore::open_onboarding(std::string_view account_id,
                                                        std::string_view new_payout_account_id,
                                                        std::string_view link_digest, std::int64_t link_expires_at) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_.get(), kMarketplaceDatabase,
                   "INSERT INTO marketplace_payout_accounts (account_id, payout_account_id, link_digest, "
                   "link_expires_at) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (account_id) DO UPDATE SET "
                   "link_digest = excluded.link_digest, link_expires_at = excluded.link_expires_at "
                   "RETURNING payout_account_id, active",
                   {account_id, new_payout_account_id, link_digest, link_expires_at});
  if (upsert.step() != SQLITE_ROW) return upsert.failure();
  PayoutAccount account{upsert.text(0), upsert.integer(1) != 0};
  if (upsert.step() != SQLITE_DONE) return upsert.failure();
  return account;
}

// Checking and clearing the link happen in one UPDATE, so of two openings of the same link only
// the first changes a row and the second gives false. A link whose expiry equals `now` is already
// refused.
Result<bool> MarketplaceStore::complete_onboarding(std::string_view link_digest, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement update(db_.get(), kMarketplaceDatabase,
                   "UPDATE marketplace_payout_accounts SET active = 1, link_digest = NULL, link_expires_at = NULL "
                   "WHERE link_digest = ?1 AND link_expires_at > ?2",
                   {link_digest, now});
  return changed_any(db_.get(), update);
}

// A sale is held while purchased_at + 604800 is greater than `now`. One made at 1000000 is held
// through 1604799 and available from 1604800, so each sale falls in exactly one of the two sums.
// The seller id is read from the purchase, so sales of a deleted listing still count.
Result<Balance> MarketplaceStore::balance(std::string_view seller_account_id, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement sums(db_.get(), kMarketplaceDatabase,
                 "SELECT COALESCE(SUM(CASE WHEN purchased_at + ?2 > ?3 THEN price_cents ELSE 0 END), 0), "
                 "COALESCE(SUM(CASE WHEN purchased_at + ?2 > ?3 THEN 0 ELSE price_cents END), 0) "
                 "FROM marketplace_purchases WHERE seller_account_id = ?1",
                 {seller_account_id, kRefundWindowSeconds, now});
  // An aggregate without GROUP BY yields one row even for a seller without sales, where COALESCE
  // turns the NULL sums into 0. Anything but a row is therefore a failure.
  if (sums.step() != SQLITE_ROW) return sums.failure();
  return Balance{.held_cents = sums.integer(0), .available_cents = sums.integer(1)};
}

}  // namespace wexo::server
