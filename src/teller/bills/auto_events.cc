#include "teller/bills/auto_events.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/log.h"
#include "teller/bills/calendar.h"
#include "teller/bills/recurring_inputs.h"
#include "teller/cache/bills.h"
#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::bills_calendar {
namespace {

namespace store = ::wexo::teller::cache;
using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kDefaultFrequencyDays = 30;
constexpr double kDefaultConfidence = 0.5;

// The element's "frequency_days" when it is a JSON integer within the signed
// 64-bit range; 30 when it is missing or any other number or type.
std::int64_t frequency_days_of(const json& element) {
  const auto it = element.find("frequency_days");
  if (it == element.end() || !it->is_number_integer()) return kDefaultFrequencyDays;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return kDefaultFrequencyDays;
    return static_cast<std::int64_t>(value);
  }
  return it->get<std::int64_t>();
}

struct Series {
  std::string merchant_key;
  std::string title;
  double expected_amount = 0;
  year_month_day last_date;
  std::int64_t frequency_days = 0;
  double confidence = 0;
};

// The element as a charge series, or nothing when it cannot give dates.
std::optional<Series> series_of(const json& element) {
  if (!element.is_object()) return std::nullopt;
  const std::int64_t frequency = frequency_days_of(element);
  if (frequency < 1 || frequency > kMaxFrequencyDays) return std::nullopt;
  const auto last = parse_date(text_member(element, "last_date"));
  if (!last) return std::nullopt;
  std::string merchant_key = text_member(element, "merchant_key");
  std::string title = text_member(element, "title", merchant_key);
  return Series{std::move(merchant_key),
                std::move(title),
                number_member(element, "expected_amount"),
                *last,
                frequency,
                std::clamp(number_member(element, "confidence", kDefaultConfidence), 0.0, 1.0)};
}

// True when the automatic event `event_id` may be (re)written: there is none
// yet (or it cannot be read), or it is still an untouched upcoming one.
bool may_write(const std::string& event_id) {
  const std::optional<json> existing = store::get_bill_event(event_id);
  if (!existing) return true;
  return text_member(*existing, "source") == "recurring_detect" && text_member(*existing, "status") == "upcoming";
}

// Writes the series' events due from `today` to `end`; gives how many.
std::size_t write_series(const Series& series, sys_days today, sys_days end) {
  sys_days due = sys_days(series.last_date) + days(series.frequency_days);
  if (due < today) {
    // Whole periods before today are never written; step over them at once.
    const std::int64_t behind = (today - due).count();
    due += days((behind + series.frequency_days - 1) / series.frequency_days * series.frequency_days);
  }
  std::size_t written = 0;
  for (; due <= end; due += days(series.frequency_days)) {
    const std::string due_text = format_date(year_month_day(due)).value_or("");
    const std::string event_id = "recurring_detect:" + series.merchant_key + ":" + due_text;
    if (!may_write(event_id)) continue;
    const json event{{"event_id", event_id},
                     {"merchant_key", series.merchant_key},
                     {"title", series.title},
                     {"expected_amount", series.expected_amount},
                     {"due_date", due_text},
                     {"confidence", series.confidence},
                     {"source", "recurring_detect"},
                     {"status", "upcoming"}};
    if (Status saved = store::upsert_bill_event(event); !saved) {
      log::warn("[BillsCalendar] Failed to upsert event for " + series.merchant_key + ": " + saved.error());
      continue;
    }
    ++written;
  }
  return written;
}

year_month_day local_today() {
  // The local date always reads; the epoch only stands in for a broken clock.
  return parse_date(local_date_today()).value_or(year_month_day(sys_days()));
}

}  // namespace

Result<json> generate_from_recurring(const json& recurring_data, year_month_day today) {
  if (!recurring_data.is_array()) return fail("recurring_data must be an array");
  const sys_days first = sys_days(today);
  const sys_days end = first + days(kAutoHorizonDays);
  std::size_t generated = 0;
  for (const json& element : recurring_data) {
    if (auto series = series_of(element)) generated += write_series(*series, first, end);
  }
  return json{{"ok", true}, {"generated_count", generated}, {"horizon_days", kAutoHorizonDays}};
}

Result<json> generate_from_recurring(const json& recurring_data) {
  return generate_from_recurring(recurring_data, local_today());
}

namespace {

// Writes the events of `inputs` as of `today`, then removes exact duplicates.
Result<std::size_t> refresh_from_inputs(const std::vector<json>& inputs, year_month_day today) {
  if (inputs.empty()) {
    store::dedup_bill_events();
    return std::size_t{0};
  }
  auto generated = generate_from_recurring(json(inputs), today);
  if (!generated) return fail("recurring generation failed: " + generated.error());
  store::dedup_bill_events();
  const json& count = (*generated)["generated_count"];
  return count.is_number_unsigned() ? count.get<std::size_t>() : std::size_t{0};
}

}  // namespace

Result<std::size_t> refresh_auto_bill_events_from_seed(year_month_day today) {
  return refresh_from_inputs(build_seed_recurring_expense_inputs(today), today);
}

Result<std::size_t> refresh_auto_bill_events(const EachBillSource& each) {
  const year_month_day today = local_today();
  return refresh_from_inputs(
      recurring_expense_inputs(each, today, [](std::string_view key) { return merchant_intel::lookup(key); }), today);
}

Result<std::size_t> refresh_auto_bill_events_from_seed() { return refresh_auto_bill_events_from_seed(local_today()); }

}  // namespace wexo::teller::bills_calendar
