#!/usr/bin/env bash
# The store's speed beside the sqlite3 shell, on this machine:
#  1. upsert_transactions of 100,000 new bank transactions into a new store,
#     against the sqlite3 shell's .import of the same rows (as CSV) into a
#     table of the same columns (the store's own CREATE TABLE), both in WAL
#     mode with synchronous NORMAL; target ratio at most 1.5.
#  2. ensure_cached_transactions over those 100,000 rows, each classified,
#     against a plain SELECT of the same rows over the same connection;
#     target ratio at most 2.
#  3. The cold sankey of a year and of a month, and the anomaly detector,
#     over the analytics benchmarks' ledger of 100,000 transactions, against
#     the one SQL query that reads the rows each needs (with their
#     classifications) into records over the same connection; target ratio
#     at most 2. Beside them the former path that read every transaction and
#     every classification.
#  4. save_tx_intelligence of 90,000 classifications against the same
#     statement run once per record in autocommit (the former writer) and
#     inside one transaction.
# Each figure is the best of three runs.
#
#   bench/store_vs_sqlite3.sh [build dir, default build-store-rel]
set -euo pipefail

build=${1:-build-store-rel}
bench="$build/bench/store_bench"
rows=100000
[ -x "$bench" ] || { echo "no $bench: build the Release tree first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is missing (scripts/packages.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

store_times=() shell_times=() indexed_times=()
for run in 1 2 3; do
  home="$work/home$run"
  mkdir -p "$home"
  store_times+=("$(HOME="$home" "$bench" upsert "$rows" "$work/rows.csv" | awk '/^upsert_seconds/ { print $2 }')")

  store_db="$home/.wexo/teller_cache.db"
  table_sql=$(sqlite3 "$store_db" "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'transactions'")
  index_sql=$(sqlite3 "$store_db" "SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'index' AND tbl_name = 'transactions' AND sql IS NOT NULL")
  [ "$(sqlite3 "$store_db" 'SELECT COUNT(*) FROM transactions')" = "$rows" ] || { echo "the store holds the wrong rows" >&2; exit 1; }

  for kind in plain indexed; do
    db="$work/shell-$kind$run.db"
    sqlite3 "$db" "PRAGMA journal_mode=WAL;" "$table_sql;" >/dev/null
    [ "$kind" = indexed ] && sqlite3 "$db" "$index_sql;"
    start=$(now)
    sqlite3 -cmd "PRAGMA synchronous=NORMAL;" "$db" ".import --csv $work/rows.csv transactions"
    end=$(now)
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    [ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM transactions')" = "$rows" ] || { echo "the import lost rows" >&2; exit 1; }
    if [ "$kind" = plain ]; then shell_times+=("$elapsed"); else indexed_times+=("$elapsed"); fi
  done
done

store=$(best "${store_times[@]}")
shell=$(best "${shell_times[@]}")
indexed=$(best "${indexed_times[@]}")
echo "upsert_transactions, $rows new rows:        ${store} s"
echo "sqlite3 .import, same columns:              ${shell} s"
echo "ratio (target <= 1.5):                      $(ratio "$store" "$shell")"
echo "sqlite3 .import, with the store's indexes:  ${indexed} s (ratio $(ratio "$store" "$indexed"))"

out=$(HOME="$work/load" "$bench" load "$rows" 3)
ensure=$(awk '/^ensure_seconds/ { print $2 }' <<<"$out")
select=$(awk '/^select_seconds/ { print $2 }' <<<"$out")
echo "ensure_cached_transactions, $rows rows:   ${ensure} s"
echo "plain SELECT of the same rows:              ${select} s"
echo "ratio (target <= 2):                        $(ratio "$ensure" "$select")"

out=$(HOME="$work/analyses" "$bench" analyses "$rows" 3)
figure() { awk -v name="$1_seconds" '$1 == name { print $2 }' <<<"$out"; }
for analysis in sankey_year sankey_month anomalies; do
  today=$(figure "$analysis") sql=$(figure "${analysis}_sql") former=$(figure "${analysis}_former")
  printf '%-13s %s s, its SQL %s s: ratio %s (target <= 2); former path %s s (ratio %s)\n' \
    "$analysis" "$today" "$sql" "$(ratio "$today" "$sql")" "$former" "$(ratio "$former" "$sql")"
done

out=$(HOME="$work/classify" "$bench" classify 90000 3)
save=$(awk '/^save_seconds/ { print $2 }' <<<"$out")
autocommit=$(awk '/^autocommit_seconds/ { print $2 }' <<<"$out")
transaction=$(awk '/^transaction_seconds/ { print $2 }' <<<"$out")
echo "save_tx_intelligence, 90000 records:        ${save} s"
echo "one autocommit statement per record:        ${autocommit} s (ratio $(ratio "$autocommit" "$transaction"))"
echo "one transaction:                            ${transaction} s"
echo "ratio to one transaction:                   $(ratio "$save" "$transaction")"
