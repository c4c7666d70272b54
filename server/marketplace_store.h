// The marketplace's catalogue and what each account did with it, kept in
// the account server's database file through a connection of this store's
// own: listings (a small catalogue of the server's own, seeded when the
// table is made, beside the listings of sellers), reviews, purchases, the
// sellers' submissions and their payout accounts.
//
// Invariants:
//   1. One connection, guarded by one non-re-entrant mutex; no operation
//      calls another, so each runs as one unit under the lock.
//   2. At most one review per account and listing (a new one replaces it)
//      and at most one purchase per account and listing.
//   3. A purchase keeps the listing's name, seller and price as they were
//      when it was made, so it outlives the listing.
//   4. An onboarding link is stored only as its digest, and serves once.
// Times are seconds since the Unix epoch (UTC); the JSON of a row gives
// them as "YYYY-MM-DDTHH:MM:SSZ". Every operation fails with the engine's
// message. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "server/sqlite_db.h"

namespace wexo::server {

// How long after a purchase its money stays held for a refund.
inline constexpr std::int64_t kRefundWindowSeconds = 7 * 24 * 60 * 60;

struct Listing {
  std::string listing_id;
  std::optional<std::string> seller_account_id;  // none: the server's own catalogue
  std::string author_name;
  std::string name;
  std::string description;
  std::string category;
  std::vector<std::string> tags;
  std::int64_t price_cents = 0;
};

struct PayoutAccount {
  std::string payout_account_id;  // "acct_test_..."
  bool active = false;            // the onboarding link has been opened
};

struct Balance {
  std::int64_t held_cents = 0;       // sales still inside their refund window
  std::int64_t available_cents = 0;  // sales past it
};

class MarketplaceStore {
 public:
  // Opens `file` (the account database), makes the tables when missing and
  // seeds the server's own catalogue into a new listings table.
  static Result<std::unique_ptr<MarketplaceStore>> open(const std::filesystem::path& file);

  MarketplaceStore(const MarketplaceStore&) = delete;
  MarketplaceStore& operator=(const MarketplaceStore&) = delete;

  // Every listing as JSON ({"listing_id", "skill_id", "name", "description",
  // "category", "tags", "price_cents", "download_count", "rating",
  // "review_count", "author": {"name", "account_id"}, "created_at"}), most
  // downloaded first, then by name.
  Result<std::vector<json>> listings();
  // One listing's JSON, or nothing.
  Result<std::optional<json>> listing(std::string_view listing_id);
  // Adds a listing (a seller's, or one of the catalogue), `now` its time.
  Status add_listing(const Listing& listing, std::int64_t now);
  // Removes the seller's listing with its reviews; false when the seller has
  // no listing of that id.
  Result<bool> remove_listing(std::string_view seller_account_id, std::string_view listing_id);

  // The listing's reviews, newest first: {"review_id", "user_name",
  // "rating", "comment", "created_at"}.
  Result<std::vector<json>> reviews(std::string_view listing_id);
  // Stores the account's review of the listing, replacing an earlier one,
  // and gives its JSON.
  Result<json> put_review(std::string_view listing_id, std::string_view account_id, std::string_view user_name,
                          std::int64_t rating, const std::optional<std::string>& comment, std::int64_t now);

  // The account's purchases, newest first: {"purchase_id", "listing_id",
  // "skill_name", "price_cents", "purchased_at", "status", "installed",
  // "refund_eligible_until"}.
  Result<std::vector<json>> purchases(std::string_view account_id);
  // Whether the account has bought the listing.
  Result<bool> has_purchase(std::string_view account_id, std::string_view listing_id);
  // Records the purchase of `listing` (one more download of it); false,
  // changing nothing, when the account has one already.
  Result<bool> add_purchase(std::string_view account_id, const json& listing, bool installed, std::int64_t now);
  Status mark_installed(std::string_view account_id, std::string_view listing_id);

  // Adds a seller's submission.
  Status add_submission(std::string_view submission_id, std::string_view seller_account_id, std::string_view name,
                        std::int64_t now);
  // False when the seller has no submission of that id.
  Result<bool> remove_submission(std::string_view seller_account_id, std::string_view submission_id);

  // The account's payout account, or nothing before its first onboarding.
  Result<std::optional<PayoutAccount>> payout_account(std::string_view account_id);
  // Makes the account's payout account (id `new_payout_account_id`) when it
  // has none, and stores `link_digest` as its one open onboarding link until
  // `link_expires_at`; gives the account.
  Result<PayoutAccount> open_onboarding(std::string_view account_id, std::string_view new_payout_account_id,
                                        std::string_view link_digest, std::int64_t link_expires_at);
  // Activates the payout account whose open link has `link_digest` and is
  // still valid at `now`, closing the link; false when there is none.
  Result<bool> complete_onboarding(std::string_view link_digest, std::int64_t now);
  // The seller's sales at `now`.
  Result<Balance> balance(std::string_view seller_account_id, std::int64_t now);

 private:
  explicit MarketplaceStore(Database db) : db_(std::move(db)) {}

  std::mutex mutex_;
  Database db_;  // guarded by mutex_
};

}  // namespace wexo::server
