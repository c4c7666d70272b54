#include "common/interned_text.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "common/text_hash.h"

namespace wexo {
namespace {

// A function's own static, so that records built during other files' static
// set-up find it made.
const std::string* empty_text() {
  static const std::string empty;
  return &empty;
}

// Every text ever interned. A node-based set: its texts never move, so the
// pointers handed out stay valid for the life of the program.
struct Table {
  std::shared_mutex mutex;
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;  // guarded by mutex
};

Table& table() {
  static Table* const instance = new Table;  // never destroyed: texts are read until the very end
  return *instance;
}

const std::string* find_or_add(std::string_view text) {
  Table& shared = table();
  {
    const std::shared_lock reading(shared.mutex);
    if (const auto found = shared.texts.find(text); found != shared.texts.end()) return &*found;
  }
  const std::unique_lock writing(shared.mutex);
  return &*shared.texts.emplace(text).first;
}

// Each thread remembers the texts it has met, so that reading a hundred
// thousand rows takes the shared lock once per distinct text, not per row.
const std::string* interned(std::string_view text) {
  thread_local std::unordered_map<std::string_view, const std::string*> known;
  if (const auto found = known.find(text); found != known.end()) return found->second;
  const std::string* shared = find_or_add(text);
  known.emplace(*shared, shared);  // keyed by the table's own text, which outlives the thread
  return shared;
}

}  // namespace

InternedText::InternedText() noexcept : text_(empty_text()) {}

InternedText::InternedText(std::string_view text) : text_(text.empty() ? empty_text() : interned(text)) {}

}  // namespace wexo
