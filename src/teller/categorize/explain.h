// Explaining one bank transaction to the user in a sentence or two.
//
// Common ACH-style descriptions (a company, and a purpose that names a
// payment, a transfer or an ACH or direct debit) are answered from fixed
// sentence templates; every other description is explained by the model of
// the balanced tier, and without model settings, or when the request fails,
// the answer is the parsed summary of the description. Nothing is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::categorize {

// Which path produced an explanation; written as "rules", "llm" or "parse_only".
enum class ExplanationSource { Rules, Llm, ParseOnly };

struct Explanation {
  std::string explanation;     // the sentence or sentences shown to the user
  std::string parsed_company;  // the company part of the description, trimmed
  std::string clean_summary;
  ExplanationSource source = ExplanationSource::ParseOnly;
  std::optional<std::string> error;  // the model request's error text, when it failed
};

// The reply object: "clean_summary", "error" (only when set), "explanation",
// "parsed_company" and "source", all texts, keys in sorted order.
json explanation_to_json(const Explanation& explanation);

// The sentence of the first template that fits the purpose (ASCII case
// ignored): "payment" or "pmt", then "transfer", then "ach" as a word of its
// own or "direct". Nothing when the company or the purpose is empty or no
// template fits. `company` and `amount` are inserted unchanged. Pure.
std::optional<std::string> template_explanation(std::string_view company, std::string_view purpose,
                                                std::string_view amount);

// The model prompt for a trimmed description and the amount as the page
// shows it. The description stands in it as quoted data (see
// llm/prompt_data.h). Pure.
std::string explanation_prompt(std::string_view description, std::string_view amount);

// Explains `description` (trimmed first) with `amount` inserted unchanged.
// Fails only with "No description provided" for a description that is empty
// or white space; a missing or failing model gives the parse-only answer.
// Blocking: reads the model settings and the vault, and waits for at most one
// model request. Thread-safe.
Result<Explanation> explain_transaction(std::string_view description, std::string_view amount);

}  // namespace wexo::teller::categorize
