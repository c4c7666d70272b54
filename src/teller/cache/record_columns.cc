/*
 * Converts between database rows and JSON records by walking a table of members in order, so that
 * a member's position decides its column on reading and its parameter number on writing. Reading
 * hands the finished record to the row reader, which decides whether the row was good; writing
 * gives exactly one parameter for each member, so later numbers never shift.
 */
#include "teller/cache/record_columns.h"

#include <cassert>
#include <utility>

namespace wexo::teller::cache {

Result<json> map_members(RowReader& row, std::span<const Member> members, int first_column) {
  json record = json::object();
  int column = first_column;
  for (const Member& member : members) {
    json& value = record[member.key];
    switch (member.kind) {
      case Member::Text: value = row.text(column); break;
      case Member::Real: value = row.real(column); break;
      case Member::TextOrNull: {
        auto text = row.text_or_null(column);
        value = text ? json(std::move(*text)) : json(nullptr);
        break;
      }
      case Member::Flag32: value = row.int32(column) != 0; break;
    }
    ++column;
  }
  return row.finish(std::move(record));
}

std::vector<Parameter> member_parameters(const json& record, std::span<const Member> members) {
  std::vector<Parameter> parameters;
  parameters.reserve(members.size());
  for (const Member& member : members) {
    switch (member.kind) {
      case Member::Text: parameters.emplace_back(find_text(record, member.key).value_or(member.fallback)); break;
      case Member::Real: parameters.emplace_back(number_member(record, member.key)); break;
      case Member::TextOrNull: {
        const auto text = find_text(record, member.key);
        parameters.push_back(text ? Parameter(*text) : Parameter(std::nullopt));
        break;
      }
      case Member::Flag32:
        assert(false && "a Flag32 member is only read");
        // Where assert is compiled out, NULL still takes this member's place, so the parameters
        // after it keep their numbers.
        parameters.emplace_back(std::nullopt);
        break;
    }
  }
  return parameters;
}

}  // namespace wexo::teller::cache
