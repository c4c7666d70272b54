#include "teller/chat/recent_reports.h"

#include <string_view>

namespace wexo::teller::chat {
namespace {

struct RecentReport {
  std::string_view handler;
  std::string (*first_date)(const ReportClock&);
};

std::string this_month(const ReportClock& clock) { return clock.this_month_prefix(); }

// Each report here keeps only the rows whose date starts with the prefix.
constexpr RecentReport kRecentReports[] = {
    {"this_month_spending", this_month},
    {"daily_average", this_month},
};

}  // namespace

std::optional<std::string> first_date_read(const ReportCall& call, const ReportClock& clock) {
  for (const RecentReport& report : kRecentReports) {
    if (report.handler == call.handler) return report.first_date(clock);
  }
  return std::nullopt;
}

}  // namespace wexo::teller::chat
