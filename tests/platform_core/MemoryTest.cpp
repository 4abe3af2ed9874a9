// Memory Manager handles and string lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MacMemory.h"
#include "PlatformFaults.h"
#include "Resources.h"

// Checks handle allocation and resizing, then numbered string lookup. Handle calls report failure
// through a null result and MemError, or through an error argument in the Temp variants, and
// PlatformFaults forces failures for sizes that would otherwise be accepted. Strings have to be
// registered under a list id before GetIndString can find them.
TEST(Handles, ResizeKeepsBytesAndZeroesGrowth) {
  Handle h = NewHandle(3);
  ASSERT_NE(h, nullptr);
  memcpy(*h, "abc", 3);
  SetHandleSize(h, 6);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 6);
  EXPECT_EQ(std::string(*h, 6), std::string("abc\0\0\0", 6));
  SetHandleSize(h, kMaxHandleSize + 1);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 6);
  DisposeHandle(h);

  Handle z = NewHandleClear(4);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(std::string(*z, 4), std::string(4, '\0'));
  DisposeHandle(z);
}

TEST(Handles, FailuresAnswerNullAndMemFull) {
  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(NewHandle(kMaxHandleSize + 1), nullptr);
  {
    PlatformFaults::Scoped fail("NewHandle");
    EXPECT_EQ(NewHandle(1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
  }
  PlatformFaults::Scoped fail("TempNewHandle");
  OSErr err = noErr;
  EXPECT_EQ(TempNewHandle(1, &err), nullptr);
  EXPECT_EQ(err, memFullErr);
  // The forced failure was spent by the call above, so this one succeeds although the Scoped
  // object is still alive.
  Handle t = TempNewHandle(1, &err);
  ASSERT_NE(t, nullptr);
  TempDisposeHandle(t, &err);
  EXPECT_EQ(err, noErr);
}

TEST(StringLists, IndexedFromOneAndEmptyWhenMissing) {
  RegisterIndStrings(-8900, {"first", std::string(300, 'x')});
  Str255 s;
  GetIndString(s, -8900, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "first");
  // The 300 characters are cut to 255, the largest length a Pascal string's single length byte can
  // hold.
  GetIndString(s, -8900, 2);
  EXPECT_EQ(s[0], 255);
  for (short index : {0, 3, -1}) {
    GetIndString(s, -8900, index);
    EXPECT_EQ(s[0], 0) << index;
  }
  UnregisterIndStrings(-8900);
  GetIndString(s, -8900, 1);
  EXPECT_EQ(s[0], 0);
}
