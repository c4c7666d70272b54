#include "teller/chat/engine.h"

#include <string>

#include "common/text.h"
#include "teller/cache/transaction_snapshot.h"
#include "teller/chat/classifier.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/fuzzy.h"
#include "teller/chat/rules.h"

namespace wexo::teller::chat {

std::string answer_question(std::string_view question, const Transactions& txs, const ReportClock& clock) {
  const std::string_view trimmed = trim(question);
  const std::string lowered = unicode_lower(trimmed);
  if (std::optional<std::string> answer = try_keyword_match(lowered, txs, clock)) return std::move(*answer);
  if (std::optional<std::string> answer = try_fuzzy_intent_match(lowered, txs, clock)) return std::move(*answer);
  // Every failure of the classifier ends in the help answer; its text is
  // only there to tell the cases apart and is dropped here.
  const Result<Classification> choice = classify_with_llm(trimmed);
  if (!choice) return std::string(kHelpAnswer);
  return execute_handler(choice->handler, choice->params, txs, clock);
}

Result<json> teller_chat(std::string_view question, const ReportClock& clock) {
  if (trim(question).empty()) return fail(std::string(kEmptyQuery));
  Result<cache::SharedTransactions> txs = cache::shared_cached_transactions();
  if (!txs) return std::move(txs).take_error();
  if ((*txs)->empty()) return fail(std::string(kNoTransactions));
  return json{{"answer", answer_question(question, **txs, clock)}};
}

}  // namespace wexo::teller::chat
