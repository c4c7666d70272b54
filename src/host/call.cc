/*
 * Checks a command's JSON arguments against their declared types, then hands the accepted values
 * to its handler. The static helpers split the check: one gives the bounds of an integer type,
 * others word the two sides of a mismatch, and read_args joins them into a single error. The
 * getters of Call do no checking of their own, so read_args must have succeeded on the same
 * arguments first. check_states does the matching job for injected states, on the whole table.
 */
#include "host/call.h"

#include <limits>

#include "host/app_handle.h"

namespace wexo::host {
namespace {

// Both bounds are inclusive. A signed 64-bit pair holds the limits of each integer type here,
// U32's 4,294,967,295 included.
struct IntegerRange {
  std::int64_t min;
  std::int64_t max;
};

// No value means that the type is not an integer type; expected_text and mismatch both use that to
// choose their path.
std::optional<IntegerRange> integer_range(ArgType type) {
  switch (type) {
    case ArgType::U8: return IntegerRange{0, 255};
    case ArgType::U32:
    case ArgType::OptU32: return IntegerRange{0, std::numeric_limits<std::uint32_t>::max()};
    case ArgType::I32:
    case ArgType::OptI32:
      return IntegerRange{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case ArgType::I64:
    case ArgType::OptI64:
      return IntegerRange{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    default: return std::nullopt;
  }
}

// Tells read_args whether null or an absent key is acceptable. Value is not listed: it accepts
// null, but its key must be present.
bool is_optional(ArgType type) {
  switch (type) {
    case ArgType::OptText:
    case ArgType::OptFlag:
    case ArgType::OptNumber:
    case ArgType::OptU32:
    case ArgType::OptI32:
    case ArgType::OptI64:
    case ArgType::OptValue:
    case ArgType::OptTextList: return true;
    default: return false;
  }
}

std::string expected_text(ArgType type) {
  // Integer types are answered here, so the default below is left with the types that accept any
  // JSON. For U8 the text is "an integer from 0 to 255".
  if (auto range = integer_range(type)) {
    return "an integer from " + std::to_string(range->min) + " to " + std::to_string(range->max);
  }
  switch (type) {
    case ArgType::Text:
    case ArgType::OptText: return "a string";
    case ArgType::Flag:
    case ArgType::OptFlag: return "a boolean";
    case ArgType::Number:
    case ArgType::OptNumber: return "a number";
    case ArgType::TextList:
    case ArgType::OptTextList: return "an array of strings";
    default: return "a JSON value";
  }
}

// How a mismatched value is named in the error. Strings are not quoted:
// they may hold anything the page sent.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "the boolean true" : "the boolean false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "the integer " + value.dump();
    case json::value_t::number_float: return "the number " + value.dump();
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    default: return "an object";
  }
}

// Empty when `value` converts to `type`, else the mismatch's description.
std::string mismatch(const json& value, ArgType type) {
  const std::string prefix = "expected " + expected_text(type) + ", found ";
  if (auto range = integer_range(type)) {
    // The unsigned case has to come first, because is_number_integer() is also true for unsigned
    // values. Read as signed, 18446744073709551615 would turn into -1 and pass as an I64; compared
    // unsigned, it exceeds the maximum and is refused. No lower bound is needed, since each range
    // starts at 0 or below.
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(range->max)) return prefix + describe(value);
      return {};
    }
    if (value.is_number_integer()) {
      const auto n = value.get<std::int64_t>();
      if (n < range->min || n > range->max) return prefix + describe(value);
      return {};
    }
    return prefix + describe(value);  // a fraction or an exponent is no integer
  }
  switch (type) {
    case ArgType::Text:
    case ArgType::OptText: return value.is_string() ? std::string() : prefix + describe(value);
    case ArgType::Flag:
    case ArgType::OptFlag: return value.is_boolean() ? std::string() : prefix + describe(value);
    case ArgType::Number:
    case ArgType::OptNumber: return value.is_number() ? std::string() : prefix + describe(value);
    case ArgType::TextList:
    case ArgType::OptTextList:
      if (!value.is_array()) return prefix + describe(value);
      for (std::size_t i = 0; i < value.size(); ++i) {
        // The first element that is not a string decides the message: ["a", 3] gives "expected an
        // array of strings, found an array holding the integer 3 at index 1". An empty array
        // passes.
        if (!value[i].is_string()) {
          return prefix + "an array holding " + describe(value[i]) + " at index " + std::to_string(i);
        }
      }
      return {};
    default: return {};
  }
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

}  // namespace

Status read_args(const CommandSpec& command, const json& args) {
  // Declaration order decides which error the caller sees when several arguments are wrong.
  for (const ArgSpec& spec : command.arg_specs()) {
    if (spec.type == ArgType::Injected) continue;
    const auto it = args.find(spec.key);
    // Absent and null are kept apart because a required argument fails differently for each: an
    // absent key is reported as missing, while a null goes on to mismatch and reads "expected a
    // string, found null".
    const bool present = it != args.end();
    if (!present || it->is_null()) {
      if (is_optional(spec.type)) continue;
      if (!present) {
        return fail(argument_error(command.name, spec.key,
                                   "command " + std::string(command.name) + " missing required key " +
                                       std::string(spec.key)));
      }
      if (spec.type == ArgType::Value) continue;  // null is a JSON value
    }
    // Reached with a present value, which is null only when a required type other than Value was
    // given null.
    if (std::string detail = mismatch(*it, spec.type); !detail.empty()) {
      return fail(argument_error(command.name, spec.key, detail));
    }
  }
  return {};
}

Status check_states(std::span<const CommandSpec> table, const StateRegistry& states) {
  for (const CommandSpec& command : table) {
    for (const ArgSpec& spec : command.arg_specs()) {
      // Arguments without a state type are skipped, so an injected argument such as the
      // application handle needs no registration.
      if (spec.state && !states.has(*spec.state)) {
        return fail("command `" + std::string(command.name) + "` needs the state `" + std::string(spec.key) +
                    "`, which is not registered");
      }
    }
  }
  return {};
}

StateRegistry& Call::states() const { return app_.states(); }

// Folds null and absent into nullptr for the optional getters. The pointer refers into args_, so
// it is valid only as long as the arguments are.
const json* Call::member(std::string_view key) const {
  const auto it = args_.find(key);
  return it == args_.end() || it->is_null() ? nullptr : &*it;
}

// at() throws when the key is absent and get() throws on another JSON type; after read_args
// accepted a Text argument under this key, neither can happen.
std::string Call::text(std::string_view key) const { return args_.at(key).get<std::string>(); }

std::optional<std::string> Call::opt_text(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(m->get<std::string>()) : std::nullopt;
}

bool Call::flag(std::string_view key) const { return args_.at(key).get<bool>(); }

std::optional<bool> Call::opt_flag(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(m->get<bool>()) : std::nullopt;
}

double Call::number(std::string_view key) const { return args_.at(key).get<double>(); }

std::optional<double> Call::opt_number(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(m->get<double>()) : std::nullopt;
}

// One getter serves all integer widths, as read_args has already held the value to its declared
// range. Without that check a fraction such as 1.5 would be cut to 1 here.
std::int64_t Call::integer(std::string_view key) const { return args_.at(key).get<std::int64_t>(); }

std::optional<std::int64_t> Call::opt_integer(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(m->get<std::int64_t>()) : std::nullopt;
}

// Returns a reference into the call's arguments, not a copy; opt_value copies instead. A null is
// returned as a JSON null.
const json& Call::value(std::string_view key) const { return args_.at(key); }

std::optional<json> Call::opt_value(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(*m) : std::nullopt;
}

std::vector<std::string> Call::text_list(std::string_view key) const {
  return args_.at(key).get<std::vector<std::string>>();
}

std::optional<std::vector<std::string>> Call::opt_text_list(std::string_view key) const {
  const json* m = member(key);
  return m ? std::optional(m->get<std::vector<std::string>>()) : std::nullopt;
}

}  // namespace wexo::host
