// Giving freed heap memory back to the system between commands.
//
// A command over a hundred thousand transactions allocates and frees
// hundreds of megabytes; glibc keeps what was freed inside its arenas, so
// without this the resident size only climbs from one command to the next.
#pragma once

#include <cstddef>

namespace wexo::host {

// Above this much free memory held inside malloc's arenas it is returned.
inline constexpr std::size_t kFreeMemoryKeptBytes = std::size_t{32} << 20;

// Returns the free pages of every malloc arena to the system (malloc_trim)
// when the arenas hold more than kFreeMemoryKeptBytes unused; otherwise does
// nothing, so that small commands pay only the count. Thread-safe; takes
// the arenas' locks one at a time.
void give_back_free_memory();

}  // namespace wexo::host
