#include "picture/pool.hpp"

#include <new>

namespace joinery::pictures::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooling = false;
#else
constexpr bool pooling = true;
#endif
#else
constexpr bool pooling = true;
#endif

constexpr std::size_t granule = 16;
constexpr std::size_t classes = 16;  // 16, 32, ..., 256 bytes

// Blocks are at least 16 bytes and aligned as operator new aligns them, so a
// free block holds the link to the next one.
struct free_block {
  free_block* next;
};

struct free_list {
  free_block* head = nullptr;
  std::size_t count = 0;
};

// Set once the thread's pool is gone, for pictures that die after it (a
// static picture, say, at exit); they go straight back to the C library.
thread_local bool pool_ended = false;

class thread_pool {
 public:
  constexpr thread_pool() noexcept = default;
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;
  ~thread_pool() {
    for (free_list& list : lists_) {
      while (list.head != nullptr) {
        free_block* b = list.head;
        list.head = b->next;
        ::operator delete(b);
      }
    }
    pool_ended = true;
  }

  void* allocate(std::size_t c) {
    free_list& list = lists_[c];
    if (free_block* b = list.head) {
      list.head = b->next;
      --list.count;
      return b;
    }
    return ::operator new((c + 1) * granule);
  }

  void free(void* block, std::size_t c) noexcept {
    free_list& list = lists_[c];
    if (list.count == pool_blocks_kept) {
      ::operator delete(block);
      return;
    }
    auto* b = static_cast<free_block*>(block);
    b->next = list.head;
    list.head = b;
    ++list.count;
  }

 private:
  free_list lists_[classes];
};

thread_local thread_pool pool;
constexpr std::size_t class_of(std::size_t bytes) noexcept { return bytes == 0 ? 0 : (bytes - 1) / granule; }

}  // namespace

void* pool_allocate(std::size_t bytes) {
  if (!pooling || bytes > granule * classes || pool_ended) return ::operator new(bytes);
  return pool.allocate(class_of(bytes));
}

void pool_free(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!pooling || bytes > granule * classes || pool_ended) {
    ::operator delete(block);
    return;
  }
  pool.free(block, class_of(bytes));
}

}  // namespace joinery::pictures::detail
