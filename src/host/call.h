// Commands as the host sees them: a name, its arguments, a handler.
//
// The same record describes the program's own commands (the command table)
// and the host's plugin commands. Arguments are declared in the order in
// which they are read; `read_args` checks them in that order and the first
// failure ends the call with the host's argument error, before the handler
// runs. The handler then reads the checked values through `Call`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "host/state_registry.h"

namespace wexo::host {

class AppHandle;

enum class ArgType {
  Text,         // a JSON string
  OptText,      // a JSON string, null or absent
  Flag,         // a JSON boolean
  OptFlag,      // a JSON boolean, null or absent
  Number,       // any JSON number
  OptNumber,    // any JSON number, null or absent
  U8,           // a JSON integer from 0 to 255
  U32,          // a JSON integer from 0 to 4,294,967,295
  OptU32,       // the same, null or absent
  I32,          // a JSON integer from -2^31 to 2^31 - 1
  OptI32,       // the same, null or absent
  I64,          // a JSON integer from -2^63 to 2^63 - 1
  OptI64,       // the same, null or absent
  Value,        // any JSON value (null included)
  OptValue,     // any JSON value; null and absent give no value
  TextList,     // a JSON array of strings
  OptTextList,  // the same, null or absent
  Injected,     // supplied by the host, never read from the page
};

struct ArgSpec {
  std::string_view key;
  ArgType type = ArgType::Text;
  // For an injected application-managed state: its type, which the host
  // checks is registered before the first command runs.
  const std::type_info* state = nullptr;
};

// Shorthands for command tables: {"open_external", {arg::injected("app"), arg::text("url")}, ...}.
namespace arg {
constexpr ArgSpec text(std::string_view key) { return {key, ArgType::Text}; }
constexpr ArgSpec opt_text(std::string_view key) { return {key, ArgType::OptText}; }
constexpr ArgSpec flag(std::string_view key) { return {key, ArgType::Flag}; }
constexpr ArgSpec opt_flag(std::string_view key) { return {key, ArgType::OptFlag}; }
constexpr ArgSpec number(std::string_view key) { return {key, ArgType::Number}; }
constexpr ArgSpec opt_number(std::string_view key) { return {key, ArgType::OptNumber}; }
constexpr ArgSpec u8(std::string_view key) { return {key, ArgType::U8}; }
constexpr ArgSpec u32(std::string_view key) { return {key, ArgType::U32}; }
constexpr ArgSpec opt_u32(std::string_view key) { return {key, ArgType::OptU32}; }
constexpr ArgSpec i32(std::string_view key) { return {key, ArgType::I32}; }
constexpr ArgSpec opt_i32(std::string_view key) { return {key, ArgType::OptI32}; }
constexpr ArgSpec i64(std::string_view key) { return {key, ArgType::I64}; }
constexpr ArgSpec opt_i64(std::string_view key) { return {key, ArgType::OptI64}; }
constexpr ArgSpec value(std::string_view key) { return {key, ArgType::Value}; }
constexpr ArgSpec opt_value(std::string_view key) { return {key, ArgType::OptValue}; }
constexpr ArgSpec text_list(std::string_view key) { return {key, ArgType::TextList}; }
constexpr ArgSpec opt_text_list(std::string_view key) { return {key, ArgType::OptTextList}; }
constexpr ArgSpec injected(std::string_view key) { return {key, ArgType::Injected}; }
// An injected application-managed state of type T, which the handler reads
// with Call::state<T>().
template <class T>
constexpr ArgSpec state(std::string_view key) {
  return {key, ArgType::Injected, &typeid(T)};
}
}  // namespace arg

// One running call: the host's application handle and the checked arguments.
// The getters assume that `read_args` accepted the arguments; an optional
// getter gives no value for null or absent.
class Call {
 public:
  Call(const AppHandle& app, const json& args) : app_(app), args_(args) {}

  const AppHandle& app() const { return app_; }

  // The application-managed state of type T. The command must declare it
  // (arg::state<T>), so the host has checked at start that it is registered.
  template <class T>
  T& state() const {
    T* value = states().try_get<T>();
    if (!value) std::abort();  // unreachable: check_states refused to start without it
    return *value;
  }

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::optional<bool> opt_flag(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> opt_number(std::string_view key) const;
  // Any of the integer types (U8, U32, I32, I64).
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> opt_integer(std::string_view key) const;
  const json& value(std::string_view key) const;
  std::optional<json> opt_value(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const;

 private:
  const json* member(std::string_view key) const;  // nullptr for null or absent
  StateRegistry& states() const;

  const AppHandle& app_;
  const json& args_;
};

using Handler = Result<json> (*)(const Call&);

// Inline commands answer on the thread that delivered the call; Task commands
// run as tasks on the worker pool; Serial commands run one at a time, in the
// order they arrived, on the blocking pool. Serial is for file-bound work that
// one process-wide lock serialises anyway (the vault): as tasks, a burst of
// such calls would hold every worker waiting for the lock.
enum class Dispatch { Inline, Task, Serial };

inline constexpr std::size_t kMaxArgs = 8;

struct CommandSpec {
  std::string_view name;
  std::array<ArgSpec, kMaxArgs> args{};
  std::size_t arg_count = 0;
  Handler handler = nullptr;
  Dispatch dispatch = Dispatch::Task;

  constexpr CommandSpec() = default;
  constexpr CommandSpec(std::string_view name, std::initializer_list<ArgSpec> specs, Handler handler,
                        Dispatch dispatch = Dispatch::Task)
      : name(name), arg_count(specs.size()), handler(handler), dispatch(dispatch) {
    std::size_t i = 0;
    for (const ArgSpec& spec : specs) args[i++] = spec;  // more than kMaxArgs fails to compile
  }

  std::span<const ArgSpec> arg_specs() const { return {args.data(), arg_count}; }
};

// Checks the arguments of `command` in declaration order. Fails with the
// host's argument error for the first argument that is missing or cannot be
// converted; later arguments are not looked at. Members that the command does
// not declare are ignored. `args` must be a JSON object.
Status read_args(const CommandSpec& command, const json& args);

// Checks that every state that a command of `table` declares is registered
// in `states`. Fails with the first command and key that lacks its state.
Status check_states(std::span<const CommandSpec> table, const StateRegistry& states);

}  // namespace wexo::host
