#include "common/json_scan.h"

#include <cstddef>
#include <utility>

#include "common/json.h"

namespace wexo {
namespace {

// What the scanners do with each value the parser meets: they note where
// in the document it stands (its depth: 1 for the top-level object's
// members) and leave it unless it is one they look for.
class Scanner {
 public:
  bool null() { return scalar(std::nullopt); }
  bool boolean(bool) { return scalar(std::nullopt); }
  bool number_integer(json::number_integer_t) { return scalar(std::nullopt); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(std::nullopt); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(std::nullopt); }
  bool string(json::string_t& text) { return scalar(std::move(text)); }
  bool binary(json::binary_t&) { return scalar(std::nullopt); }
  bool start_object(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (depth_ == 1) member_key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool top_is_object() const { return top_is_object_; }

 protected:
  ~Scanner() = default;

  // A value that is no container (its text when it is a string), inside a
  // container of depth `depth`.
  virtual void take_scalar(std::size_t depth, std::optional<std::string> text) = 0;
  // A container opened inside a container of depth `depth`.
  virtual void take_container(std::size_t depth, bool is_array) = 0;

  // The key of the top-level member being read.
  const std::string& member_key() const { return member_key_; }

 private:
  bool scalar(std::optional<std::string> text) {
    take_scalar(depth_, std::move(text));
    return true;
  }
  bool open(bool is_object) {
    if (depth_ == 0) top_is_object_ = is_object;
    take_container(depth_, !is_object);
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool top_is_object_ = false;
  std::string member_key_;
};

class ArrayMemberScanner final : public Scanner {
 public:
  explicit ArrayMemberScanner(std::string_view key) : key_(key) {}

  std::optional<std::vector<std::string>> take() { return std::move(elements_); }

 private:
  void take_scalar(std::size_t depth, std::optional<std::string> text) override {
    if (depth == 1) see_member(false);
    if (depth == 2 && collecting_) elements_->push_back(std::move(text).value_or(std::string()));
  }
  void take_container(std::size_t depth, bool is_array) override {
    if (depth == 1) see_member(is_array);
    if (depth == 2 && collecting_) elements_->emplace_back();
  }
  // A top-level member's value begins: collecting lasts through the first
  // member of our key, and only when it is an array.
  void see_member(bool is_array) {
    collecting_ = false;
    if (seen_ || member_key() != key_) return;
    seen_ = true;
    if (is_array) {
      collecting_ = true;
      elements_.emplace();
    }
  }

  std::string_view key_;
  bool seen_ = false;
  bool collecting_ = false;
  std::optional<std::vector<std::string>> elements_;
};

class TextMembersScanner final : public Scanner {
 public:
  explicit TextMembersScanner(std::span<const std::string_view> keys)
      : keys_(keys), values_(keys.size()), seen_(keys.size(), false) {}

  std::vector<std::optional<std::string>> take() { return std::move(values_); }

 private:
  void take_scalar(std::size_t depth, std::optional<std::string> text) override {
    if (depth != 1) return;
    if (const auto index = first_sight()) values_[*index] = std::move(text);
  }
  void take_container(std::size_t depth, bool) override {
    if (depth == 1) (void)first_sight();
  }
  // The index of the current member's key when this is its first value.
  std::optional<std::size_t> first_sight() {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (seen_[i] || keys_[i] != member_key()) continue;
      seen_[i] = true;
      return i;
    }
    return std::nullopt;
  }

  std::span<const std::string_view> keys_;
  std::vector<std::optional<std::string>> values_;
  std::vector<bool> seen_;
};

}  // namespace

std::optional<std::vector<std::string>> scan_text_array_member(std::string_view text, std::string_view key) {
  ArrayMemberScanner scanner(key);
  if (!json::sax_parse(text, &scanner) || !scanner.top_is_object()) return std::nullopt;
  return scanner.take();
}

std::vector<std::optional<std::string>> scan_text_members(std::string_view text,
                                                          std::span<const std::string_view> keys) {
  TextMembersScanner scanner(keys);
  if (!json::sax_parse(text, &scanner) || !scanner.top_is_object())
    return std::vector<std::optional<std::string>>(keys.size());
  return scanner.take();
}

}  // namespace wexo
