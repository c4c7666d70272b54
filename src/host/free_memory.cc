#include "host/free_memory.h"

#include <malloc.h>

namespace wexo::host {

void configure_malloc() {
  (void)mallopt(M_ARENA_MAX, kMallocArenas);
  (void)mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
}

void give_back_free_memory() {
  const struct mallinfo2 info = mallinfo2();
  // fordblks: free bytes inside the arenas; freed large blocks (mmapped) are
  // given back by free() itself and are not counted here.
  if (info.fordblks > kFreeMemoryKeptBytes) (void)malloc_trim(0);
}

}  // namespace wexo::host
