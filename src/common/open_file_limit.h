// The process's limit on open files, as a server that accepts connections sees it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wexo {

// Raises the soft limit on open files (RLIMIT_NOFILE) to the hard limit and
// returns the soft limit then in effect; 0 when the limit cannot be read.
// A raise that the system refuses leaves the limit as it was. Affects the
// whole process; the server calls it when it starts serving.
std::uint64_t raise_open_file_limit();

// How many connections the server keeps open at once under the limit
// `open_files` (0: unknown): a quarter of it, at least 8 and at most 512, so
// that files, databases and outgoing requests always have descriptors left.
std::size_t connection_cap(std::uint64_t open_files);

}  // namespace wexo
