#include "host/free_memory.h"

#include <malloc.h>

namespace wexo::host {
namespace {

// Under AddressSanitizer the sanitizer's allocator serves every block and
// glibc's arenas stay unused: there is nothing of theirs to tune or give
// back, and walking them (mallinfo2) from a worker thread crashed there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcServesMalloc = false;
#else
constexpr bool kGlibcServesMalloc = true;
#endif

}  // namespace

void configure_malloc() {
  if constexpr (!kGlibcServesMalloc) return;
  (void)mallopt(M_ARENA_MAX, kMallocArenas);
  (void)mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
}

void give_back_free_memory() {
  if constexpr (!kGlibcServesMalloc) return;
  const struct mallinfo2 info = mallinfo2();
  // fordblks: free bytes inside the arenas; freed large blocks (mmapped) are
  // given back by free() itself and are not counted here.
  if (info.fordblks > kFreeMemoryKeptBytes) (void)malloc_trim(0);
}

}  // namespace wexo::host
