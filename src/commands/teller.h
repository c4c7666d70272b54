// Commands of the bank side and the transaction store.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// Deletes the automatic classifications (keeping those of transactions whose
// category the user chose) and answers {"deleted", "preserved_overrides"};
// rejects with the store's error text.
Result<json> teller_invalidate_auto_categories(const host::Call& call);

// Answers {"transactions": [...]} with the stored transactions that match
// the filter "filter_json" (a JSON value); rejects with the store's error.
Result<json> transaction_query_advanced(const host::Call& call);

// Answers the cash-flow sankey payload of "period_key" (a month "YYYY-MM" or
// a year "YYYY") with the options "options_json" (any JSON value), from the
// sankey cache while the store is unchanged. Never rejects.
Result<json> cashflow_sankey_get(const host::Call& call);

// Answers {"insights": [...]}: up to eight findings about the newest month
// of spending. Never rejects; an empty or unreadable store gives no findings.
Result<json> teller_get_anomalies(const host::Call& call);

// The bank side (teller/): credentials, enrollments, accounts, balances,
// institutions and the bank link. Each rejects with the domain's text.

// {"app_id", "zip_path"}: imports the certificate zip (a path an open dialog
// answered) and the application id; answers {"status": "ok"}.
Result<json> teller_save_credentials(const host::Call& call);
// {"configured", "app_id_preview"}: whether an application id is stored.
Result<json> teller_has_credentials(const host::Call& call);
// Forgets the credentials and every enrollment; {"status": "cleared"}.
Result<json> teller_clear_credentials(const host::Call& call);
// {"enrollments": [{"enrollment_id", "institution_name", "account_count", "accounts"}]}.
Result<json> teller_list_enrollments(const host::Call& call);
// Unlinks one bank and purges its accounts' stored data.
Result<json> teller_remove_enrollment(const host::Call& call);
// {"accounts", "warnings"}: every linked bank's accounts, fetched now.
Result<json> teller_get_accounts(const host::Call& call);
// {"balance": {...}}: one account's balance, fetched now.
Result<json> teller_get_balance(const host::Call& call);
// The institutions object, from the 7-day cache file or the bank API.
Result<json> teller_list_institutions(const host::Call& call);
// Starts the bank-link server, opens the browser on it and answers
// {"status": "connecting"}; "teller_enrollment_complete" follows.
Result<json> teller_start_connect(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"teller_invalidate_auto_categories", {}, teller_invalidate_auto_categories},
    {"transaction_query_advanced", {arg::value("filter_json")}, transaction_query_advanced},
    {"cashflow_sankey_get", {arg::text("period_key"), arg::value("options_json")}, cashflow_sankey_get},
    {"teller_get_anomalies", {}, teller_get_anomalies},
    {"teller_save_credentials", {arg::text("app_id"), arg::text("zip_path")}, teller_save_credentials},
    {"teller_has_credentials", {}, teller_has_credentials},
    {"teller_clear_credentials", {}, teller_clear_credentials},
    {"teller_list_enrollments", {}, teller_list_enrollments},
    {"teller_remove_enrollment", {arg::text("enrollment_id")}, teller_remove_enrollment},
    {"teller_get_accounts", {}, teller_get_accounts},
    {"teller_get_balance", {arg::text("account_id")}, teller_get_balance},
    {"teller_list_institutions", {}, teller_list_institutions},
    {"teller_start_connect", {arg::injected("app")}, teller_start_connect},
};

}  // namespace wexo::commands::teller
