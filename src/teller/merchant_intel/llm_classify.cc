/*
 * Finds the merchant keys that the stored profiles leave unmatched and has a language model
 * describe them. Both ensure_classified overloads run classified_of, which matches the
 * transactions, collects the unmatched keys and hands them to llm_classify_batch; that builds a
 * prompt, sends it and parses the reply, chunk by chunk. The prompt numbers its names from 1 and
 * parse_chunk_reply turns those numbers back into names, so both must get the same list in the
 * same order. New profiles go to the store through append_profiles, which makes the matches taken
 * before it out of date.
 */
#include "teller/merchant_intel/llm_classify.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include "common/json_depth.h"
#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "llm/chat_client.h"
#include "llm/providers.h"
#include "net/http_client.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {
namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 60s;
constexpr std::size_t kParseExcerptChars = 200;

// The members of one entry, in the prompt's order, with what the prompt says of each.
constexpr std::pair<std::string_view, std::string_view> kEntryFields[] = {
    {"merchant_type",
     "subscription|loan_payment|utility|insurance|retail|restaurant|grocery|gas_station|healthcare|gym|transfer|fee|"
     "income|other"},
    {"display_category",
     "Entertainment|Software & Subscriptions|Food & Dining|Groceries|Shopping|Transportation|Travel|Health & "
     "Medical|Utilities & Phone|Housing|Insurance|Loan & Debt|Income|Investments|Transfers & Fees|Education|Personal "
     "Care|Charity & Gifts|Business|Tax"},
    {"functional_group", "What the service does (e.g. \"Video Streaming\", \"Grocery Delivery\", \"Auto Insurance\")"},
    {"domain", "Primary website domain. Empty string if unknown"},
    {"display_name", "Clean name for the interface (e.g. \"Netflix\", not \"NETFLIX.COM\")"},
    {"is_essential", "true for loan, utility, insurance and housing payments"},
    {"is_recurring", "true if typically recurring"},
    {"cancellable", "true if the user can cancel (false for loans, utilities, insurance)"},
    {"classification", "cancellable|non_cancellable|fee|income|transfer"},
    {"aliases", "string array of all full-name variants and domains"},
    {"abbreviations", "string array of short bank-statement codes. Include ALL known ones"},
    {"prefix_patterns",
     "string array of starts-with patterns that appear before location or store numbers (e.g. \"SQ *\", \"TST* "
     "\")"},
    {"billing_frequency", "daily|weekly|bi_weekly|monthly|quarterly|annual|irregular"},
    {"amount_variability", "fixed|variable"},
    {"typical_amount_min", "number, 0 if unknown"},
    {"typical_amount_max", "number, 0 if unknown"},
    {"could_be_transfer", "true if the description looks like a bank or institution name (credit unions included)"},
    {"could_be_payroll", "true for payroll descriptions (a payroll processor, \"PAYROLL\", direct deposit)"},
    {"processor_masks_merchant",
     "true if a payment processor hides the real merchant (\"SQ *\", \"PAYPAL *\", \"TST*\")"},
    {"has_location_noise", "true if descriptions typically carry city and state after the name"},
    {"confidence", "0.0-1.0"},
    {"needs_user_confirmation", "true if confidence < 0.8 or the merchant is ambiguous"},
};

// Adjacent raw literals join into one line of JSON, so each piece carries its own commas and
// blanks. The outer member "1" shows the shape that parse_chunk_reply reads: a position as the
// name, one object as the value. The inner members follow kEntryFields in the same order; a field
// added there has to be added here and read in parse_llm_entry as well.
constexpr std::string_view kExample =
    R"({"1": {"merchant_type": "subscription", "display_category": "Entertainment", )"
    R"("functional_group": "Video Streaming", "domain": "netflix.com", "display_name": "Netflix", )"
    R"("is_essential": false, "is_recurring": true, "cancellable": true, "classification": "cancellable", )"
    R"("aliases": ["NETFLIX", "NETFLIX.COM", "NETFLIX INC"], "abbreviations": ["NFLX"], )"
    R"("prefix_patterns": ["NETFLIX"], "billing_frequency": "monthly", "amount_variability": "fixed", )"
    R"("typical_amount_min": 6.99, "typical_amount_max": 22.99, "could_be_transfer": false, )"
    R"("could_be_payroll": false, "processor_masks_merchant": false, "has_location_noise": false, )"
    R"("confidence": 0.98, "needs_user_confirmation": false}})";

// One name on one line: control characters (line breaks among them) become blanks.
std::string one_line(std::string_view name) {
  std::string out(name);
  // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would compare
  // as negative, fall below 0x20 and be blanked. Each control byte gives one blank, so "CAFE\r\nX"
  // becomes "CAFE", two blanks and "X".
  std::replace_if(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
                  ' ');
  return out;
}

// The member's value when it has the JSON type that `test` accepts.
const json* member_if(const json& entry, std::string_view key, bool (json::*test)() const noexcept) {
  // The pointer returned points into `entry`, so it is valid only while that value lives
  // unchanged. A JSON null fails the type tests passed in this file and therefore reads like a
  // missing member.
  if (!entry.is_object()) return nullptr;
  const auto it = entry.find(key);
  return it != entry.end() && ((*it).*test)() ? &*it : nullptr;
}

// Elements that are not strings are dropped one by one instead of spoiling the list: ["NFLX", 5,
// null] gives just "NFLX". A lone string in place of the array gives an empty list.
std::vector<std::string> strings_of(const json& entry, std::string_view key) {
  std::vector<std::string> out;
  if (const json* v = member_if(entry, key, &json::is_array)) {
    for (const json& element : *v) {
      if (element.is_string()) out.push_back(element.get<std::string>());
    }
  }
  return out;
}

// The prompt asks for 0 when an amount is unknown, so 0 has to become "no value" here, or it would
// pass for a real limit. Negative numbers go the same way; 6.99 is kept.
std::optional<double> positive_amount(const json& entry, std::string_view key) {
  const json* v = member_if(entry, key, &json::is_number);
  if (!v) return std::nullopt;
  const double value = v->get<double>();
  return value > 0 ? std::optional(value) : std::nullopt;
}

// A member name read as a position: an optional "+", then digits only, no
// overflow of 64 bits.
std::optional<std::uint64_t> position_of(std::string_view name) {
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : name) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently and could land on
    // a valid position. With 1844674407370955161 read so far, a next digit 5 still fits (it gives
    // the 64-bit maximum), while a 6 lowers the bound to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Models often wrap JSON in a code block despite the prompt. The longer opening fence is removed
// before the bare one, since otherwise the word "json" would stay in front of the object. Text
// after the closing fence hides it from ends_with, so such a reply keeps its fence and fails to
// parse. The result is a view into the caller's text.
std::string_view strip_fences(std::string_view text) {
  text = trim(text);
  while (text.starts_with("```json")) text.remove_prefix(7);
  while (text.starts_with("```")) text.remove_prefix(3);
  while (text.ends_with("```")) text.remove_suffix(3);
  return trim(text);
}

// The reply text at the path each dialect answers with, or the empty text.
std::string reply_text(const json& reply, bool anthropic) {
  const json* node = &reply;
  // Moves `node` one level down, or sets it to null when the level has another type or lacks the
  // key. Once null it stays null, so the steps can be chained without a test in between.
  const auto step = [&node](const auto& key) {
    // The choice has to be made at compile time: the size comparison does not compile for a text
    // key, and each call instantiates only the branch that suits its key.
    if constexpr (std::is_integral_v<std::decay_t<decltype(key)>>) {
      node = node && node->is_array() && node->size() > key ? &(*node)[key] : nullptr;
    } else {
      node = node && node->is_object() && node->contains(key) ? &(*node)[key] : nullptr;
    }
  };
  if (anthropic) {
    // Reads content[0].text here and choices[0].message.content in the other branch. Only the
    // first element of the array is looked at; later blocks or choices are ignored.
    step("content"), step(0u), step("text");
  } else {
    step("choices"), step(0u), step("message"), step("content");
  }
  return node && node->is_string() ? node->get<std::string>() : std::string();
}

}  // namespace

// Joins the fixed instructions, the numbered names, the field list from kEntryFields, the rules
// and the example, in that order. For the names "A" and "B" the middle part reads "1. A", then "2.
// B" on the next line.
std::string build_batch_llm_prompt(const std::vector<std::string>& names) {
  std::string prompt =
      "You are a financial transaction merchant enrichment engine. Classify each merchant below for personal "
      "finance analysis.\n\n"
      "CRITICAL: Return ONLY a JSON object mapping each number to its data. No markdown, no backticks, no "
      "explanation.\n\n"
      "Merchants:\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) prompt += '\n';
    // The number is the index plus one; parse_chunk_reply subtracts the one again. Changing the
    // start of the numbering here alone would give each profile to the wrong merchant.
    prompt += std::to_string(i + 1) + ". " + one_line(names[i]);
  }
  prompt += "\n\nFor each merchant, provide ALL of these fields:\n";
  for (const auto& [name, says] : kEntryFields) {
    prompt += "- " + std::string(name) + ": " + std::string(says) + "\n";
  }
  prompt +=
      "\nRULES:\n"
      "- NEVER set could_be_transfer or is_income for known retail or subscription merchants.\n"
      "- Bank names (Chase, Bank of America, Wells Fargo, Fidelity, Schwab) MUST set could_be_transfer to true.\n"
      "- The abbreviations array is CRITICAL: include ALL known bank-statement short codes.\n"
      "\nExample:\n";
  prompt += kExample;
  return prompt;
}

// The two dialects differ in address, headers and the place of the answer, while the body comes
// from the same helper for both. The status is tested before the body, and the body before its
// JSON, so the error names the earliest stage that failed.
Result<std::string> call_classify_llm(const llm::LlmConfig& config, std::string_view prompt) {
  const bool anthropic = config.provider == "anthropic";
  net::HttpRequest request;
  request.method = "POST";
  request.total_timeout = kRequestTimeout;
  if (anthropic) {
    request.url = llm::anthropic_messages_url();
    request.headers = {{"x-api-key", config.api_key},
                       {"anthropic-version", "2023-06-01"},
                       {"content-type", "application/json"}};
  } else {
    request.url = llm::without_trailing_slashes(config.base_url) + "/chat/completions";
    request.headers = {{"Authorization", "Bearer " + config.api_key}, {"content-type", "application/json"}};
  }
  // Names can come from bank data with broken UTF-8, on which the default strict handler of dump
  // would throw. The replace handler writes the Unicode replacement character instead, so the
  // request still goes out.
  request.body = llm::chat_request_body(config.model, prompt).dump(-1, ' ', false, json::error_handler_t::replace);

  auto client = net::HttpClient::create();
  if (!client) return std::move(client).take_error();
  auto response = client->send(request);
  // Error texts end up in the log by way of llm_classify_batch, hence the API key is taken out of
  // them before they are returned.
  if (!response) return fail(redact("Network error: " + response.error(), config.api_key));
  if (response->status < 200 || response->status > 299) {
    // An error status whose body could not be read in full is still reported as an API error, with
    // nothing after the colon, because the status says more than the broken transfer.
    return fail("API error: " + redact(response->body_error ? std::string() : response->body, config.api_key));
  }
  if (response->body_error) return fail(*response->body_error);
  const Result<json> body = parse_json(response->body);
  if (!body) return fail(body.error());
  return reply_text(*body, anthropic);
}

// Each member is read on its own, so one bad value costs only that member. An entry of
// {"confidence": "high"} gives type "other", category "Uncategorized", the key as display name and
// a confidence of 0.8, because the text is not a number.
MerchantProfile parse_llm_entry(std::string_view merchant_key, const json& entry) {
  MerchantProfile p;
  p.merchant_name = std::string(merchant_key);
  p.merchant_type = text_member(entry, "merchant_type", "other");
  p.display_category = text_member(entry, "display_category", "Uncategorized");
  p.functional_group = text_member(entry, "functional_group", "");
  p.domain = text_member(entry, "domain", "");
  p.display_name = text_member(entry, "display_name", std::string(merchant_key));
  p.is_essential = flag_member(entry, "is_essential", false);
  p.aliases = strings_of(entry, "aliases");
  p.abbreviations = strings_of(entry, "abbreviations");
  p.prefix_patterns = strings_of(entry, "prefix_patterns");
  // Without a text value the frequency keeps whatever MerchantProfile starts with; the same holds
  // for the amount variability below.
  if (const json* f = member_if(entry, "billing_frequency", &json::is_string)) {
    p.billing_frequency = billing_frequency_from_string(f->get_ref<const std::string&>());
  }
  if (const json* v = member_if(entry, "amount_variability", &json::is_string)) p.amount_variability = v->get<std::string>();
  p.typical_amount_min = positive_amount(entry, "typical_amount_min");
  p.typical_amount_max = positive_amount(entry, "typical_amount_max");
  p.could_be_transfer = flag_member(entry, "could_be_transfer", false);
  p.could_be_payroll = flag_member(entry, "could_be_payroll", false);
  p.processor_masks_merchant = flag_member(entry, "processor_masks_merchant", false);
  p.has_location_noise = flag_member(entry, "has_location_noise", false);
  const json* confidence = member_if(entry, "confidence", &json::is_number);
  p.confidence = confidence ? static_cast<float>(confidence->get<double>()) : 0.8f;
  p.needs_user_confirmation = flag_member(entry, "needs_user_confirmation", false);

  ProductInfo product;
  product.product_type = p.merchant_type;
  product.typical_category = p.display_category;
  product.is_recurring = flag_member(entry, "is_recurring", false);
  // When the model leaves this out, the answer follows from is_essential, which must therefore be
  // read before: an essential payment such as rent counts as not cancellable, anything else as
  // cancellable.
  product.cancellable = flag_member(entry, "cancellable", !p.is_essential);
  const json* classification = member_if(entry, "classification", &json::is_string);
  const auto named = classification ? classification_from_string(classification->get_ref<const std::string&>())
                                    : std::nullopt;
  // Covers both a missing classification and a text that classification_from_string does not
  // recognise.
  product.classification = named.value_or(MerchantClassification::Cancellable);
  // The model describes one product per merchant, so the profile gets a single entry under the
  // default product name, repeating the type and category of the profile itself.
  p.products.emplace(std::string(kDefaultProduct), std::move(product));
  p.source = "agent";
  p.updated_at.clear();
  return p;
}

Result<ProfileMap> parse_chunk_reply(std::string_view reply, const std::vector<std::string>& names) {
  Result<json> read = parse_json(strip_fences(reply));
  if (!read) return std::move(read).take_error();
  const json& value = *read;
  ProfileMap out;
  if (!value.is_object()) return out;
  // The generic json object iterates its members in name order.
  for (const auto& [name, entry] : value.items()) {
    // Names such as "note", "0" or "21" in a chunk of 20 are skipped without failing the reply.
    // The zero test must stay ahead of the subtraction below, where 0 would wrap around to a huge
    // index.
    const auto position = position_of(name);
    if (!position || *position == 0 || *position > names.size()) continue;
    const std::string& key = names[*position - 1];
    // The profile is stored under the name from the chunk, not under any name the model wrote, so
    // that it can be matched to the key that was asked about.
    out.insert_or_assign(key, parse_llm_entry(key, entry));
  }
  return out;
}

ProfileMap llm_classify_batch(const std::vector<std::string>& keys) {
  ProfileMap result;
  if (keys.empty()) return result;
  const std::optional<llm::LlmConfig> config = llm::read_llm_config();
  if (!config) {
    log::warn("[MerchantIntel] NO LLM CONFIG — cannot classify. Configure in Settings > AI.");
    return result;
  }
  std::size_t chunk_number = 0;
  // 45 keys make chunks of 20, 20 and 5. The std::min below ends the last one at the end of the
  // list, where start + 20 would run past it.
  for (std::size_t start = 0; start < keys.size(); start += kClassifyChunkSize) {
    ++chunk_number;
    const std::string chunk = std::to_string(chunk_number);
    const std::vector<std::string> names(keys.begin() + static_cast<std::ptrdiff_t>(start),
                                         keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), start + kClassifyChunkSize)));
    log::event(log::Level::Debug, "[MerchantIntel] Chunk " + chunk + ": classifying " + std::to_string(names.size()) +
                                      " merchants via " + config->provider + " (" + config->model + ")");
    Result<std::string> reply = call_classify_llm(*config, build_batch_llm_prompt(names));
    if (!reply) {
      log::event(log::Level::Debug, "[MerchantIntel] Chunk " + chunk + " FAILED: " + reply.error());
      // Going on keeps the profiles already gathered and gives the remaining chunks their turn;
      // the names of this chunk are simply absent from the result.
      continue;
    }
    log::event(log::Level::Debug,
               "[MerchantIntel] Chunk " + chunk + " got " + std::to_string(reply->size()) + " chars");
    Result<ProfileMap> profiles = parse_chunk_reply(*reply, names);
    if (!profiles) {
      // The excerpt is cut by characters, so it never splits one.
      log::event(log::Level::Debug, "[MerchantIntel] Chunk " + chunk + " PARSE FAILED: " + profiles.error() + " — " +
                                        snippet(strip_fences(*reply), kParseExcerptChars));
      continue;
    }
    for (auto& [key, profile] : *profiles) result.insert_or_assign(key, std::move(profile));
  }
  return result;
}

namespace {

std::vector<KeyMatch> matched(const std::vector<json>& transactions) {
  // The reader has to live until match_merchants returns, as it holds the store's read lock. It is
  // released when this function returns, before any request to the model.
  const StoreReader store = read_store();
  return match_merchants(*store, transactions);
}

// Over stored records the matches are kept from one pass for the next, as
// long as the profiles are unchanged.
std::vector<KeyMatch> matched(std::span<const finance::TxRecord> transactions) {
  // Read before the store, so that a change made during matching shows as a different token at the
  // end. Read any later, matches from older profiles could be kept under the newer revision.
  const std::string revision = revision_token();
  const std::shared_ptr<const KeptMatches> kept = kept_matches(revision);
  std::vector<KeyMatch> matches;
  {
    const StoreReader store = read_store();
    matches = match_merchants(*store, transactions, kept.get());
  }
  // Kept only when no change of the profiles came between.
  if (revision_token() == revision) keep_matches(revision, matches);
  return matches;
}

// One body for both transaction forms: the call to matched picks the overload, and only the one
// for stored records reuses kept matches.
template <class Transactions>
std::optional<std::vector<KeyMatch>> classified_of(const Transactions& transactions) {
  ensure_loaded();
  std::vector<KeyMatch> matches = matched(transactions);
  std::vector<std::string> unresolved;
  for (const KeyMatch& m : matches) {
    // A match without a profile means that the whole cascade found nothing for the key.
    if (!m.match.profile) unresolved.push_back(m.key);
  }
  log::event(log::Level::Debug, "[MerchantIntel] " + std::to_string(transactions.size()) + " txns scanned, " +
                                    std::to_string(unresolved.size()) + " unique unknowns");
  if (unresolved.empty()) {
    log::event(log::Level::Debug, "[MerchantIntel] All merchants already in seed — skipping LLM");
    return matches;
  }
  // The names themselves stay out of the log: they come from bank descriptions.
  log::event(log::Level::Debug, "[MerchantIntel] Sending " + std::to_string(unresolved.size()) + " merchants to LLM");
  const ProfileMap profiles = llm_classify_batch(unresolved);
  log::event(log::Level::Debug, "[MerchantIntel] LLM classified " + std::to_string(profiles.size()) + " of " +
                                    std::to_string(unresolved.size()) + " merchants");
  // With nothing added the store is as it was for this pass, so the matches can still be used.
  // This is also the path when no model is configured or every chunk failed.
  if (profiles.empty()) return matches;
  append_profiles(profiles);
  // The matches above predate the new profiles and still show those keys as unresolved, so the
  // caller has to match again.
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<KeyMatch>> ensure_classified(const std::vector<json>& transactions) {
  return classified_of(transactions);
}

std::optional<std::vector<KeyMatch>> ensure_classified(std::span<const finance::TxRecord> transactions) {
  return classified_of(transactions);
}

}  // namespace wexo::teller::merchant_intel
