// The chat engine over the store: its two errors, the insights marker, the
// order of the stages, and the classifier against a fake provider.
#include "teller/chat/engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "teller/cache/transactions.h"
#include "teller/chat/chat_fixture.h"
#include "teller/chat/classifier.h"
#include "teller/chat/dispatch.h"
#include "teller/chat/reports/day_spending.h"
#include "teller/chat/reports/merchants.h"
#include "teller/chat/reports/monthly.h"
#include "teller/chat/reports/refunds.h"
#include "teller/fake_llm_provider.h"
#include "teller/store_fixture.h"

namespace wexo::teller::chat {
namespace {

// Puts questions to teller_chat at a fixed moment and compares each reply with the text that the
// matching report function gives for the same rows. A test that needs data calls store_ledger
// first and builds its expected reports from the rows it returns. The ask helper folds success and
// failure into one string, so a single comparison covers both. The derived provider fixture adds a
// fake model for questions that the local stages leave unanswered.
class ChatEngineTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Set by hand because this class derives from StoreTest and not from ChatTimeZone. The base
    // setup runs first.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }

  // Stores the forty-row ledger and returns it as the store reads it back.
  Transactions store_ledger() {
    cache::upsert_transactions(testing::chat_ledger());
    auto stored = cache::ensure_cached_transactions();
    EXPECT_TRUE(stored.ok());
    // On a failed read the expectation above has already marked the test as failed; the empty list
    // lets it go on without reading a value that is not there.
    return stored.ok() ? *stored : Transactions{};
  }

  // The answer text of `question`, or "error: " and the error.
  static std::string ask(std::string_view question) {
    const Result<json> reply = teller_chat(question, testing::chat_clock());
    if (!reply) return "error: " + reply.error();
    // The reply must hold exactly one field, so an extra one fails here even when the answer text
    // is right.
    EXPECT_EQ(reply->size(), 1u) << reply->dump();
    return reply->value("answer", "<no answer text>");
  }
};

TEST_F(ChatEngineTest, BlankQuestionsFailBeforeTheStoreIsRead) {
  // With nothing stored the error is still the one about the empty query, which shows that this
  // check comes before the one for missing data. The em space is three bytes of UTF-8, so trimming
  // has to know Unicode spaces and not just ASCII ones.
  for (const char* question : {"", "   ", "\n\t", "\xe2\x80\x83"}) {  // the last is an em space
    EXPECT_EQ(ask(question), "error: Query cannot be empty") << "empty store";
  }
  store_ledger();
  EXPECT_EQ(ask(" \n "), "error: Query cannot be empty");
}

TEST_F(ChatEngineTest, AnEmptyStoreAnswersNoData) {
  // A savings question, a report question and a nonsense word get the same error: the check for
  // data comes before any stage looks at the wording.
  for (const char* question : {"How can I save money?", "What did I spend today?", "blorp"}) {
    EXPECT_EQ(ask(question), "error: No transaction data available. Sync your bank accounts first.") << question;
  }
}

TEST_F(ChatEngineTest, LocalStagesAnswerWithoutAModel) {
  const Transactions txs = store_ledger();
  const ReportClock clock = testing::chat_clock();
  EXPECT_EQ(ask("How can I save money?"), "__insights__");
  // Outer spaces and letter case make no difference: this and the next question give the same
  // report.
  EXPECT_EQ(ask("  WHAT DID I SPEND TODAY  "), handle_today_spending(txs, clock));
  EXPECT_EQ(ask("what did i spend today"), handle_today_spending(txs, clock));
  EXPECT_EQ(ask("Any duplicate charges?"), handle_duplicate_charges(txs));
  EXPECT_EQ(ask("refnd"), handle_refunds(txs, clock)) << "the fuzzy stage";
}

TEST_F(ChatEngineTest, ReportsOfRecentRowsAnswerAsOverEveryRow) {
  // The ledger's month, the month before, a later date, and a pending twin
  // of a posted row of this month.
  Transactions more = testing::chat_ledger();
  more.push_back(testing::chat_row("-40.00", "2026-02-28", "LAST MONTH"));
  more.push_back(testing::chat_row("-7.25", "2026-03-01", "FIRST OF THE MONTH"));
  more.push_back(testing::chat_row("-3.00", "2026-04-02", "AHEAD"));
  teller::CachedTransaction twin = testing::chat_row("7.25", "2026-03-01", "FIRST OF THE MONTH");
  twin.status = "pending";
  more.push_back(twin);
  // chat_row gives each row the id "x", so the four added rows are renamed "more-40" to "more-43"
  // before they are stored.
  for (std::size_t i = testing::chat_ledger().size(); i < more.size(); ++i) more[i].id = "more-" + std::to_string(i);
  cache::upsert_transactions(more);
  // The expected reports come from everything the store reads back. If the engine answered from a
  // shorter span and dropped a row that counts, the two texts would differ.
  auto every = cache::ensure_cached_transactions();
  ASSERT_TRUE(every.ok()) << every.error();
  const ReportClock clock = testing::chat_clock();

  struct Case {
    const char* name;
    const char* question;
    std::string expected;
  };
  const Case cases[] = {
      {"this month", "How much did I spend this month?", handle_this_month_spending(*every, clock)},
      {"daily average", "What is my daily average?", handle_daily_average(*every, clock)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.question), c.expected) << c.name;
  }
}

TEST_F(ChatEngineTest, WithoutModelSettingsTheHelpAnswer) {
  store_ledger();
  EXPECT_EQ(ask("blorp zzgx"), kHelpAnswer);
  // Pins the help text's length in bytes, so a change of wording has to change this number too.
  EXPECT_EQ(kHelpAnswer.size(), 347u);
  // Called directly, the classifier reports an error; through the engine the same case ends in the
  // help answer.
  EXPECT_EQ(classify_with_llm("blorp zzgx").error(), "No LLM configured");
}

class ChatClassifierProviderTest : public ChatEngineTest {};

TEST_F(ChatClassifierProviderTest, TheModelOnlyChoosesTheReport) {
  testing::FakeLlmProvider provider(testing::kOpenAi);
  const Transactions txs = store_ledger();
  const ReportClock clock = testing::chat_clock();

  // The JSON object is found inside surrounding prose, and "params" may be absent.
  provider.answer("Sure: {\"handler\":\"refunds\"} done");
  EXPECT_EQ(ask("Blorp Zzgx?"), handle_refunds(txs, clock));
  // A readable reply that names an unknown report has its own answer; a reply without JSON, or a
  // failed call, falls back to the help text.
  provider.answer("{\"handler\":\"weather_report\",\"params\":{}}");
  EXPECT_EQ(ask("Blorp Zzgx?"), kUnknownHandlerAnswer);
  provider.answer("no idea");
  EXPECT_EQ(ask("Blorp Zzgx?"), kHelpAnswer);
  provider.fail(400);
  EXPECT_EQ(ask("Blorp Zzgx?"), kHelpAnswer);

  // The question goes to the model trimmed, its case untouched; the local
  // stages' questions never reach it.
  EXPECT_EQ(ask("How can I save money?"), "__insights__");
  const std::vector<std::string> prompts = provider.prompts();
  // Four questions reached the model, the failed one included, so each was sent once and not
  // repeated. The savings question added none.
  ASSERT_EQ(prompts.size(), 4u);
  for (const std::string& prompt : prompts) EXPECT_EQ(prompt, classifier_prompt("Blorp Zzgx?"));
}

TEST_F(ChatClassifierProviderTest, AnthropicProviderUsesTheMessagesApi) {
  testing::FakeLlmProvider provider(testing::kAnthropic);
  const Transactions txs = store_ledger();
  provider.answer("{\"handler\":\"search_transactions\",\"params\":{\"threshold\":1000}}");
  // The model's parameters reach the report: the JSON integer 1000 arrives as 1000.0, and the
  // argument it did not give arrives as no value.
  EXPECT_EQ(ask("Blorp"), handle_search_transactions(txs, std::nullopt, 1000.0));
  EXPECT_EQ(provider.prompts().size(), 1u);
}

}  // namespace
}  // namespace wexo::teller::chat
