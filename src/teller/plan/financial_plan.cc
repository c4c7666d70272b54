#include "teller/plan/financial_plan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/hex.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"
#include "common/utf8.h"
#include "llm/chat_client.h"
#include "llm/llm_config.h"
#include "teller/cache/accounts.h"
#include "teller/cache/fingerprints.h"
#include "teller/cache/result_caches.h"
#include "teller/merchant_intel/store.h"
#include "teller/plan/fallback_plan.h"
#include "teller/plan/plan_prompt.h"
#include "teller/plan/plan_shape.h"
#include "teller/plan/plan_values.h"
#include "teller/plan/strict_schema.h"
#include "teller/smart/analysis_run.h"
#include "teller/smart/cache_keys.h"
#include "teller/smart/snapshot.h"

namespace wexo::teller::plan {
namespace {

using smart::fingerprint_or_empty;

constexpr std::size_t kReplySnippetChars = 220;

// What the snapshot and the plan cache are checked against.
struct DataRevision {
  std::string transactions;
  std::string merchants;
  std::string classifications;
};

DataRevision current_revision() {
  return {fingerprint_or_empty(cache::transaction_fingerprint()), merchant_intel::revision_token(),
          fingerprint_or_empty(cache::intelligence_fingerprint())};
}

std::string metadata_text(const json& payload, const char* key) {
  return text_member(member_or_null(payload, "metadata"), key);
}

// What the plan reads of a snapshot: its metadata, totals and spending
// categories, and of its groups the income streams, recurring charges and
// subscriptions; not its one-time transactions, most of its text.
constexpr std::string_view kPlanMembers[] = {"metadata", "totals", "groups", "spending_categories"};
constexpr std::string_view kPlanGroups[] = {"income_streams", "recurring_charges", "subscriptions"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The parser callback that builds only what the plan reads of a stored
// snapshot; the rest is read past without being built.
json::parser_callback_t plan_members() {
  return [in_groups = false](int depth, json::parse_event_t event, json& parsed) mutable {
    if (event != json::parse_event_t::key) return true;
    const auto& name = parsed.get_ref<const std::string&>();
    if (depth == 1) {
      in_groups = name == "groups";
      return is_one_of(name, kPlanMembers);
    }
    return depth != 2 || !in_groups || is_one_of(name, kPlanGroups);
  };
}

// A snapshot's payload (what the plan reads of it) and the revision of the
// data that it was found fresh for.
struct FreshSnapshot {
  json payload;
  DataRevision revision;
};

// The stored snapshot when it was built from the data as it is now; a
// snapshot of other transactions is not even parsed.
std::optional<FreshSnapshot> fresh_stored_snapshot() {
  DataRevision now = current_revision();
  std::optional<ClassifiedSnapshot> stored = cache::load_classified_snapshot(now.transactions, plan_members());
  if (!stored || !stored->payload.is_object()) return std::nullopt;
  const json& payload = stored->payload;
  const bool fresh = metadata_text(payload, "merchant_revision") == now.merchants &&
                     metadata_text(payload, "intelligence_revision") == now.classifications &&
                     metadata_text(payload, "categorizer_version") == smart::kCategorizerVersion;
  if (!fresh) return std::nullopt;
  return FreshSnapshot{std::move(stored->payload), std::move(now)};
}

// load_or_refresh_classified_snapshot with the revision it was fresh for.
Result<FreshSnapshot> fresh_or_refreshed_snapshot() {
  if (std::optional<FreshSnapshot> snapshot = fresh_stored_snapshot()) return std::move(*snapshot);
  // Only the stage of the smart analysis that stores the snapshot: the
  // detectors that the plan does not read are not run.
  if (Status refreshed = smart::refresh_classified_snapshot(); !refreshed) return std::move(refreshed).take_error();
  if (std::optional<FreshSnapshot> snapshot = fresh_stored_snapshot()) return std::move(*snapshot);
  return fail(std::string(kNoSnapshot));
}

PlanFigures snapshot_figures(const json& snapshot, const AccountTotals& accounts) {
  const json& t = member_or_null(snapshot, "totals");
  return {.income = number_member(t, "monthly_income_total"),
          .recurring = number_member(t, "monthly_recurring_total"),
          .variable = number_member(t, "variable_spend_total"),
          .cash = accounts.cash,
          .debt = accounts.debt};
}

AccountTotals cached_account_totals() {
  Result<std::vector<json>> accounts = cache::load_cached_accounts();
  // An unreadable account table counts as no accounts, as a missing balance does.
  return accounts ? account_totals(*accounts) : AccountTotals{};
}

// The page plan made of one model reply, or the reason it is unusable.
Result<json> plan_from_reply(std::string_view reply, const json& fallback) {
  const std::string text = to_valid_utf8(reply);
  const std::optional<std::string> object = extract_json_object_from_text(text);
  json parsed = object && !exceeds_json_depth(*object) ? parse_or_null(*object) : json();
  if (parsed.is_null()) {
    return fail("Failed to parse plan JSON from model response: " + snippet(text, kReplySnippetChars));
  }
  return normalize_plan_for_ui(adapt_strict_schema_to_legacy(std::move(parsed)), fallback);
}

}  // namespace

Result<json> load_or_refresh_classified_snapshot() {
  Result<FreshSnapshot> snapshot = fresh_or_refreshed_snapshot();
  if (!snapshot) return std::move(snapshot).take_error();
  return std::move(snapshot->payload);
}

Result<json> financial_plan_generate(const PlanRequest& request) {
  if (Status valid = validate_plan_request(request); !valid) return std::move(valid).take_error();
  Result<FreshSnapshot> fresh = fresh_or_refreshed_snapshot();
  if (!fresh) return std::move(fresh).take_error();
  const json& snapshot = fresh->payload;

  const AccountTotals accounts = cached_account_totals();
  const PlanFigures figures = snapshot_figures(snapshot, accounts);
  const std::optional<llm::LlmConfig> config = llm::read_llm_config_power();

  // The revision that the snapshot was found fresh for, taken after any
  // smart analysis run above.
  const DataRevision& revision = fresh->revision;
  const std::string key = sha256_hex(plan_cache_key_text(
      revision.transactions, revision.merchants, revision.classifications, request, accounts,
      config ? std::string_view(config->provider) : "none", config ? std::string_view(config->model) : "none"));
  if (std::optional<json> cached = cache::load_cached_plan(key)) {
    log::info("[FinancialPlan] Returning cached plan (inputs unchanged)");
    return std::move(*cached);
  }
  log::info("[FinancialPlan] Cache miss — generating fresh plan via LLM");

  const json input = build_plan_input(snapshot, accounts, request);
  const std::string input_text = input.dump(-1, ' ', false, json::error_handler_t::replace);
  const json fallback = build_financial_plan_fallback(request.risk_tolerance, request.goals_json,
                                                      request.retirement_json, figures);
  if (!config) return fallback;

  std::string last_error;
  for (const std::string& prompt : {build_plan_prompt(input_text), build_retry_prompt(input_text)}) {
    Result<std::string> reply = llm::call_llm(*config, prompt);
    if (!reply) {
      last_error = "LLM call failed: " + reply.error();
      continue;
    }
    Result<json> plan = plan_from_reply(*reply, fallback);
    if (!plan) {
      last_error = plan.error();
      continue;
    }
    if (Status saved = cache::save_cached_plan(key, *plan); !saved) {
      log::warn("[FinancialPlan] Failed to cache plan: " + saved.error());
    }
    return std::move(*plan);
  }
  log::warn("[FinancialPlan] Falling back to deterministic plan: " + last_error);
  return fallback;
}

}  // namespace wexo::teller::plan
