/*
 * Answers from the cheapest source that can: the description is parsed, the parsed purpose is
 * matched against fixed sentences, and only a purpose without a match costs a model request.
 * explain_transaction drives these steps and returns at the first that succeeds, noting it in
 * `source`; with no settings or a failed request it falls back on the text already parsed. The
 * helpers keep no state and the template table is constant, so a call depends only on its
 * arguments, the settings and the reply.
 */
#include "teller/categorize/explain.h"

#include "common/text.h"
#include "llm/chat_client.h"
#include "llm/llm_config.h"
#include "llm/prompt_data.h"
#include "teller/analytics/description.h"

namespace wexo::teller::categorize {
namespace {

struct Keyword {
  std::string_view text;  // lower case
  // "ach" must stand as a word: inside a word ("CASH MACHINE", "COACH") it
  // says nothing about how the money moved.
  bool whole_word = false;
};

// One sentence template: lead, the company, (" for " and the amount,) tail.
struct SentenceTemplate {
  // The list only points at its backing array, which lives as long as the constant table below.
  // Copying a template out of a local one would leave the list dangling.
  std::initializer_list<Keyword> keywords;
  // The bold markers are split between the parts: the lead ends with the opening ** and the tail
  // starts with the closing one, so a new template must keep both.
  std::string_view lead;
  bool names_amount;
  std::string_view tail;
};

// Tried in this order; the first template with a keyword in the purpose wins.
const SentenceTemplate kTemplates[] = {
    {{{"payment"}, {"pmt"}},
     "Payment to **",
     true,
     "**. This is a scheduled bill payment or credit card payment you initiated."},
    {{{"transfer"}},
     "Transfer initiated by **",
     false,
     "**. This is a fund transfer \u2014 likely between your accounts or to another bank."},
    {{{"ach", true}, {"direct"}},
     "ACH transaction with **",
     true,
     "**. ACH (Automated Clearing House) is how banks move money electronically \u2014 commonly used for bill "
     "payments and direct deposits."},
};

// Expects text that is already lower case. Without whole_word a hit inside a longer word counts,
// so "payment" also matches "repayments".
bool mentions(std::string_view lower_purpose, const Keyword& keyword) {
  return keyword.whole_word ? contains_word(lower_purpose, keyword.text)
                            : lower_purpose.find(keyword.text) != std::string_view::npos;
}

// The parse-only answer's text: the summary, or the description without one.
std::string summary_or(const std::string& summary, std::string_view description) {
  return summary.empty() ? std::string(description) : summary;
}

}  // namespace

json explanation_to_json(const Explanation& e) {
  // Indexed by the enumerator's value, so the names must stay in the order of ExplanationSource
  // and a new enumerator needs a name here.
  static constexpr std::string_view kSourceNames[] = {"rules", "llm", "parse_only"};
  json out = {{"explanation", e.explanation},
              {"parsed_company", e.parsed_company},
              {"clean_summary", e.clean_summary},
              {"source", kSourceNames[static_cast<int>(e.source)]}};
  if (e.error) out["error"] = *e.error;
  return out;
}

std::optional<std::string> template_explanation(std::string_view company, std::string_view purpose,
                                                std::string_view amount) {
  if (company.empty() || purpose.empty()) return std::nullopt;
  const std::string lower = ascii_lower(purpose);
  for (const SentenceTemplate& t : kTemplates) {
    bool fits = false;
    for (const Keyword& keyword : t.keywords) fits = fits || mentions(lower, keyword);
    if (!fits) continue;
    std::string sentence(t.lead);
    sentence.append(company);
    // Company "Acme" and amount "$12.00" under the first template give "Payment to **Acme** for
    // **$12.00**. This is a scheduled...".
    if (t.names_amount) sentence.append("** for **").append(amount);
    sentence.append(t.tail);
    return sentence;
  }
  return std::nullopt;
}

std::string explanation_prompt(std::string_view description, std::string_view amount) {
  std::string prompt =
      "Explain this bank transaction in 1-2 plain English sentences. Who is the merchant/company? What is this "
      "charge likely for?\n"
      "\n"
      "Transaction: ";
  prompt.append(llm::quoted_prompt_data(description));
  prompt.append("\nAmount: ").append(amount);
  prompt.append(
      "\n\nBe specific and helpful. If you recognize the company, explain what they do. If it's a payment to a "
      "credit card or loan, say so. If it contains ACH codes (DES:, INDN:, CO ID:, WEB, PPD), decode them for "
      "the user. Keep it concise.");
  return prompt;
}

Result<Explanation> explain_transaction(std::string_view description, std::string_view amount) {
  const std::string_view trimmed = trim(description);
  if (trimmed.empty()) return fail("No description provided");

  const analytics::ParsedDescription parsed = analytics::parse_transaction_description(trimmed);
  Explanation answer;
  answer.parsed_company = std::string(trim(parsed.company));
  answer.clean_summary = parsed.summary;

  // Keywords are sought in the parsed descriptor, not in the whole description, and a match
  // returns before the model settings are read.
  if (auto sentence = template_explanation(answer.parsed_company, parsed.descriptor, amount)) {
    answer.explanation = std::move(*sentence);
    answer.source = ExplanationSource::Rules;
    return answer;
  }

  const std::optional<llm::LlmConfig> config = llm::read_llm_config();
  if (!config) {
    answer.explanation = summary_or(parsed.summary, trimmed);
    answer.source = ExplanationSource::ParseOnly;
    return answer;
  }

  // The reply is handed on as plain text; nothing of it is interpreted here.
  Result<std::string> reply = llm::call_llm(*config, explanation_prompt(trimmed, amount));
  if (!reply) {
    answer.explanation = summary_or(parsed.summary, trimmed);
    answer.source = ExplanationSource::ParseOnly;
    // Set on this path alone, which lets a caller tell a failed request from missing settings, as
    // both report ParseOnly.
    answer.error = reply.error();
    return answer;
  }
  answer.explanation = std::string(trim(*reply));
  answer.clean_summary = summary_or(parsed.summary, trimmed);
  answer.source = ExplanationSource::Llm;
  return answer;
}

}  // namespace wexo::teller::categorize
