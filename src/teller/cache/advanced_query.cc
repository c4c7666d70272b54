/*
 * Turns a JSON filter into one parameterised SQLite query and gives its rows as JSON objects, as a
 * count or as CSV text. The table of filter keys drives it: each key present with the right JSON
 * type adds one SQL condition and one bound value. Listing and count share the resulting FROM and
 * WHERE text, so both judge a row by the same conditions. The CSV export runs the listing first,
 * then looks up each row's note, tags and splits by transaction id.
 */
#include "teller/cache/advanced_query.h"

#include <optional>
#include <string_view>

#include "common/decimal_text.h"
#include "teller/cache/statements.h"
#include "teller/cache/notes.h"
#include "teller/cache/splits.h"
#include "teller/cache/tags.h"

namespace wexo::teller::cache {
namespace {

// A new kind needs its own case in parameter(); without one its keys yield no value and are
// ignored.
enum class Kind {
  Text,     // a JSON string, bound as it is
  Number,   // a JSON number, bound as its shortest decimal text
  Pattern,  // a JSON string, its wildcards escaped, bound between two "%"
  Flag,     // a JSON boolean, bound as "1" or "0"
};

struct FilterKey {
  std::string_view key;
  Kind kind;
  std::string_view condition;  // each "?" is followed by the parameter's number
};

// The filter keys in the order in which they are visited.
constexpr FilterKey kFilterKeys[] = {
    {"date_from", Kind::Text, "t.date >= ?"},
    {"date_to", Kind::Text, "t.date <= ?"},
    {"account_id", Kind::Text, "t.account_id = ?"},
    {"min_amount", Kind::Number, "CAST(t.amount AS REAL) >= CAST(? AS REAL)"},
    {"max_amount", Kind::Number, "CAST(t.amount AS REAL) <= CAST(? AS REAL)"},
    {"merchant", Kind::Pattern, "(t.description LIKE ? ESCAPE '\\' OR t.counterparty LIKE ? ESCAPE '\\')"},
    {"category", Kind::Text, "(COALESCE(NULLIF(i.category,''), 'Uncategorized') = ?)"},
    {"excluded", Kind::Flag, "t.excluded = ?"},
};

// The parameter value of `key`, or nothing when the filter does not hold it
// with the key's JSON type.
std::optional<std::string> parameter(const json& filter, const FilterKey& key) {
  const auto it = filter.find(key.key);
  if (it == filter.end()) return std::nullopt;
  switch (key.kind) {
    case Kind::Text:
      // An empty string still counts as a value: "account_id": "" keeps only rows whose account id
      // is empty, and "category": "" matches nothing, since an empty category has already become
      // 'Uncategorized'.
      if (it->is_string()) return it->get<std::string>();
      break;
    case Kind::Number:
      // The value travels as text, so the condition casts both sides to REAL; compared as text,
      // "9" would rank above "10".
      if (it->is_number()) return shortest_decimal_text(it->get<double>());
      break;
    case Kind::Pattern:
      if (it->is_string()) {
        std::string pattern = "%";
        pattern += escape_like(it->get_ref<const std::string&>());
        pattern += '%';
        return pattern;
      }
      break;
    case Kind::Flag:
      if (it->is_boolean()) return std::string(it->get<bool>() ? "1" : "0");
      break;
  }
  return std::nullopt;
}

// The element at index n of parameters belongs to the placeholder numbered n + 1 in sql, so
// neither may be reordered alone.
struct Query {
  std::string sql;
  std::vector<std::string> parameters;
};

// The rows that match `filter`: the FROM clause and the WHERE conditions
// with their parameters, shared by the listing and its count.
Query matching(const json& filter) {
  // This always-true start lets each condition be added with a leading AND, and keeps the WHERE
  // valid when no key applies.
  std::string conditions = "1=1";
  std::vector<std::string> parameters;
  if (filter.is_object()) {
    for (const FilterKey& key : kFilterKeys) {
      auto value = parameter(filter, key);
      if (!value) continue;
      parameters.push_back(std::move(*value));
      const std::string number = std::to_string(parameters.size());
      conditions += " AND ";
      // Numbering follows the values present, not the table. With only "date_from" and "merchant"
      // set, the date becomes ?1 and both LIKE tests become ?2, so one bound pattern serves
      // description and counterparty.
      for (char c : key.condition) {
        conditions += c;
        if (c == '?') conditions += number;
      }
    }
  }
  // The LEFT JOIN keeps transactions that have no classification; their category is NULL here,
  // which the category condition reads as 'Uncategorized'.
  return {"FROM transactions t LEFT JOIN transaction_intelligence i ON t.id = i.tx_id WHERE " + conditions,
          std::move(parameters)};
}

Query build_query(const json& filter) {
  Query from = matching(filter);
  return {"SELECT t.id, t.account_id, t.amount, t.date, t.description, t.category, t.counterparty, t.tx_type, "
          "t.status, t.excluded, t.merchant_override, COALESCE(i.category, '') AS intel_category, "
          "COALESCE(i.subcategory, '') AS intel_subcategory " +
              from.sql + " ORDER BY t.date DESC LIMIT " + std::to_string(kMaxTransactionRows),
          std::move(from.parameters)};
}

// Reads columns strictly by position, so the keys and the reads after them must follow the SELECT
// list of build_query: nine texts, the excluded flag, then three more texts.
Result<json> map_query_row(RowReader& row) {
  static constexpr const char* kTextKeys[] = {"id", "account_id", "amount", "date", "description",
                                              "category", "counterparty", "tx_type", "status"};
  json out = json::object();
  int column = 0;
  for (const char* key : kTextKeys) out[key] = row.text(column++);
  out["excluded"] = row.integer(column++) != 0;
  out["merchant_override"] = row.text(column++);
  out["intel_category"] = row.text(column++);
  out["intel_subcategory"] = row.text(column++);
  return row.finish(std::move(out));
}

// Appends `value` in double quotes with every double quote doubled.
void append_quoted(std::string& out, std::string_view value) {
  // Commas and line breaks can stay as they are inside the quotes. The value 5" pipe comes out as
  // "5"" pipe", and an empty value as "".
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The amount is written bare, as it is stored; an amount text that would
// break the row (a comma, quote or line break in it) is quoted instead.
void append_amount(std::string& out, std::string_view amount) {
  // So -12.50 is written as it is, while 1,234.50 gets quotes and stays one field.
  if (amount.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += amount;
  } else {
    append_quoted(out, amount);
  }
}

// Joins the names with semicolons in list order, as in food;trip; a null list, meaning an untagged
// transaction, gives empty text.
std::string tag_names(const std::vector<json>* tags) {
  std::string names;
  if (!tags) return names;
  for (std::size_t i = 0; i < tags->size(); ++i) {
    if (i > 0) names += ';';
    names += text_member((*tags)[i], "name");
  }
  return names;
}

}  // namespace

Result<std::vector<json>> query_transactions_advanced(const json& filter) {
  const Query query = build_query(filter);
  const std::vector<Parameter> parameters(query.parameters.begin(), query.parameters.end());
  return db_read_all(query.sql, parameters, map_query_row);
}

Result<std::int64_t> count_transactions_advanced(const json& filter) {
  const Query from = matching(filter);
  const std::vector<Parameter> parameters(from.parameters.begin(), from.parameters.end());
  // COUNT(*) yields exactly one row, even when nothing matches.
  auto counted = db_read_all("SELECT COUNT(*) " + from.sql, parameters, [](RowReader& row) -> Result<std::int64_t> {
    const std::int64_t count = row.integer(0);
    return row.finish(count);
  });
  if (!counted) return std::move(counted).take_error();
  // The list is empty only when that single row could not be read; the count is then reported as
  // 0.
  return counted->empty() ? 0 : counted->front();
}

Result<std::string> export_transactions_csv(const json& filter) {
  auto rows = query_transactions_advanced(filter);
  if (!rows) return std::move(rows).take_error();
  // These three readers load everything, not just the matching rows, which saves a query per
  // exported row.
  auto notes = get_all_notes();
  if (!notes) return std::move(notes).take_error();
  auto tags = get_all_transaction_tags();
  if (!tags) return std::move(tags).take_error();
  auto splits = get_all_splits();
  if (!splits) return std::move(splits).take_error();

  std::string csv = kTransactionsCsvHeader;
  csv += '\n';
  for (const json& row : *rows) {
    const std::string id = text_member(row, "id");
    const auto note = notes->find(id);
    const auto tag_list = tags->find(id);
    const std::string intel_category = text_member(row, "intel_category");
    const auto excluded = row.find("excluded");

    // The fields from here on must keep the order of kTransactionsCsvHeader; the leading 1 fills
    // its export_version column.
    csv += "1,";
    append_quoted(csv, id);
    csv += ',';
    append_quoted(csv, text_member(row, "date"));
    csv += ',';
    append_quoted(csv, text_member(row, "description"));
    csv += ',';
    append_quoted(csv, text_member(row, "counterparty"));
    csv += ',';
    append_amount(csv, text_member(row, "amount", "0"));
    csv += ',';
    // Uses the same fallback label as the category filter, so a filter on "Uncategorized" exports
    // rows carrying that text.
    append_quoted(csv, intel_category.empty() ? "Uncategorized" : intel_category);
    for (const char* key : {"intel_subcategory", "account_id", "tx_type", "status"}) {
      csv += ',';
      append_quoted(csv, text_member(row, key));
    }
    // The type is tested before the value is read; a missing or non-boolean flag is written as
    // false.
    const bool is_excluded = excluded != row.end() && excluded->is_boolean() && excluded->get<bool>();
    csv += is_excluded ? ",true," : ",false,";
    append_quoted(csv, text_member(row, "merchant_override"));
    csv += ',';
    append_quoted(csv, tag_names(tag_list == tags->end() ? nullptr : &tag_list->second));
    csv += ',';
    // A transaction without a note gets an empty quoted field, which keeps the column count the
    // same on every line.
    append_quoted(csv, note == notes->end() ? std::string_view() : std::string_view(note->second));
    csv += splits->contains(id) ? ",true\n" : ",false\n";
  }
  return csv;
}

}  // namespace wexo::teller::cache
