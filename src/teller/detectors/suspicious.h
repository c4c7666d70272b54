// Charges that deserve a second look, each with its reasons, grouped into
// clusters with a suspicion level and a narrative.
//
// Pure and thread-safe; never fails.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::analytics {

// {"suspicious_transactions": flagged records newest first, "count",
// "clusters": most suspicious first, "cluster_count"}.
//
// A posted spending charge is flagged, at most once per "id", when it is
// over 5 times its account's typical charge and over 100 ("Unusually large
// -- $X vs your typical $Y"), a "card_payment", "digital_payment" or "pos"
// charge over 500 from a merchant seen once ("Large charge ($X) from a
// merchant not seen before"), or the same amount from the same merchant
// twice on one day ("Possible duplicate -- same amount ($X) same day").
// Types "atm", "wire", "check", "deposit", "interest", "loan_payment" and
// "service_charge", and descriptions of transfers, loans, cards, insurance,
// payroll and tax, are never flagged. A record holds "id", "date",
// "description", "parsed_merchant", "clean_description", "amount",
// "account", "institution", "reasons", "tx_type", "category",
// "counterparty_name" and "account_id".
//
// Clusters are built per account: records flagged only as duplicates by
// (merchant, amount, date), the others by category, cut into runs where two
// neighbouring dates lie 46 or more days apart. Accounts, duplicate groups
// and categories are visited in first-seen order of the sorted records.
json detect_suspicious(const std::vector<json>& transactions);

// The same over stored records (tx_record.h), bounded for a screen: at most
// `limit` flagged records, the most suspicious first (the members of the
// clusters in cluster order, the dearest of each first), and at most
// `limit` clusters, each with at most `limit` of its members (in cluster
// order; "transaction_count" counts them all). "count" and
// "cluster_count" count everything; "more_count", "more_cluster_count"
// and each cluster's "more_transaction_count" say how many were left out.
json detect_suspicious_over_records(std::span<const finance::TxRecord> transactions, std::size_t limit);

// One cluster object {"id", "label", "suspicion" ("HIGH", "MEDIUM", "LOW"),
// "narrative", "date_range": {"from", "to"}, "total_amount",
// "transaction_count", "account" (the first member's), "transactions" (the
// members)} of flagged records `members`. `category` only enters the
// suspicion score; it is not written into the cluster.
json assemble_cluster(std::string_view id, std::string_view label, std::string_view category,
                      const std::vector<json>& members);

}  // namespace wexo::teller::analytics
