#include "teller/dashboard/live_bills.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace wexo::teller::dashboard {
namespace {

using bills_calendar::BillSource;

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::uint32_t kUnlisted = 0x80000000u;  // marks a place in `unlisted`

std::string_view category_or_uncategorized(const std::string& category) {
  return category.empty() ? std::string_view("Uncategorized") : std::string_view(category);
}

std::string_view found_or(const finance::CategoryMap& categories, const std::string& id, std::string_view otherwise) {
  const auto found = categories.find(id);
  return found == categories.end() ? otherwise : category_or_uncategorized(found->second);
}

BillSource listed_source(const ListedRows& rows, std::size_t at) {
  const TellerTransaction& tx = rows.transactions[at];
  const RowPlace& place = rows.places[at];
  // A stored row carries the category it was read with; a new one, the
  // bank's, which the store does not list as its category.
  std::string_view category = tx.category;
  if (place.written) {
    const std::string* written = shown_category(rows.written, at);
    category = written ? category_or_uncategorized(*written) : std::string_view("Uncategorized");
  } else if (place.fresh) {
    category = found_or(rows.fresh, tx.id, "Uncategorized");
  }
  return BillSource{tx.account_id, tx.amount, tx.date,        tx.description, tx.tx_type,
                    tx.status,     category,  place.excluded, place.imported};
}

BillSource unlisted_source(const CachedTransaction& tx) {
  return BillSource{tx.account_id,  tx.amount,   tx.date,
                    tx.description, tx.tx_type,  tx.status,
                    tx.category,    tx.excluded, tx.source_type == "import"};
}

}  // namespace

void each_listed_bill_source(const ListedRows& rows, const std::function<void(const BillSource&)>& take) {
  // The stored rows by their place in the store's order: a listed position,
  // an unlisted one, or none (a removed twin).
  std::vector<std::uint32_t> by_order(rows.stored_count, kNone);
  std::vector<std::size_t> fresh;
  for (std::size_t at = 0; at < rows.transactions.size(); ++at) {
    const RowPlace& place = rows.places[at];
    if (place.fresh) {
      fresh.push_back(at);
    } else {
      by_order[place.order] = static_cast<std::uint32_t>(at);
    }
  }
  for (std::size_t at = 0; at < rows.unlisted.size(); ++at) {
    by_order[rows.unlisted[at].order] = kUnlisted | static_cast<std::uint32_t>(at);
  }
  // New rows were stored last, so on a date they come before the stored
  // ones, the last stored first.
  std::sort(fresh.begin(), fresh.end(), [&rows](std::size_t a, std::size_t b) {
    const std::string& x = rows.transactions[a].date;
    const std::string& y = rows.transactions[b].date;
    if (x != y) return y < x;
    return rows.places[b].order < rows.places[a].order;
  });

  auto next_fresh = fresh.begin();
  for (const std::uint32_t slot : by_order) {
    if (slot == kNone) continue;
    const BillSource source =
        slot & kUnlisted ? unlisted_source(rows.unlisted[slot & ~kUnlisted].tx) : listed_source(rows, slot);
    for (; next_fresh != fresh.end() && !(rows.transactions[*next_fresh].date < source.date); ++next_fresh) {
      take(listed_source(rows, *next_fresh));
    }
    take(source);
  }
  for (; next_fresh != fresh.end(); ++next_fresh) take(listed_source(rows, *next_fresh));
}

}  // namespace wexo::teller::dashboard
