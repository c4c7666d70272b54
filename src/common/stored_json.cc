#include "common/stored_json.h"

#include <memory>

namespace wexo {
namespace {

struct TooLong {};

// Collects the serialiser's output and stops it, by throwing, at the cap.
// nlohmann's public dump() only writes whole texts; its serializer with an
// output adapter of our own is how the text is cut short without first
// building all of it.
class CappedOutput final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  CappedOutput(std::string& out, std::size_t cap) : out_(out), cap_(cap) {}

  void write_character(char c) override {
    if (out_.size() >= cap_) throw TooLong{};
    out_.push_back(c);
  }
  void write_characters(const char* s, std::size_t length) override {
    if (length > cap_ - out_.size()) throw TooLong{};
    out_.append(s, length);
  }

 private:
  std::string& out_;
  const std::size_t cap_;
};

std::string size_text(std::size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  return std::to_string(bytes) + " bytes";
}

template <class Json>
Result<std::string> capped_text(const Json& value, std::size_t max_bytes) {
  std::string text;
  try {
    nlohmann::detail::serializer<Json> serializer(std::make_shared<CappedOutput>(text, max_bytes), ' ');
    serializer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2);
  } catch (const TooLong&) {
    return fail("the value is too large to store: its JSON text is over " + size_text(max_bytes));
  } catch (const json::type_error& e) {
    return fail(e.what());
  }
  return text;
}

}  // namespace

Result<std::string> stored_json_text(const json& value, std::size_t max_bytes) { return capped_text(value, max_bytes); }

Result<std::string> stored_json_text(const ordered_json& value, std::size_t max_bytes) {
  return capped_text(value, max_bytes);
}

}  // namespace wexo
