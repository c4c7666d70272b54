// Giving freed heap memory back to the system between commands.
//
// A command over a hundred thousand transactions allocates and frees
// hundreds of megabytes; glibc keeps what was freed inside its arenas, so
// without this the resident size only climbs from one command to the next.
#pragma once

#include <cstddef>

namespace wexo::host {

// glibc gives every thread that allocates an arena of its own, up to eight
// per core, and keeps what is freed in it for that thread: with the worker
// pool's threads each running an analysis in turn, resident memory grew to
// dozens of times the database's size. Two arenas serve the same calls in
// a fraction of that (bench/memory_bench.cc).
inline constexpr int kMallocArenas = 2;

// Blocks from this size on get pages of their own, given back when freed.
// glibc otherwise raises the bound to the largest block freed so far (up to
// 32 MiB), after which the lists and texts of a hundred thousand rows come
// from the arenas, where a block kept between commands (a kept text) holds
// the freed room around it resident.
inline constexpr int kOwnPagesFromBytes = 1 << 20;

// Sets malloc's arenas and the fixed bound above. Call first in main,
// before any thread starts; a refusal leaves glibc's defaults, with which
// the program works, only larger.
void configure_malloc();

// Above this much free memory held inside malloc's arenas it is returned.
// A smart analysis at a hundred thousand rows leaves about 18 MB free in
// them, which a higher bound kept resident until the next large command;
// giving it back took 0.4 ms there (bench/memory_bench.cc).
inline constexpr std::size_t kFreeMemoryKeptBytes = std::size_t{8} << 20;

// Returns the free pages of every malloc arena to the system (malloc_trim)
// when the arenas hold more than kFreeMemoryKeptBytes unused; otherwise does
// nothing, so that small commands pay only the count. Thread-safe; takes
// the arenas' locks one at a time.
void give_back_free_memory();

}  // namespace wexo::host
