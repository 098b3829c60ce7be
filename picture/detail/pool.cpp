#include "pool.hpp"

#include <new>

namespace joinery::pictures::detail {

constinit thread_local pool_lists thread_pool_lists{};

namespace {

// Set once the release below has run, so that the lists are never opened
// again.
thread_local bool pool_ended = false;

// Gives the thread's blocks back to the C library when the thread ends, and
// closes its lists, so that pictures dropped after that (a static picture at
// exit, say) go straight back too.
struct pool_release {
  bool armed = false;
  ~pool_release() {
    pool_lists& p = thread_pool_lists;
    p.open = false;
    pool_ended = true;
    for (pool_lists::list& l : p.lists) {
      while (l.head != nullptr) {
        pool_lists::free_block* b = l.head;
        l.head = b->next;
        ::operator delete(b);
      }
      l.count = 0;
    }
  }
};

thread_local pool_release release_at_thread_end;

}  // namespace

void* pool_allocate_slow(std::size_t bytes) {
  // Whole classes, so that a block may go back to its class's list.
  if (pooling && bytes <= pool_granule * pool_classes) return ::operator new((pool_class_of(bytes) + 1) * pool_granule);
  return ::operator new(bytes);
}

void pool_free_slow(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  pool_lists& p = thread_pool_lists;
  if (pooling && bytes <= pool_granule * pool_classes && !p.open && !pool_ended) {
    // The first block this thread gives back: arrange the release first.
    release_at_thread_end.armed = true;
    p.open = true;
    pool_free(block, bytes);
    return;
  }
  ::operator delete(block);
}

}  // namespace joinery::pictures::detail
