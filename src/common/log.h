// Diagnostic events: a level and a message that begins with a bracketed
// component tag ("[TellerCache] ...", "[UserData] ...").
//
// The program installs no sink, so events are discarded; tests install one
// to check the texts. Thread-safe: events may come from any thread, and the
// sink is called under a lock, one event at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace wexo::log {

enum class Level { Debug, Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view message)>;

// Hands one event to the installed sink; does nothing without one.
void event(Level level, std::string_view message);

inline void info(std::string_view message) { event(Level::Info, message); }
inline void warn(std::string_view message) { event(Level::Warning, message); }
inline void error(std::string_view message) { event(Level::Error, message); }

// Installs `sink` (an empty function removes it) and returns the previous one.
Sink set_sink(Sink sink);

}  // namespace wexo::log
