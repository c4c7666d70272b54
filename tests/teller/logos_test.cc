// The merchant logo cache: stored images, not-found marks that hide them,
// passing marks that last an hour, exact domain keys, and errors that turn
// into negative answers.
#include "teller/cache/logos.h"

#include <gtest/gtest.h>

#include <string>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Checks the logo cache through its two readers, is_logo_cached and get_cached_logo, after each
// kind of write: an image, a lasting not-found mark and a passing mark. The readers answer
// different questions, since a marked domain counts as cached yet gives no logo. The tests age
// marks by rewriting fetched_at instead of waiting, and provoke errors with temporary triggers or
// by renaming the table away. Raw columns are read where the readers alone can't show what was
// stored.
class LogosTest : public testing::StoreTest {};

// The length is given because construction from a plain C string would stop at the first NUL,
// after 8 of the 16 bytes.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);  // with NUL bytes inside

// The column text goes into the SELECT unquoted, so an expression such as typeof(logo_data) works
// as well as a name. A NULL comes back as "<null>".
std::string logo_column(const char* column, const char* domain) {
  return store_text(std::string("SELECT ") + column + " FROM merchant_logos WHERE domain = '" + domain + "'");
}

TEST_F(LogosTest, StoredLogoComesBackByteForByte) {
  EXPECT_FALSE(is_logo_cached("shop.com"));
  EXPECT_FALSE(get_cached_logo("shop.com"));
  cache_logo("shop.com", kPng, "image/png");
  EXPECT_TRUE(is_logo_cached("shop.com"));
  auto logo = get_cached_logo("shop.com");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->bytes, kPng);
  EXPECT_EQ(logo->content_type, "image/png");
  EXPECT_EQ(logo_column("typeof(logo_data)", "shop.com"), "blob");
  EXPECT_EQ(logo_column("not_found", "shop.com"), "0");

  // A second image for the same domain replaces both bytes and content type in the one row, so
  // nothing of the PNG may remain.
  cache_logo("shop.com", "<svg/>", "image/svg+xml");
  logo = get_cached_logo("shop.com");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->bytes, "<svg/>");
  EXPECT_EQ(logo->content_type, "image/svg+xml");
  EXPECT_EQ(store_count("merchant_logos"), 1);

  cache_logo("empty.com", "", "image/png");
  logo = get_cached_logo("empty.com");
  ASSERT_TRUE(logo) << "an empty image is an image, not a missing one";
  EXPECT_EQ(logo->bytes, "");
}

TEST_F(LogosTest, NotFoundMarkAnswersCachedButGivesNoLogo) {
  cache_logo_not_found("gone.com");
  EXPECT_TRUE(is_logo_cached("gone.com"));
  EXPECT_FALSE(get_cached_logo("gone.com"));
  EXPECT_EQ(logo_column("content_type", "gone.com"), "image/png");
  EXPECT_EQ(logo_column("logo_data", "gone.com"), "<null>");

  store_exec("UPDATE merchant_logos SET fetched_at = '2000-01-01 00:00:00'");
  EXPECT_TRUE(is_logo_cached("gone.com")) << "nothing expires a mark";
}

TEST_F(LogosTest, PassingMarkCountsForAnHour) {
  cache_logo_retry_later("flaky.com");
  EXPECT_TRUE(is_logo_cached("flaky.com"));
  EXPECT_FALSE(get_cached_logo("flaky.com"));
  // 59 and 61 minutes stand on either side of the one-hour limit. The ages are computed by
  // SQLite's datetime('now'), which is UTC, so the stored stamps have to be UTC too.
  store_exec("UPDATE merchant_logos SET fetched_at = datetime('now', '-59 minutes')");
  EXPECT_TRUE(is_logo_cached("flaky.com"));
  store_exec("UPDATE merchant_logos SET fetched_at = datetime('now', '-61 minutes')");
  EXPECT_FALSE(is_logo_cached("flaky.com")) << "an hour later the domain is asked again";
  cache_logo_retry_later("flaky.com");
  EXPECT_TRUE(is_logo_cached("flaky.com")) << "a new failure sets a new hour";
  // The lasting mark takes over the row of the passing one. If the row kept its passing state, the
  // stamp from the year 2000 below would make it count as expired.
  cache_logo_not_found("flaky.com");
  store_exec("UPDATE merchant_logos SET fetched_at = '2000-01-01 00:00:00'");
  EXPECT_TRUE(is_logo_cached("flaky.com")) << "a not-found mark lasts";
  cache_logo("flaky.com", kPng, "image/png");
  EXPECT_TRUE(get_cached_logo("flaky.com"));
}

TEST_F(LogosTest, MarkHidesAStoredLogoUntilTheNextOne) {
  cache_logo("shop.com", kPng, "image/png");
  store_exec("UPDATE merchant_logos SET fetched_at = '2000-01-01 00:00:00'");
  cache_logo_not_found("shop.com");
  EXPECT_FALSE(get_cached_logo("shop.com"));
  EXPECT_TRUE(is_logo_cached("shop.com"));
  // 16 is the full length of kPng, so the mark left the image data in the row and get_cached_logo
  // has to heed the mark rather than the presence of bytes.
  EXPECT_EQ(logo_column("length(logo_data)", "shop.com"), "16") << "the bytes stay, only marked";
  EXPECT_NE(logo_column("fetched_at", "shop.com"), "2000-01-01 00:00:00");

  cache_logo("shop.com", "new", "image/webp");
  auto logo = get_cached_logo("shop.com");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->bytes, "new");
  EXPECT_EQ(logo->content_type, "image/webp");
}

TEST_F(LogosTest, DomainsAreExactKeys) {
  cache_logo("shop.com", kPng, "image/png");
  EXPECT_FALSE(is_logo_cached("Shop.com"));
  EXPECT_FALSE(is_logo_cached("shop.com "));
  // The mark goes into a row of its own under the capitalised spelling, so it can't hide the logo
  // of "shop.com", and the table ends with two rows.
  cache_logo_not_found("Shop.com");
  EXPECT_TRUE(get_cached_logo("shop.com"));
  EXPECT_FALSE(get_cached_logo("Shop.com"));
  EXPECT_EQ(store_count("merchant_logos"), 2);
}

TEST_F(LogosTest, ErrorsAreDroppedByWritersAndNegativeForReaders) {
  cache_logo("shop.com", kPng, "image/png");
  // Both kinds of write are refused: "new.com" and "other.com" would be new rows, while the mark
  // for "shop.com" would change a stored one.
  store_exec(
      "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON merchant_logos BEGIN SELECT RAISE(ABORT, 'boom'); END;"
      "CREATE TEMP TRIGGER refuse_update BEFORE UPDATE ON merchant_logos BEGIN SELECT RAISE(ABORT, 'boom'); END;");
  cache_logo("new.com", kPng, "image/png");
  cache_logo_not_found("other.com");
  cache_logo_not_found("shop.com");
  store_exec("DROP TRIGGER temp.refuse_insert; DROP TRIGGER temp.refuse_update;");
  EXPECT_EQ(store_count("merchant_logos"), 1);
  EXPECT_TRUE(get_cached_logo("shop.com")) << "the refused mark changed nothing";

  store_exec("ALTER TABLE merchant_logos RENAME TO merchant_logos_away");
  cache_logo("new.com", kPng, "image/png");
  // Both answers are taken while the table is away and checked only after it has its name back, so
  // the closing check can show that the stored logo was there all along.
  const bool cached = is_logo_cached("shop.com");
  const bool has_logo = get_cached_logo("shop.com").has_value();
  store_exec("ALTER TABLE merchant_logos_away RENAME TO merchant_logos");
  EXPECT_FALSE(cached);
  EXPECT_FALSE(has_logo);
  EXPECT_TRUE(log_.messages().empty());
  EXPECT_TRUE(is_logo_cached("shop.com"));
}

}  // namespace
}  // namespace wexo::teller::cache
