#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "BlockRecycler.h"

namespace {

struct Small : qdxblocks::Recycled {
  char bytes[24];
};
struct Large : qdxblocks::Recycled {
  char bytes[200];
};

}  // namespace

TEST(BlockRecycler, AFreedBlockServesTheNextObjectOfItsSizeOnTheSameThread) {
  void* first = qdxblocks::Take(24);
  qdxblocks::Give(first, 24);
  // 17 to 32 bytes share one class: the kept block fits either.
  void* again = qdxblocks::Take(32);
  EXPECT_EQ(again, first);
  qdxblocks::Give(again, 32);

  auto* a = new Small;
  delete a;
  auto* b = new (std::nothrow) Small;
  EXPECT_EQ(b, a);
  delete b;
}

TEST(BlockRecycler, LargeObjectsAndOtherClassesAreNotMixedUp) {
  void* small = qdxblocks::Take(8);
  qdxblocks::Give(small, 8);
  void* other = qdxblocks::Take(48);
  EXPECT_NE(other, small);
  qdxblocks::Give(other, 48);

  auto* big = new Large;
  big->bytes[199] = 1;
  delete big;
}

// A thread's kept blocks go back to the allocator when it ends; the leak
// checker of the sanitized build reports them otherwise.
TEST(BlockRecycler, AThreadGivesBackWhatItKeptWhenItEnds) {
  std::thread worker([] {
    std::vector<Small*> made;
    for (int i = 0; i < 1000; ++i) made.push_back(new Small);
    for (Small* s : made) delete s;
  });
  worker.join();
  // Blocks made on one thread and freed on another are kept by the second.
  std::vector<Small*> made;
  for (int i = 0; i < 100; ++i) made.push_back(new Small);
  std::thread freer([&made] {
    for (Small* s : made) delete s;
  });
  freer.join();
}
