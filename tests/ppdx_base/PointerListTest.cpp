/*
 * Tests a list of raw pointers that is walked both ways by iterators, with a sentinel position at
 * each end that reads as null. The elements are addresses inside a static array, so the list must
 * never free what it holds. Most cases compare the whole content, in order, after a few edits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PointerList.h"

namespace {

std::vector<const void*> Elements(const PointerList& list) {
  std::vector<const void*> out;
  for (ConstPointerListItr it = list.Begin(); it != list.End(); ++it) out.push_back(*it);
  return out;
}

int a[4];

}  // namespace

TEST(PointerList, NewListIsEmpty) {
  PointerList list;
  EXPECT_EQ(list.Size(), 0);
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(list.Begin() == list.End());
  EXPECT_EQ(list.Front(), nullptr);
  EXPECT_EQ(list.Back(), nullptr);
  EXPECT_EQ(*list.End(), nullptr);
  // Popping an empty list does nothing; the size must not drop below 0.
  list.PopBack();
  list.PopFront();
  EXPECT_EQ(list.Size(), 0);
  // A default iterator belongs to no element, so there is nothing to erase.
  EXPECT_TRUE(list.Erase(PointerListItr()) == list.Begin());
}

TEST(PointerList, InsertAndEraseAtBothEnds) {
  PointerList list;
  list.PushBack(&a[1]);
  list.PushBack(&a[2]);
  PointerListItr last = list.PushBack(&a[3]);
  list.PushFront(&a[0]);
  EXPECT_EQ(Elements(list), (std::vector<const void*>{&a[0], &a[1], &a[2], &a[3]}));
  EXPECT_EQ(list.Front(), &a[0]);
  EXPECT_EQ(list.Back(), &a[3]);
  // The iterator still names its element after the insertion at the front.
  EXPECT_EQ(*last, &a[3]);

  PointerListItr second = list.Begin();
  ++second;
  // Erase returns the element after the removed one; the old iterator is not used again.
  PointerListItr after = list.Erase(second);
  EXPECT_EQ(*after, &a[2]);
  EXPECT_EQ(list.Size(), 3);

  PointerListItr inserted = list.InsertBefore(after, nullptr);  // null is stored like any pointer
  EXPECT_EQ(Elements(list), (std::vector<const void*>{&a[0], nullptr, &a[2], &a[3]}));
  EXPECT_EQ(*inserted, nullptr);

  list.PopFront();
  list.PopBack();
  EXPECT_EQ(Elements(list), (std::vector<const void*>{nullptr, &a[2]}));

  // Walking backwards from the end, and the postfix forms.
  PointerListItr it = list.End();
  PointerListItr old = it--;
  EXPECT_TRUE(old == list.End());
  EXPECT_EQ(*it, &a[2]);
  EXPECT_EQ(*it--, &a[2]);
  EXPECT_EQ(*it, nullptr);
  // The first element is itself null, so its value cannot be told from the sentinel's; only the
  // comparison with Begin shows the step.
  EXPECT_TRUE(--it != list.Begin());  // at the head sentinel now
  EXPECT_EQ(*it, nullptr);
}

TEST(PointerList, EraseRangeAndMakeEmpty) {
  PointerList list;
  for (int& x : a) list.PushBack(&x);
  PointerListItr first = list.Begin();
  PointerListItr last = first;
  // Three steps lead to a[3]. The end of the range is excluded, so that element survives the
  // erase.
  ++++++last;
  EXPECT_TRUE(list.Erase(first, last) == last);
  EXPECT_EQ(Elements(list), (std::vector<const void*>{&a[3]}));
  list.Erase(list.Begin(), list.End());
  EXPECT_TRUE(list.Empty());
  for (int& x : a) list.PushBack(&x);
  list.MakeEmpty();
  EXPECT_EQ(list.Size(), 0);
  EXPECT_TRUE(list.Begin() == list.End());
}

TEST(PointerList, CopiesShareElementsNotNodes) {
  PointerList list;
  for (int& x : a) list.PushBack(&x);
  PointerList copy(list);
  EXPECT_EQ(Elements(copy), Elements(list));
  // If the copy shared nodes, emptying it would also empty the source.
  copy.MakeEmpty();
  EXPECT_EQ(list.Size(), 4);
  EXPECT_EQ(Elements(list), (std::vector<const void*>{&a[0], &a[1], &a[2], &a[3]}));

  PointerList assigned;
  assigned.PushBack(&a[0]);
  assigned = list;
  EXPECT_EQ(Elements(assigned), Elements(list));
  PointerList& self = assigned;
  // Clearing the target before copying would lose the elements here, as both sides are one list.
  assigned = self;
  EXPECT_EQ(assigned.Size(), 4);
  EXPECT_EQ(Elements(assigned), Elements(list));
}
