/*
 * Joins the command lists of all families into one constant array and runs commands from it by
 * name. The array is built and checked for repeated names during compilation, so nothing has to be
 * registered at startup and concurrent lookups share no mutable state. A call enters at
 * dispatch_command, which finds the entry through find_command and passes it with the invocation
 * to the host.
 */
#include "main/command_table.h"

#include <algorithm>
#include <array>

#include "commands/backend.h"
#include "commands/cloud.h"
#include "commands/cloud_oauth.h"
#include "commands/household_sync.h"
#include "commands/llm.h"
#include "commands/marketplace.h"
#include "commands/mobile.h"
#include "commands/pairing.h"
#include "commands/profile.h"
#include "commands/schedules.h"
#include "commands/seller.h"
#include "commands/stubs.h"
#include "commands/teller/accounts.h"
#include "commands/teller/analytics.h"
#include "commands/teller/balance.h"
#include "commands/teller/bills.h"
#include "commands/teller/budgets.h"
#include "commands/teller/categorize.h"
#include "commands/teller/chat.h"
#include "commands/teller/connect.h"
#include "commands/teller/credentials.h"
#include "commands/teller/dashboard.h"
#include "commands/teller/edits.h"
#include "commands/teller/enrollments.h"
#include "commands/teller/explain.h"
#include "commands/teller/exports.h"
#include "commands/teller/households.h"
#include "commands/teller/imports.h"
#include "commands/teller/institutions.h"
#include "commands/teller/manual_accounts.h"
#include "commands/teller/manual_income.h"
#include "commands/teller/merchant_intel.h"
#include "commands/teller/networth.h"
#include "commands/teller/notifications.h"
#include "commands/teller/plan.h"
#include "commands/teller/rules.h"
#include "commands/teller/simulator.h"
#include "commands/teller/smart.h"
#include "commands/teller/store.h"
#include "commands/teller/tags.h"
#include "commands/user_files.h"
#include "commands/vault.h"
#include "commands/vault_sync.h"
#include "host/ipc.h"

namespace wexo {
namespace {

// Taking the lists as array references lets the compiler deduce each length N, and their sum
// becomes the size of the result. Each list needs at least one entry, since C++ has no arrays of
// length zero.
template <std::size_t... N>
constexpr auto join_tables(const host::CommandSpec (&... tables)[N]) {
  std::array<host::CommandSpec, (N + ...)> all{};
  // The comma fold below copies the lists from left to right, and `next` carries the end of one
  // copy to the start of the following one. With lists of 2 and 3 entries it goes from 0 to 2 to
  // 5.
  std::size_t next = 0;
  ((next = static_cast<std::size_t>(std::copy(std::begin(tables), std::end(tables), all.begin() + next) - all.begin())),
   ...);
  return all;
}

namespace teller_commands = commands::teller;

// A new family's commands can be invoked only once its list is named here. The order of the lists
// does not affect lookup, because names are unique.
constexpr auto kTable = join_tables(
    commands::backend::kCommands, commands::stubs::kCommands, teller_commands::kStoreCommands,
    teller_commands::kAnalyticsCommands, teller_commands::kCredentialCommands, teller_commands::kEnrollmentCommands,
    teller_commands::kAccountCommands, teller_commands::kBalanceCommands, teller_commands::kInstitutionCommands,
    teller_commands::kConnectCommands, teller_commands::kTagCommands, teller_commands::kRuleCommands,
    commands::llm::kCommands, commands::vault::kCommands, commands::profile::kCommands, commands::user_files::kCommands,
    commands::cloud::kCommands, commands::cloud_oauth::kCommands, teller_commands::kEditCommands,
    teller_commands::kManualAccountCommands, teller_commands::kNetworthCommands, teller_commands::kManualIncomeCommands,
    teller_commands::kImportCommands, teller_commands::kExportCommands, teller_commands::kCategorizeCommands,
    teller_commands::kExplainCommands, teller_commands::kDashboardCommands, teller_commands::kMerchantIntelCommands,
    teller_commands::kSmartCommands, teller_commands::kPlanCommands, teller_commands::kSimulatorCommands,
    commands::vault_sync::kCommands, commands::pairing::kCommands, commands::mobile::kCommands,
    teller_commands::kBudgetCommands, teller_commands::kBillCommands, teller_commands::kNotificationCommands,
    teller_commands::kHouseholdCommands, commands::household_sync::kCommands, teller_commands::kChatCommands,
    commands::schedules::kCommands, commands::marketplace::kCommands, commands::seller::kCommands);

constexpr bool names_are_unique(const auto& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Starting at i + 1 compares each pair once and never an entry with itself; 4 names take 6
    // comparisons, all made by the compiler.
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (table[i].name == table[j].name) return false;
    }
  }
  return true;
}
static_assert(names_are_unique(kTable), "a command name appears twice in the command table");

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const host::CommandSpec> command_table() { return kTable; }

const host::CommandSpec* find_command(std::string_view name) {
  // A linear scan is enough to be exact: with unique names, the first match is the only one.
  const auto it = std::find_if(kTable.begin(), kTable.end(), [name](const auto& c) { return c.name == name; });
  return it == kTable.end() ? nullptr : &*it;
}

bool dispatch_command(const host::AppHandle& app, host::Invocation& invocation) {
  const host::CommandSpec* command = find_command(invocation.command);
  // The invocation has not been moved from at this point, so after false the caller still holds it
  // whole.
  if (!command) return false;
  // The entry lives in the constant table and so outlasts a command that runs on as a task. The
  // invocation is given away here and must not be read afterwards. The true that follows says only
  // that the name was known, not that the command succeeded.
  host::run_command(app, *command, std::move(invocation));
  return true;
}

}  // namespace wexo
