#include "teller/categorize/categoriser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/decimal_text.h"
#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "llm/chat_client.h"
#include "teller/analytics/merchant_key_memo.h"
#include "teller/cache/category_rules.h"
#include "teller/finance/categories.h"
#include "teller/finance/sign_rules.h"
#include "teller/merchant_intel/categories.h"
#include "teller/rules/matching.h"

namespace wexo::teller::categorize {
namespace {

constexpr std::string_view kJsonFence = "```json";
constexpr std::string_view kFence = "```";

struct Miss {
  std::string key;
  std::size_t position = 0;
  std::string name;  // the counterparty, else the description, unchanged
};

bool is_listed_category(std::string_view name) {
  return std::find(kCategoryList.begin(), kCategoryList.end(), name) != kCategoryList.end();
}

// `text` on one line: control characters and the Unicode line breaks (NEL,
// LINE SEPARATOR, PARAGRAPH SEPARATOR) become blanks, so that a description
// can never start a line of the prompt.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else if (text.substr(i, 2) == "\xC2\x85") {
      out += ' ';
      i += 1;
    } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
      out += ' ';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view strip_fences(std::string_view text) {
  text = trim(text);
  while (text.starts_with(kJsonFence)) text.remove_prefix(kJsonFence.size());
  while (text.starts_with(kFence)) text.remove_prefix(kFence.size());
  while (text.ends_with(kFence)) text.remove_suffix(kFence.size());
  return trim(text);
}

// The member number of a reply member name: an optional "+", then digits
// only, without overflow.
std::optional<std::uint64_t> member_number(std::string_view name) {
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_ascii_digit)) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return number;
}

// Collects the top-level members of a JSON object reply as the parser meets
// them, so that a reply cut off part-way still gives the members it
// completed. Nested values are not kept: only a text can be a category.
class MemberCollector : public nlohmann::json_sax<json> {
 public:
  // Member name to its value (null for anything but a text); a later
  // member of the same name replaces an earlier one, as in a full parse.
  std::map<std::string, json> members;
  bool top_is_object = false;
  std::optional<std::size_t> error_position;
  std::string error_text;

  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool string(string_t& value) override { return scalar(value); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) pending_ = name;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    error_position = position;
    error_text = e.what();
    return false;
  }

 private:
  bool scalar(json value) {
    if (depth_ == 1 && pending_) members[*std::exchange(pending_, std::nullopt)] = std::move(value);
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) top_is_object = object;
    if (depth_ == 1 && pending_) members[*std::exchange(pending_, std::nullopt)] = nullptr;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  std::optional<std::string> pending_;  // a member name at depth 1 awaiting its value
};

PayeeCache answers_from_members(const std::map<std::string, json>& members, const std::vector<std::string>& keys) {
  PayeeCache answers;
  for (const auto& [name, value] : members) {
    const std::optional<std::uint64_t> number = member_number(name);
    if (!number || *number < 1 || *number > keys.size()) continue;
    if (!value.is_string() || !is_listed_category(value.get_ref<const std::string&>())) continue;
    answers[keys[*number - 1]] = value.get<std::string>();
  }
  return answers;
}

// The category that the merchant profile, the rules (when `any_rules`) or
// the cache give, or none for a miss. Inserts into `cache` what a profile or
// a rule settled. `keys` normalises each description once.
std::optional<std::string> local_category(const CategorizeInput& in, const std::string& key, bool any_rules,
                                          analytics::MerchantKeyMemo& keys, PayeeCache& cache) {
  const std::string& merchant = keys.key_of(in.description);
  if (!merchant.empty()) {
    if (auto profile = merchant_intel::lookup_category_with_context(merchant, in.description, in.counterparty)) {
      std::string guarded = finance::sign_guard(*profile, in.account_type, in.description, in.counterparty, in.amount);
      cache[key] = guarded;
      return guarded;
    }
  }
  // The user's rule is taken as written: the person chose it.
  if (auto rule = any_rules ? rules::match_transaction(in.description, in.counterparty,
                                                      shortest_decimal_text(in.amount), "")
                            : std::nullopt;
      rule && !rule->category.empty()) {
    cache[key] = rule->category;
    return rule->category;
  }
  if (auto cached = cache.find(key); cached != cache.end()) {
    return finance::sign_guard(cached->second, in.account_type, in.description, in.counterparty, in.amount);
  }
  return std::nullopt;
}

}  // namespace

std::string categorize_prompt(const std::vector<std::string>& names) {
  std::string categories;
  for (std::string_view c : kCategoryList) {
    if (!categories.empty()) categories += ", ";
    categories += c;
  }
  std::string payees;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) payees += '\n';
    payees += std::to_string(i + 1) + ". " + one_line(names[i]);
  }
  return "Categorize each transaction payee into exactly one category.\n"
         "\n"
         "Categories: " +
         categories +
         "\n"
         "\n"
         "Payees:\n" +
         payees +
         "\n"
         "\n"
         "Respond with ONLY a JSON object mapping each payee number to its category. Example:\n"
         R"({"1": "Groceries", "2": "Food & Dining", "3": "Shopping"})"
         "\n"
         "\n"
         "If unsure, use your best guess based on the payee name. Respond with ONLY the JSON, no other text.";
}

PayeeCache parse_ai_response(std::string_view reply, const std::vector<std::string>& keys) {
  const std::string_view body = strip_fences(reply);
  MemberCollector collector;
  if (json::sax_parse(body, &collector)) {
    return collector.top_is_object ? answers_from_members(collector.members, keys) : PayeeCache{};
  }
  // The parser ran out of input rather than meeting a wrong character: the
  // reply was cut off (the model's token limit). Its complete members are
  // good answers; the payees after them stay unclassified for the next run.
  const bool cut_off = collector.error_position && *collector.error_position > body.size();
  if (cut_off && collector.top_is_object) {
    PayeeCache answers = answers_from_members(collector.members, keys);
    log::warn("[Categorizer] LLM response was cut off; kept " + std::to_string(answers.size()) + " of " +
              std::to_string(keys.size()) + " answers");
    return answers;
  }
  // The reply itself stays out of the log: it may repeat payee names.
  log::warn("[Categorizer] Failed to parse LLM response: " + collector.error_text + " — response: " +
            std::to_string(reply.size()) + " bytes");
  return {};
}

PayeeCache ai_categorize_batch(const std::map<std::string, std::string>& payees) {
  const std::optional<llm::LlmConfig> config = llm::read_llm_config();
  if (!config) {
    log::warn("[Categorizer] No LLM configured, skipping AI categorization");
    return {};
  }
  std::vector<std::string> keys;
  std::vector<std::string> names;
  for (const auto& [key, name] : payees) {  // ascending byte order of the keys
    keys.push_back(key);
    names.push_back(name);
  }
  const Result<std::string> reply = llm::call_llm(*config, categorize_prompt(names));
  if (!reply.ok()) {
    log::warn("[Categorizer] LLM call failed: " + reply.error());
    return {};
  }
  return parse_ai_response(*reply, keys);
}

std::vector<std::string> categorize_transactions(const std::vector<CategorizeInput>& inputs) {
  PayeeCache cache = load_cache();
  // Matching a transaction reads the rules afresh, which a first run would
  // do for every transaction of the history; with no rule stored none is
  // tried. Rules that cannot be read count as some, so each match reports
  // its own failure as before.
  const auto stored_rules = cache::list_rules();
  const bool any_rules = !stored_rules || !stored_rules->empty();
  std::vector<std::string> results(inputs.size());
  std::vector<Miss> misses;
  analytics::MerchantKeyMemo keys;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const CategorizeInput& in = inputs[i];
    std::string key = cache_key(in.description, in.counterparty, in.account_type, in.amount);
    if (std::optional<std::string> local = local_category(in, key, any_rules, keys, cache)) {
      results[i] = std::move(*local);
      continue;
    }
    misses.push_back({std::move(key), i, in.counterparty.empty() ? in.description : in.counterparty});
  }

  if (!misses.empty()) {
    std::map<std::string, std::string> payees;
    for (const Miss& m : misses) payees.emplace(m.key, m.name);  // the first miss of a key names it
    const PayeeCache answers = ai_categorize_batch(payees);
    for (const Miss& m : misses) {
      const auto answer = answers.find(m.key);
      if (answer == answers.end()) {
        // Not cached, so the next run asks about it again.
        results[m.position] = std::string(finance::kUncategorized);
        continue;
      }
      const CategorizeInput& in = inputs[m.position];
      results[m.position] = finance::sign_guard(answer->second, in.account_type, in.description, in.counterparty,
                                                in.amount);
      cache[m.key] = results[m.position];
    }
  }

  save_cache(cache);
  return results;
}

}  // namespace wexo::teller::categorize
