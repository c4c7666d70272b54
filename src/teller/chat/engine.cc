#include "teller/chat/engine.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/text.h"
#include "teller/cache/transaction_presence.h"
#include "teller/cache/transaction_snapshot.h"
#include "teller/cache/transactions.h"
#include "teller/chat/classifier.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/fuzzy.h"
#include "teller/chat/question_words.h"
#include "teller/chat/recent_reports.h"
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

namespace {

// The answer when the keyword rules send `question` to a report that reads
// only recent rows (recent_reports.h): the keyword stage decides first in
// answer_question too, so the answer is the same, from those rows alone.
// Nothing when the question goes another way, or when the kept list of
// every row is current and answers at once. A question with a word that may
// name a merchant is decided over every row, since a merchant seen only in
// older rows changes the rule that holds; a question of plain words alone is
// decided the same over no rows at all.
std::optional<Result<json>> answer_from_recent_rows(std::string_view question, const ReportClock& clock) {
  const std::string lowered = unicode_lower(trim(question));
  if (has_name_word(lowered)) return std::nullopt;
  const std::optional<RuleDecision> decision = match_keyword_rule(lowered, Transactions{}, clock);
  if (!decision || !std::holds_alternative<ReportCall>(*decision)) return std::nullopt;
  const ReportCall& call = std::get<ReportCall>(*decision);
  const std::optional<std::string> first_date = first_date_read(call, clock);
  if (!first_date || cache::kept_cached_transactions()) return std::nullopt;
  if (!cache::has_transactions()) return fail(std::string(kNoTransactions));
  Result<Transactions> rows = cache::cached_transactions_since(*first_date);
  if (!rows) return std::move(rows).take_error();
  return json{{"answer", run_report(call, *rows, clock)}};
}

}  // namespace

Result<json> teller_chat(std::string_view question, const ReportClock& clock) {
  if (trim(question).empty()) return fail(std::string(kEmptyQuery));
  if (std::optional<Result<json>> answer = answer_from_recent_rows(question, clock)) return std::move(*answer);
  Result<cache::SharedTransactions> txs = cache::shared_cached_transactions();
  if (!txs) return std::move(txs).take_error();
  if ((*txs)->empty()) return fail(std::string(kNoTransactions));
  return json{{"answer", answer_question(question, **txs, clock)}};
}

}  // namespace wexo::teller::chat
