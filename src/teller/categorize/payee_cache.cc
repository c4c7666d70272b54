/*
 * Derives a stable key from a transaction and keeps the map from key to category in memory, backed
 * by one JSON file. Keys come from cache_key, which needs no lock; load_cache and save_cache share
 * the single guarded map and hand over whole copies, so a caller works without the lock between
 * them. Reading is all or nothing, and a failed write leaves memory ahead of the file.
 */
#include "teller/categorize/payee_cache.h"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "config/data_dir.h"
#include "wexo_vault/files.h"

namespace wexo::teller::categorize {
namespace {

// Payment processors: a counterparty that only names the processor says
// nothing about the payee, so the description names it instead.
constexpr std::array<std::string_view, 9> kProcessors = {"toast",  "venmo",  "zelle",   "paypal",  "square",
                                                         "stripe", "clover", "cashapp", "cash app"};

constexpr std::size_t kMaxPayeeWords = 5;
constexpr std::size_t kMinWordBytes = 2;

struct GuardedCache {
  std::mutex mutex;
  // Being unset differs from holding an empty map: after a missing or malformed file the map is
  // set but empty, and the file is not tried again.
  std::optional<PayeeCache> map;  // guarded by mutex; empty until the first load
};

GuardedCache& guarded() {
  static GuardedCache cache;
  return cache;
}

// Compares the whole name, so "paypal" counts as a processor and "paypal inc" does not.
bool is_processor(std::string_view name) {
  for (std::string_view p : kProcessors) {
    if (name == p) return true;
  }
  return false;
}

bool is_payee_char(char c) { return is_ascii_letter(c) || c == ' ' || c == '&' || c == '\''; }

std::string payee_from_description(std::string_view description) {
  std::string cleaned = ascii_lower(description);
  for (char& c : cleaned) {
    // Blanking instead of deleting keeps neighbours apart: "POS 0412 CORNER-CAFE #7 NY" yields the
    // words pos, corner, cafe and ny.
    if (!is_payee_char(c)) c = ' ';
  }
  std::vector<std::string_view> kept;
  for (std::string_view word : split_words(cleaned)) {
    if (word.size() < kMinWordBytes) continue;
    kept.push_back(word);
    if (kept.size() == kMaxPayeeWords) break;
  }
  // A description such as "12345" has no usable word; keeping its own text stops all such payees
  // from sharing one empty key.
  if (kept.empty()) return std::string(trim(ascii_lower(description)));
  return join_words(kept);
}

std::string payee_part(std::string_view description, std::string_view counterparty) {
  if (!counterparty.empty()) {
    const std::string lowered = ascii_lower(counterparty);
    const std::string_view trimmed = trim(lowered);
    if (!is_processor(trimmed)) return std::string(trimmed);
  }
  return payee_from_description(description);
}

PayeeCache read_cache_file() {
  std::string text;
  if (!wexo_vault::read_file(payee_cache_path(), &text).ok()) return {};
  const json parsed = parse_or_null(text);
  if (!parsed.is_object()) return {};
  PayeeCache map;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return {};
    map.emplace(key, value.get<std::string>());
  }
  return map;
}

void write_cache_file(const PayeeCache& cache) {
  std::string text;
  try {
    // Serialising throws on text that is not valid UTF-8. It runs before the file is touched, so
    // the previous file survives.
    text = json(cache).dump(2);
  } catch (const json::exception& e) {
    log::warn(std::string("[Categorizer] Failed to serialize payee cache: ") + e.what());
    return;
  }
  const wexo_vault::Status written = wexo_vault::write_file_durably(payee_cache_path(), text);
  if (!written.ok()) log::warn("[Categorizer] Failed to write temp payee cache: " + written.message());
}

}  // namespace

std::filesystem::path payee_cache_path() { return config::data_dir() / "payee_categories.json"; }

std::string cache_key(std::string_view description, std::string_view counterparty, std::string_view account_type,
                      double amount) {
  std::string key = payee_part(description, counterparty);
  // A NaN would compare false both ways below and be filed as money out.
  if (amount == 0.0 || !std::isfinite(amount)) return key;
  const bool credit = ascii_lower(account_type).find("credit") != std::string::npos;
  // An amount of -25 is "|in" on a credit account and "|out" elsewhere.
  const bool money_in = credit ? amount < 0 : amount > 0;
  key += money_in ? "|in" : "|out";
  return key;
}

PayeeCache load_cache() {
  GuardedCache& cache = guarded();
  std::lock_guard lock(cache.mutex);
  if (!cache.map) cache.map = read_cache_file();
  return *cache.map;
}

void save_cache(const PayeeCache& map) {
  GuardedCache& cache = guarded();
  std::lock_guard lock(cache.mutex);
  // This also counts as the first load: after a save, load_cache no longer reads the file.
  cache.map = map;
  // The file is written under the lock: two overlapping saves then each
  // write a whole file in turn, and the file always matches memory.
  write_cache_file(*cache.map);
}

}  // namespace wexo::teller::categorize
