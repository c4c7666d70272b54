/*
 * Checks cron text and finds its next run by trial: compute_next_run steps through local
 * wall-clock minutes, splits each into five values and asks every field whether it selects its
 * own. Validation and matching read the same grammar separately and test the forms in the same
 * order (star, list, star with step, number, range), so a change to one needs its twin in the
 * other. Validation gives a reason for refusing; matching only answers yes or no. compute_next_run
 * checks the field count alone, so a caller that wants bad text reported must call validate_cron
 * itself.
 */
#include "schedules/cron.h"

#include <array>
#include <limits>
#include <vector>

#include "common/local_time.h"
#include "common/rfc3339.h"
#include "common/text.h"

namespace wexo::schedules {
namespace {

struct FieldSpec {
  std::string_view name;
  std::uint32_t min;
  std::uint32_t max;
};

// The order is that of the fields in the expression, which Candidate::values follows too.
constexpr std::array<FieldSpec, 5> kFields = {{
    {"minute", 0, 59},
    {"hour", 0, 23},
    {"day-of-month", 1, 31},
    {"month", 1, 12},
    {"day-of-week", 0, 6},
}};

// 366 days of 1,440 minutes.
constexpr int kMaxCandidates = 527'040;

// `text` as a number: ASCII digits after at most one "+", within u32.
std::optional<std::uint32_t> parse_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is tested after each digit, so the value is at most 4,294,967,295 before the next
    // multiplication and the 64-bit sum cannot wrap, however long the text.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string n(std::uint32_t value) { return std::to_string(value); }

// A field with "-": the range before the first "/" and, when there is one,
// the step after it.
struct RangeParts {
  std::string_view range;
  std::optional<std::string_view> step;
};

RangeParts split_range(std::string_view field) {
  const std::size_t slash = field.find('/');
  if (slash == std::string_view::npos) return {field, std::nullopt};
  return {field.substr(0, slash), field.substr(slash + 1)};
}

// Gets any field that holds a dash, wherever it stands: "5/10-20" arrives here too, but its range
// text is just "5", so it fails as invalid syntax.
Status validate_range(std::string_view field, std::uint32_t min, std::uint32_t max) {
  const RangeParts parts = split_range(field);
  const std::vector<std::string_view> ends = split_at(parts.range, "-");
  if (ends.size() != 2) return fail("invalid range syntax");
  const std::optional<std::uint32_t> start = parse_number(ends[0]);
  if (!start) return fail("range start must be a number");
  const std::optional<std::uint32_t> end = parse_number(ends[1]);
  if (!end) return fail("range end must be a number");
  // Once start is known not to exceed end, testing start against min and end against max bounds
  // them both.
  if (*start > *end || *start < min || *end > max) {
    return fail("range " + n(*start) + "-" + n(*end) + " out of bounds " + n(min) + "-" + n(max));
  }
  if (parts.step) {
    // A step text holding a further "/" is no number either.
    const std::optional<std::uint32_t> step = parse_number(*parts.step);
    if (!step) return fail("range step must be a number");
    if (*step == 0) return fail("step cannot be zero");
  }
  return {};
}

bool range_matches(std::string_view field, std::uint32_t value) {
  const RangeParts parts = split_range(field);
  const std::vector<std::string_view> ends = split_at(parts.range, "-");
  if (ends.size() != 2) return false;
  const std::optional<std::uint32_t> start = parse_number(ends[0]);
  const std::optional<std::uint32_t> end = parse_number(ends[1]);
  if (!start || !end || value < *start || value > *end) return false;
  // A step that is not a number is ignored: the field acts as the plain range.
  const std::optional<std::uint32_t> step = parts.step ? parse_number(*parts.step) : std::nullopt;
  if (!step) return true;
  // Steps count from the start of the range: 10-30/15 selects 10 and 25. The value is not below
  // the start here, so the unsigned subtraction cannot wrap, and the zero test must come before
  // the division.
  return *step != 0 && (value - *start) % *step == 0;
}

// The field's value in a candidate minute, by the field's position.
struct Candidate {
  std::array<std::uint32_t, 5> values;  // minute, hour, day, month, days since Sunday
};

// Works on the wall time as a plain calendar date and time of day; the time zone plays no part
// until compute_next_run turns a matching minute into a real moment.
Candidate candidate_of(std::chrono::local_seconds wall) {
  const auto day = std::chrono::floor<std::chrono::days>(wall);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss<std::chrono::seconds> time(wall - day);
  return {{static_cast<std::uint32_t>(time.minutes().count()), static_cast<std::uint32_t>(time.hours().count()),
           static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
           std::chrono::weekday(day).c_encoding()}};
}

// Both day fields must agree: "0 9 13 * 5" selects 09:00 only on a Friday the 13th.
bool all_fields_select(const std::vector<std::string_view>& fields, const Candidate& c) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!field_matches(fields[i], c.values[i])) return false;
  }
  return field_matches_dow(fields[4], c.values[4]);
}

}  // namespace

Status validate_cron_field(std::string_view field, std::uint32_t min, std::uint32_t max) {
  if (field == "*") return {};
  if (field.empty()) return fail("must be a number");
  if (field.find(',') != std::string_view::npos) {
    for (std::string_view item : split_at(field, ",")) {
      // An item holds no comma, so the recursion goes one level deep, and an item may be any other
      // form, "*" included.
      if (Status valid = validate_cron_field(trim(item), min, max); !valid.ok()) return valid;
    }
    return {};
  }
  if (field.starts_with("*/")) {
    const std::optional<std::uint32_t> step = parse_number(field.substr(2));
    if (!step) return fail("step must be a number");
    if (*step == 0) return fail("step cannot be zero");
    if (*step > max) return fail("step " + n(*step) + " exceeds max " + n(max));
    return {};
  }
  if (field.find('-') == std::string_view::npos) {
    // A step without a range, such as "5/10", ends up here and is refused, because "/" is no
    // digit.
    const std::optional<std::uint32_t> value = parse_number(field);
    if (!value) return fail("must be a number");
    if (*value < min || *value > max) {
      return fail("value " + n(*value) + " out of bounds " + n(min) + "-" + n(max));
    }
    return {};
  }
  return validate_range(field, min, max);
}

Status validate_cron(std::string_view expression) {
  const std::vector<std::string_view> fields = split_words(expression);
  if (fields.size() != kFields.size()) return fail(std::string(kWrongFieldCount));
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const FieldSpec& spec = kFields[i];
    if (Status valid = validate_cron_field(fields[i], spec.min, spec.max); !valid.ok()) {
      return fail("Invalid " + std::string(spec.name) + " field '" + std::string(fields[i]) + "': " + valid.error());
    }
  }
  return {};
}

bool field_matches(std::string_view field, std::uint32_t value) {
  if (field == "*") return true;
  if (field.empty()) return false;
  if (field.find(',') != std::string_view::npos) {
    for (std::string_view item : split_at(field, ",")) {
      if (field_matches(trim(item), value)) return true;
    }
    return false;
  }
  if (field.starts_with("*/")) {
    const std::optional<std::uint32_t> step = parse_number(field.substr(2));
    return step && *step != 0 && value % *step == 0;
  }
  if (field.find('-') == std::string_view::npos) {
    const std::optional<std::uint32_t> number = parse_number(field);
    return number && *number == value;
  }
  return range_matches(field, value);
}

bool field_matches_dow(std::string_view field, std::uint32_t value) { return field_matches(field, value); }

std::optional<std::string> compute_next_run(std::string_view expression, std::chrono::system_clock::time_point now) {
  const std::vector<std::string_view> fields = split_words(expression);
  if (fields.size() != kFields.size()) return std::nullopt;

  const auto now_seconds = std::chrono::floor<std::chrono::seconds>(now);
  const std::chrono::local_seconds now_wall =
      local_wall_clock(std::chrono::sys_seconds(now_seconds.time_since_epoch())).wall;
  // Adding a minute and rounding down gives the start of the next minute: 08:59:30 becomes
  // 09:00:30, then 09:00. At 09:00:00 sharp the search starts at 09:01, so the minute holding
  // `now` is not chosen again.
  std::chrono::local_seconds wall = std::chrono::floor<std::chrono::minutes>(now_wall + std::chrono::seconds(60));
  // The bound ends the search for dates that never come, such as 30 February. It also means that
  // 29 February gives nothing when the next one is more than 366 days off.
  for (int examined = 0; examined < kMaxCandidates; ++examined, wall += std::chrono::minutes(1)) {
    if (!all_fields_select(fields, candidate_of(wall))) continue;
    // Of a repeated wall time, its earliest moment still ahead of `now`;
    // a skipped one (no moment at all) is passed over.
    for (const std::chrono::sys_seconds instant : instants_of_local_time(wall)) {
      // If `now` is 01:30 in the second pass of a repeated hour, 01:31 has one moment already
      // gone, and this test moves on to the other.
      if (instant > now) return rfc3339_local(instant);
    }
  }
  return std::nullopt;
}

std::optional<std::string> compute_next_run(std::string_view expression) {
  return compute_next_run(expression, std::chrono::system_clock::now());
}

}  // namespace wexo::schedules
