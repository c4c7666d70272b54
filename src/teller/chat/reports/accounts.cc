/*
 * Builds Markdown answers about income, cash flow and accounts, each in one pass over the
 * transactions followed by rendering. The three monthly reports keep rows whose date text starts
 * with the clock's current month prefix, while the account overview reads the whole list.
 * Per-account figures gather in a map ordered by id and are then copied or moved to a vector for
 * sorting by amount, largest first. No state is kept between calls.
 */
#include "teller/chat/reports/accounts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace wexo::teller::chat {
namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx. In a two-byte character such as C3 A9,
// the second byte masks to 80 and is a continuation, while the first masks to C0 and starts the
// character.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// The result is a view into the caller's text, not a copy, so that text must outlive it. When the
// cut falls inside a character the start moves forward, so the tail can be shorter than eight
// bytes.
std::string_view account_tail(std::string_view account_id) {
  if (account_id.size() <= 8) return account_id;
  std::size_t start = account_id.size() - 8;
  while (start < account_id.size() && is_continuation_byte(account_id[start])) ++start;  // whole characters only
  return account_id.substr(start);
}

std::string handle_income_summary(const Transactions& txs, const ReportClock& clock) {
  const std::string prefix = clock.this_month_prefix();
  // Pointers into the caller's list are kept beside the parsed amounts, so rendering neither
  // copies transactions nor parses an amount twice. They stay valid because the list is not
  // changed during the call.
  std::vector<std::pair<const CachedTransaction*, double>> deposits;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const auto value = amount_value(tx);
    // A row without a readable amount is dropped here together with debits and zeros, so it is not
    // counted as a deposit.
    if (!value || *value <= 0) continue;
    deposits.emplace_back(&tx, *value);
    total += *value;
  }
  if (deposits.empty()) return Report().last("No income or deposits found this month.");

  Report report;
  report.line("**Income & Deposits** (This Month)").blank();
  report.line("| # | Date | Description | Amount | Category |").line("|---|------|-------------|--------|----------|");
  for (std::size_t i = 0; i < deposits.size() && i < 20; ++i) {
    const CachedTransaction& tx = *deposits[i].first;
    report.line("| ", std::to_string(i + 1), " | ", date_cell(tx.date), " | ", cell(tx.description), " | ",
                signed_money(deposits[i].second), " | ", category_cell(tx.category), " |");
  }
  return std::move(report.blank())
      .last("**Total income:** ", money(total), " (", std::to_string(deposits.size()), " deposits)");
}

std::string handle_cash_flow(const Transactions& txs, const ReportClock& clock) {
  const std::string prefix = clock.this_month_prefix();
  double income = 0, expenses = 0;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    if (value > 0) {
      income += value;
    } else {
      // Zero amounts also arrive here and add nothing. Expenses are summed as a positive figure,
      // which the net below relies on when it subtracts them.
      expenses += std::fabs(value);
    }
  }
  const double net = income - expenses;

  Report report;
  report.line("**Cash Flow** (This Month)").blank();
  report.line("- **Income:** +", money(income));
  report.line("- **Expenses:** -", money(expenses));
  // The sign is written separately and the amount passed as a magnitude; a net of exactly zero
  // shows "+".
  report.line("- **Net flow:** ", net >= 0 ? "+" : "-", money(std::fabs(net)));
  // Income of 1000 and expenses of 1250 give -250 / 1000, or -25.0%. Income of 10 and expenses of
  // 500 give -4900%, which is raised to -999.0%. Without income the line is left out, which also
  // avoids a division by zero.
  if (income > 0) report.line("- **Savings rate:** ", fixed(std::max(net / income * 100, -999.0), 1), "%");
  return std::move(report).done();
}

std::string handle_account_overview(const Transactions& txs) {
  // One account's running figures. The id is stored here as well as in the map key because
  // rendering works from a vector that no longer has the keys.
  struct Figures {
    std::string id;
    double income = 0;
    double expenses = 0;
    long count = 0;
    std::string last_activity;
  };
  std::map<std::string, Figures> by_account;
  for (const CachedTransaction& tx : txs) {
    Figures& account = by_account[tx.account_id];
    // A count of zero marks an entry that operator[] has just created, so the id is copied once
    // per account.
    if (account.count == 0) account.id = tx.account_id;
    const double value = amount_or_zero(tx);
    if (value > 0) {
      account.income += value;
    } else {
      account.expenses += std::fabs(value);
    }
    ++account.count;
    // Dates in year-month-day form sort as text in calendar order, and the initial empty text is
    // below any date, so the list may come in any order.
    if (tx.date > account.last_activity) account.last_activity = tx.date;
  }
  if (by_account.empty()) return Report().last("No account data available.");

  std::vector<Figures> accounts;
  // The figures are moved out, which leaves the map's values unusable; nothing below reads the map
  // again.
  for (auto& [id, figures] : by_account) accounts.push_back(std::move(figures));
  // The map yields accounts in id order and the sort is stable, so accounts with equal expenses
  // stay in id order and the answer is the same on each run.
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const Figures& a, const Figures& b) { return a.expenses > b.expenses; });
  double income = 0, expenses = 0;
  Report report;
  report.line("**Account Overview** (", std::to_string(accounts.size()), " accounts)").blank();
  report.line("| Account ID | Income | Expenses | Transactions | Last Activity |");
  report.line("|------------|--------|----------|--------------|---------------|");
  for (const Figures& account : accounts) {
    income += account.income;
    expenses += account.expenses;
    report.line("| ...", cell(account_tail(account.id)), " | ", money(account.income), " | ", money(account.expenses),
                " | ", std::to_string(account.count), " | ", date_cell(account.last_activity), " |");
  }
  return std::move(report.blank())
      .last("**Totals:** Income ", money(income), " \u00b7 Expenses ", money(expenses), " \u00b7 Net ",
            money(income - expenses));
}

std::string handle_spending_by_account(const Transactions& txs, const ReportClock& clock) {
  const std::string prefix = clock.this_month_prefix();
  std::map<std::string, double> by_account;
  double total = 0;
  for (const CachedTransaction& tx : txs) {
    if (!tx.date.starts_with(prefix)) continue;
    const double value = amount_or_zero(tx);
    // Leaving before the map is touched keeps an account without debits this month out of the
    // table instead of giving it an empty row.
    if (value >= 0) continue;
    by_account[tx.account_id] += std::fabs(value);
    total += std::fabs(value);
  }
  if (by_account.empty()) return Report().last("No spending data found by account this month.");

  std::vector<std::pair<std::string, double>> rows(by_account.begin(), by_account.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  Report report;
  report.line("**Spending by Account** (This Month)").blank();
  report.line("| Account | Spending | % of Total |").line("|---------|---------|------------|");
  for (const auto& [id, spending] : rows) {
    // Debits of 75 in one account and 25 in another give shares of 75.0% and 25.0%. The guard
    // covers a total of zero.
    const double share = total > 0 ? spending / total * 100 : 0.0;
    report.line("| ...", cell(account_tail(id)), " | ", money(spending), " | ", fixed(share, 1), "% |");
  }
  return std::move(report.blank()).last("**Total:** ", money(total));
}

}  // namespace wexo::teller::chat
