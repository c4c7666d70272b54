#include "teller/imports/fingerprint.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <vector>

#include "common/hex.h"
#include "common/money.h"
#include "common/text.h"
#include "teller/cache/store_version.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::imports {
namespace {

bool is_white_space(UChar32 c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(c);
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// normalize_description of a text that is all ASCII, in one pass: most
// bank lines are, and every row of an import and every stored transaction
// is keyed.
std::string normalize_ascii_description(std::string_view description) {
  std::string words;
  words.reserve(description.size());
  bool blank_pending = false;
  for (const char c : description) {
    if (is_white_space(static_cast<unsigned char>(c))) {
      blank_pending = !words.empty();
    } else if (is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      if (blank_pending) words += ' ';
      blank_pending = false;
      words += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return words;
}

// The fingerprints of `rows`, made on kKeyingThreads threads at once.
constexpr std::size_t kKeyingThreads = 4;

std::unordered_set<std::string> keys_of(const std::vector<cache::TransactionKeyFields>& rows) {
  const std::size_t part = (rows.size() + kKeyingThreads - 1) / kKeyingThreads;
  std::vector<std::future<std::vector<std::string>>> parts;
  for (std::size_t start = 0; start < rows.size(); start += part) {
    parts.push_back(std::async(std::launch::async, [&rows, start, end = std::min(start + part, rows.size())] {
      std::vector<std::string> keys;
      keys.reserve(end - start);
      for (std::size_t i = start; i < end; ++i) {
        keys.push_back(fingerprint(rows[i].date, rows[i].description, parse_decimal(rows[i].amount).value_or(0)));
      }
      return keys;
    }));
  }
  std::unordered_set<std::string> keys;
  keys.reserve(rows.size());
  for (auto& keyed : parts) {
    for (std::string& key : keyed.get()) keys.insert(std::move(key));
  }
  return keys;
}

}  // namespace

std::string normalize_description(std::string_view description) {
  if (is_ascii(description)) return normalize_ascii_description(description);
  std::string kept;
  kept.reserve(description.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(description.data());
  const auto length = static_cast<std::int32_t>(description.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0) continue;  // an ill-formed byte is neither letter nor space
    if (is_white_space(c)) {
      kept += ' ';
    } else if (is_alphanumeric(static_cast<char32_t>(c))) {
      if (c < 0x80) {
        kept += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      } else {
        kept.append(description.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
      }
    }
  }
  return join_words(split_words(kept));
}

std::string fingerprint(std::string_view date, std::string_view description, double amount) {
  return fingerprint_of_cents(date, description, format_fixed(std::fabs(amount), 2));
}

std::string fingerprint_of_cents(std::string_view date, std::string_view description,
                                 std::string_view absolute_amount) {
  std::string key;
  key.reserve(date.size() + absolute_amount.size() + description.size() + 2);
  key += date;
  key += '|';
  key += absolute_amount;
  key += '|';
  key += normalize_description(description);
  return sha256_hex(key);
}

Result<StoredKeys> stored_fingerprints() {
  // Validation and the commit after it meet the same store: the keys are
  // made once while it does not change.
  static cache::KeptWhileUnchanged<std::unordered_set<std::string>> kept;
  auto version = cache::read_store_version();
  return kept.get(version ? std::optional(*version) : std::nullopt,
                  []() -> Result<std::unordered_set<std::string>> {
                    // The three key fields alone, not the common loader's
                    // whole records; keyed after the reading, in a few
                    // parts at once.
                    std::vector<cache::TransactionKeyFields> rows;
                    Status read = cache::for_each_transaction_key_fields(
                        [&rows](const cache::TransactionKeyFields& fields) { rows.push_back(fields); });
                    if (!read) return std::move(read).take_error();
                    return keys_of(rows);
                  });
}

}  // namespace wexo::teller::imports
