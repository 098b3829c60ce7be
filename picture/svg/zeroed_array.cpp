#include "zeroed_array.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace joinery::pictures::detail {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
}

void* allocate_zeroed(std::size_t bytes) {
  void* block = nullptr;
  if (bytes >= huge_page) {
    block = std::aligned_alloc(huge_page, (bytes + huge_page - 1) / huge_page * huge_page);
#ifdef MADV_HUGEPAGE
    if (block != nullptr) ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    if (block != nullptr) std::memset(block, 0, bytes);
  } else {
    block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release_zeroed(void* block) noexcept { std::free(block); }

}  // namespace joinery::pictures::detail
