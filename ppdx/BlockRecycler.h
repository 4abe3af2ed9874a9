#pragma once

#include <cstddef>
#include <new>

// The small model objects of a parse (list nodes, choices, strings) are made
// by the ten thousand and freed together with the document. Their blocks are
// kept per thread when freed and handed to the next objects of that size
// instead of going through the allocator each time. The number kept is
// bounded; what is kept goes back to the allocator when the thread ends.
namespace qdxblocks {

// A block of at least `size` bytes; throws std::bad_alloc like operator new.
void* Take(std::size_t size);
// The same, or null when memory ran out.
void* TakeNoThrow(std::size_t size) noexcept;
// Returns a block from Take of the same `size`.
void Give(void* block, std::size_t size) noexcept;

// A base that makes `new` and `delete` of a class go through the blocks
// above; it adds nothing to the object.
struct Recycled {
  static void* operator new(std::size_t size) { return Take(size); }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TakeNoThrow(size); }
  static void operator delete(void* block, std::size_t size) noexcept { Give(block, size); }
  // Only when a constructor throws after a nothrow new: every block comes from
  // the global operator new.
  static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
};

}  // namespace qdxblocks
