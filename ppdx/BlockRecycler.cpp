#include "BlockRecycler.h"

#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace qdxblocks {
namespace {

struct FreeBlock {
  FreeBlock* next;
};

// Blocks are kept by size class of 16 bytes, up to 64 bytes.
constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = 4;
constexpr unsigned kKeptPerClass = 16384;

// The class of a size, or kClasses for sizes not kept.
inline std::size_t ClassOf(std::size_t size) {
  return size == 0 || size > kStep * kClasses ? kClasses : (size - 1) / kStep;
}

// Plain thread-locals, readable even while the thread's objects are being
// destroyed; `tClosed` turns the keeping off after the drain below. A kept
// block is poisoned for the address checker, so a use after free is still
// caught.
thread_local FreeBlock* tFree[kClasses] = {};
thread_local unsigned tKept[kClasses] = {};
thread_local bool tClosed = false;

struct Drain {
  Drain() = default;
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() {
    tClosed = true;
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (tFree[c]) {
        FreeBlock* block = tFree[c];
        ASAN_UNPOISON_MEMORY_REGION(block, (c + 1) * kStep);
        tFree[c] = block->next;
        ::operator delete(block);
      }
      tKept[c] = 0;
    }
  }
};
thread_local Drain tDrain;

void* Kept(std::size_t c) noexcept {
  FreeBlock* block = tFree[c];
  if (!block) return nullptr;
  ASAN_UNPOISON_MEMORY_REGION(block, (c + 1) * kStep);
  tFree[c] = block->next;
  --tKept[c];
  return block;
}

}  // namespace

void* Take(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c == kClasses) return ::operator new(size);
  if (void* block = Kept(c)) return block;
  // The whole class size, so the block serves any size of its class later.
  return ::operator new((c + 1) * kStep);
}

void* TakeNoThrow(std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (c == kClasses) return ::operator new(size, std::nothrow);
  if (void* block = Kept(c)) return block;
  return ::operator new((c + 1) * kStep, std::nothrow);
}

void Give(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(size);
  if (c == kClasses || tClosed || tKept[c] >= kKeptPerClass) {
    ::operator delete(block);
    return;
  }
  // Registers the drain of this thread with its first kept block.
  static_cast<void>(&tDrain);
  FreeBlock* kept = ::new (block) FreeBlock{tFree[c]};
  ASAN_POISON_MEMORY_REGION(kept, (c + 1) * kStep);
  tFree[c] = kept;
  ++tKept[c];
}

}  // namespace qdxblocks
