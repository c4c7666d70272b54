// A text that many records share, held once for the whole program.
//
// A transaction's account, category, type, status, source, counterparty and
// date come from small sets: at a hundred thousand rows a text of its own
// for each took 24 bytes more per field than a pointer, and a heap block per
// long counterparty. An InternedText points at the one copy of its text in
// a table that only grows; equal texts are the same pointer, so comparing
// two of them is one comparison and copying one copies a pointer.
//
// Use it only for texts drawn from a set that stays small (names, codes,
// ids of a few accounts or imports): the table never lets a text go.
// Construction and assignment are thread-safe; reading is free of locks.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo {

class InternedText {
 public:
  InternedText() noexcept;
  InternedText(std::string_view text);  // NOLINT: stands in for std::string wherever a text is given
  InternedText(const std::string& text) : InternedText(std::string_view(text)) {}  // NOLINT
  InternedText(const char* text) : InternedText(std::string_view(text)) {}         // NOLINT

  const std::string& str() const noexcept { return *text_; }
  operator const std::string&() const noexcept { return *text_; }  // NOLINT
  operator std::string_view() const noexcept { return *text_; }    // NOLINT

  bool empty() const noexcept { return text_->empty(); }
  std::size_t size() const noexcept { return text_->size(); }
  const char* data() const noexcept { return text_->data(); }
  const char* c_str() const noexcept { return text_->c_str(); }
  bool starts_with(std::string_view prefix) const noexcept { return text_->starts_with(prefix); }
  std::string substr(std::size_t position, std::size_t count = std::string::npos) const {
    return text_->substr(position, count);
  }

  friend bool operator==(const InternedText& a, const InternedText& b) noexcept { return a.text_ == b.text_; }
  friend bool operator==(const InternedText& a, std::string_view b) noexcept { return *a.text_ == b; }
  friend bool operator==(const InternedText& a, const std::string& b) noexcept { return *a.text_ == b; }
  friend bool operator==(const InternedText& a, const char* b) noexcept { return *a.text_ == b; }
  friend std::strong_ordering operator<=>(const InternedText& a, const InternedText& b) noexcept {
    return std::string_view(*a.text_) <=> std::string_view(*b.text_);
  }
  friend std::strong_ordering operator<=>(const InternedText& a, std::string_view b) noexcept {
    return std::string_view(*a.text_) <=> b;
  }
  friend std::strong_ordering operator<=>(const InternedText& a, const std::string& b) noexcept {
    return std::string_view(*a.text_) <=> std::string_view(b);
  }

  friend std::string operator+(const InternedText& a, std::string_view b) { return *a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const InternedText& b) { return std::string(a) + *b.text_; }
  friend std::string operator+(const std::string& a, const InternedText& b) { return a + *b.text_; }
  friend std::string operator+(const InternedText& a, const std::string& b) { return *a.text_ + b; }
  friend std::string operator+(const char* a, const InternedText& b) { return a + *b.text_; }
  friend std::string operator+(const InternedText& a, const char* b) { return *a.text_ + b; }

 private:
  const std::string* text_;  // never null; owned by the table, which never frees it
};

inline void to_json(json& out, const InternedText& text) { out = text.str(); }
inline void from_json(const json& in, InternedText& text) { text = InternedText(in.get_ref<const std::string&>()); }
inline void to_json(ordered_json& out, const InternedText& text) { out = text.str(); }
inline void from_json(const ordered_json& in, InternedText& text) {
  text = InternedText(in.get_ref<const std::string&>());
}

}  // namespace wexo
