// JSON records kept one member to a column: a table of members reads a row
// into a record and turns a record into a statement's parameters.
//
// Plain functions over caller-owned tables; thread-safe as far as their
// arguments are.
#pragma once

#include <span>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/sqlite.h"

namespace wexo::teller::cache {

// One member of a record and the column or parameter that holds it.
struct Member {
  enum Kind {
    Text,        // a TEXT column; written from a JSON string, else `fallback`
    Real,        // a REAL (or INTEGER) column; written from a JSON number, else 0
    TextOrNull,  // a TEXT column that may be NULL (null in the record); written from a JSON string, else NULL
    Flag32,      // a 32-bit INTEGER column read as true when it is not 0; never written from a record
  };
  const char* key;
  Kind kind = Text;
  const char* fallback = "";
};

// The record whose members are the row's columns from `first_column` on, in
// the order of `members`. Fails as RowReader::finish does, with the row's
// first problem.
Result<json> map_members(RowReader& row, std::span<const Member> members, int first_column = 0);

// The parameters that write `members` of `record` in order, each member that
// is missing or of another JSON type as its fallback (see Member::Kind). The
// texts view `record`, which must outlive the parameters.
std::vector<Parameter> member_parameters(const json& record, std::span<const Member> members);

}  // namespace wexo::teller::cache
