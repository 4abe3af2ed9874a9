// The settings record: items, iteration, the byte-order fix, saving and reading.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CString.h"
#include "MacMemory.h"
#include "PlatformFaults.h"
#include "Settings.h"

namespace {

// A stream over a byte vector; `failWrites` makes `out` refuse.
class VectorStream : public DataStream {
 public:
  explicit VectorStream(bool valid = true) { mValid = valid; }
  // A refusal leaves -34 in mLastError, which Settings::Save is expected to hand back as its own
  // result.
  bool out(void* data, unsigned long size) override {
    if (failWrites) {
      mLastError = -34;
      return false;
    }
    bytes.insert(bytes.end(), static_cast<char*>(data), static_cast<char*>(data) + size);
    mDataSize = uint32_t(bytes.size());
    return true;
  }
  // A short read copies what is left and reports it: with 4 bytes left and 10 asked for, it stores
  // 4 bytes, sets count to 4 and the error to -39, and returns false. mPosition must not pass the
  // end, or the unsigned subtraction would wrap.
  bool in(void* buffer, unsigned long size, unsigned long* count, short* error) override {
    unsigned long left = bytes.size() - mPosition;
    unsigned long n = size < left ? size : left;
    memcpy(buffer, bytes.data() + mPosition, n);
    mPosition += uint32_t(n);
    *count = n;
    *error = n < size ? -39 : 0;
    return n == size;
  }
  // The position goes back to 0, so the new bytes are read from their start. mDataSize must follow
  // the bytes, as it does in out.
  void Load(const std::vector<char>& b) {
    bytes = b;
    mDataSize = uint32_t(b.size());
    mPosition = 0;
  }
  std::vector<char> bytes;
  bool failWrites = false;
};

// Reverses the bytes of a number to imitate one written on the other byte order: 0x01020304
// becomes 0x04030201. Applying it twice gives the number back.
template <typename T>
T Swapped(T v) {
  T out;
  auto* s = reinterpret_cast<unsigned char*>(&v);
  auto* d = reinterpret_cast<unsigned char*>(&out);
  for (size_t i = 0; i < sizeof v; ++i) d[i] = s[sizeof v - 1 - i];
  return out;
}

// Settings::Add takes a pointer to non-const data; the cast is kept in this one place so that the
// tests can pass literals and constants.
OSStatus Put(Settings& s, unsigned long tag, long id, const void* data, long size) {
  return s.Add(tag, id, const_cast<void*>(data), size);
}

}  // namespace

// What the byte-order fix gives back for items written on the other byte order.
TEST(SettingsByteOrder, ProbeRuleAndItemSizes) {
  struct Case {
    const char* what;
    bool probe;         // page count item present
    long probeSize;     // its size
    bool foreign;       // record written on the other byte order
  };
  const Case cases[] = {
      {"foreign record with 3 pages", true, 4, true},
      {"native record with 3 pages", true, 4, false},
      {"no probe item", false, 4, false},
      {"probe of the wrong size", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    // With its bytes reversed, 3 reads as 0x03000000, or 50331648. This item is the probe by which
    // a record from the other byte order is recognised.
    int32_t pages = c.foreign ? Swapped<int32_t>(3) : 3;
    if (c.probe) {
      int16_t shortPages = 3;
      if (c.probeSize == 4)
        Put(s, 3000, 3002, &pages, 4);
      else
        Put(s, 3000, 3002, &shortPages, 2);
    }
    // A swap is expected when the record is foreign and a four-byte probe says so. That holds for
    // the first case alone; in the other three the bytes must come back as stored.
    const bool swap = c.foreign && c.probe && c.probeSize == 4;
    int32_t four = 0x01020304;
    int16_t two = 0x0506;
    unsigned char spec[70];
    for (int i = 0; i < 70; ++i) spec[i] = static_cast<unsigned char>(i);
    int32_t storedFour = swap ? Swapped(four) : four;
    int16_t storedTwo = swap ? Swapped(two) : two;
    Put(s, 1, 1, &storedFour, 4);
    Put(s, 1, 2, &storedTwo, 2);
    // An item of 70 bytes is treated as a two-byte number, a four-byte number and 64 bytes that
    // are left alone. The swapped head 1, 0, 5, 4, 3, 2 below shows the two groups.
    Put(s, 1, 3, spec, 70);
    Put(s, 1, 4, "fives", 5);

    int32_t gotFour = 0;
    long size = 4;
    ASSERT_EQ(s.Get(1, 1, &gotFour, size, true), 0);
    EXPECT_EQ(gotFour, four);
    int16_t gotTwo = 0;
    size = 2;
    ASSERT_EQ(s.Get(1, 2, &gotTwo, size, true), 0);
    EXPECT_EQ(gotTwo, two);
    unsigned char gotSpec[70];
    size = 70;
    ASSERT_EQ(s.Get(1, 3, gotSpec, size, true), 0);
    const unsigned char expectHead[6] = {1, 0, 5, 4, 3, 2};
    EXPECT_EQ(memcmp(gotSpec, swap ? expectHead : spec, 6), 0);
    EXPECT_EQ(memcmp(gotSpec + 6, spec + 6, 64), 0);
    char five[5] = {};
    size = 5;
    // The fix has no rule for an item of five bytes, so asking for it gives 1000, on a native
    // record too. The bytes are still delivered, so a caller must not take 1000 to mean that the
    // buffer is untouched.
    EXPECT_EQ(s.Get(1, 4, five, size, true), 1000);
    EXPECT_EQ(std::string(five, 5), "fives");
    // Without the fix the bytes come as stored.
    size = 4;
    s.Get(1, 1, &gotFour, size, false);
    EXPECT_EQ(gotFour, storedFour);
    // The collection's own counts are never swapped.
    EXPECT_EQ(s.Count(), c.probe ? 5 : 4);
  }
}

TEST(SettingsItems, GetSetRemoveAndStatuses) {
  Settings s;
  ASSERT_TRUE(s.Valid());
  uint32_t v = 7;
  // Set replaces an existing item and does not create one; a missing item gives -5751.
  EXPECT_EQ(s.Set(1, 1, &v, 4), -5751);
  ASSERT_EQ(s.Add(FourCC("KyWd"), 9, &v, 4), 0);
  long size = 0;
  // With a null buffer Get reports the size and copies nothing.
  ASSERT_EQ(s.Get(FourCC("KyWd"), 9, nullptr, size, false), 0);
  EXPECT_EQ(size, 4);
  uint32_t w = 8;
  ASSERT_EQ(s.Set(FourCC("KyWd"), 9, &w, 4), 0);
  size = 4;
  s.Get(FourCC("KyWd"), 9, &v, size);
  EXPECT_EQ(v, 8u);
  // A room smaller than the item: never written past it, no fix applied.
  unsigned char small[2] = {0xAA, 0xAA};
  size = 1;
  // The item has four bytes and the room is one, so the status is 1000, and the second byte keeps
  // its 0xAA as proof that nothing was written beyond the room.
  EXPECT_EQ(s.Get(FourCC("KyWd"), 9, small, size, true), 1000);
  EXPECT_EQ(small[1], 0xAA);
  EXPECT_EQ(s.Remove(FourCC("KyWd"), 9), 0);
  EXPECT_EQ(s.Remove(FourCC("KyWd"), 9), -5751);
  EXPECT_EQ(s.Get(FourCC("KyWd"), 9, nullptr, size), -5751);
  // Keys wider than the record's 32 bits would alias others.
  EXPECT_EQ(s.Add(1, long(1) << 40, &v, 4), paramErr);
}

TEST(SettingsItems, IterationAndAttributes) {
  Settings s;
  unsigned long tag;
  long id, size, attrs;
  EXPECT_EQ(s.First(tag, id, size, attrs), 1001);
  // Next before any successful First gives the same 1001 as an empty record, not the 1002 for the
  // end of a walk.
  EXPECT_EQ(s.Next(tag, id, size, attrs), 1001);
  EXPECT_TRUE(s.Empty());
  Put(s, 10, 1, "a", 1);
  Put(s, 20, 2, "bb", 2);
  ASSERT_EQ(s.SetAttribute(20, 2, 0x0F, true), 0);
  ASSERT_EQ(s.Lock(20, 2), 0);
  ASSERT_EQ(s.First(tag, id, size, attrs), 0);
  EXPECT_EQ(tag, 10u);
  ASSERT_EQ(s.Next(tag, id, size, attrs), 0);
  EXPECT_EQ(tag, 20u);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(size, 2);
  // The lock shows up as the top bit next to the four bits set above: 0x80000000 + 0x0F. The cast
  // drops whatever a wider long holds above 32 bits.
  EXPECT_EQ(uint32_t(attrs), 0x8000000Fu);
  EXPECT_EQ(s.Next(tag, id, size, attrs), 1002);
  // At the end the tag is set to 0 and does not keep the last item's value. Calling Next again
  // stays at the end.
  EXPECT_EQ(tag, 0u);
  EXPECT_EQ(s.Next(tag, id, size, attrs), 1002);
  ASSERT_EQ(s.Unlock(20, 2), 0);
  // The walk starts over because the previous one is finished; the item wanted is the second.
  s.First(tag, id, size, attrs);
  s.Next(tag, id, size, attrs);
  EXPECT_EQ(attrs, 0x0F);
  EXPECT_EQ(s.Lock(99, 1), -5751);
}

TEST(SettingsItems, WithoutACollection) {
  // The fault has to be in place before the Settings object is made, since it hits the creation of
  // the collection.
  PlatformFaults::Scoped fail("NewCollection");
  Settings s;
  EXPECT_FALSE(s.Valid());
  uint32_t v = 1;
  long size = 4;
  unsigned long tag;
  long id, sz, attrs;
  EXPECT_EQ(s.Add(1, 1, &v, 4), 1000);
  EXPECT_EQ(s.Get(1, 1, &v, size), 1000);
  EXPECT_EQ(s.First(tag, id, sz, attrs), 1000);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_TRUE(s.Empty());
  VectorStream stream;
  EXPECT_EQ(s.Save(&stream), 1000);
  // The pointer starts as a non-null value, so the check below proves that a failing call sets it
  // to null.
  char** h = reinterpret_cast<char**>(1);
  EXPECT_EQ(s.GetSettingsHandle(&h), 1000);
  EXPECT_EQ(h, nullptr);
}

TEST(SettingsStreams, SaveAndReadRoundTrip) {
  Settings s;
  uint32_t v = 42;
  Put(s, 1, 1, &v, 4);
  Put(s, FourCC("Name"), -3, "text", 4);
  s.Lock(1, 1);
  VectorStream stream;
  ASSERT_EQ(s.Save(&stream), 0);

  Settings back;
  Put(back, 5, 5, "keep", 4);
  // Read adds to what the record already holds: one item of its own and two from the stream make
  // 3. A size of 0 means the whole stream.
  ASSERT_EQ(back.Read(&stream, 0), 0);
  EXPECT_EQ(back.Count(), 3);
  CString* text = GetSettingsString(back, FourCC("Name"), -3);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(*text, "text");
  delete text;

  // Copies and assignment hold their own items.
  Settings copy(back);
  Settings assigned;
  assigned = back;
  // Removing the item from the source shows that neither the copy nor the assigned record shares
  // its collection.
  back.Remove(1, 1);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(assigned.Count(), 3);

  char** h = nullptr;
  ASSERT_EQ(copy.GetSettingsHandle(&h), 0);
  ASSERT_NE(h, nullptr);
  Settings fromHandle(h);
  // The handle is disposed of before the new record is examined, so fromHandle has to hold its own
  // data.
  DisposeHandle(h);
  EXPECT_TRUE(fromHandle.Valid());
  EXPECT_EQ(fromHandle.Count(), 3);
}

TEST(SettingsStreams, StreamFailuresAreReported) {
  Settings s;
  Put(s, 1, 1, "x", 1);
  EXPECT_EQ(s.Save(nullptr), 201);
  VectorStream invalid(false);
  EXPECT_EQ(s.Save(&invalid), 201);
  EXPECT_EQ(s.Read(nullptr, 0), 201);
  EXPECT_EQ(s.Read(&invalid, 10), 201);

  VectorStream refusing;
  refusing.failWrites = true;
  EXPECT_EQ(s.Save(&refusing), -34);

  VectorStream empty;
  // An empty stream is not an error: the read succeeds and the item already present stays.
  EXPECT_EQ(s.Read(&empty, 0), 0);
  EXPECT_EQ(s.Count(), 1);

  {
    // Both allocators are made to fail, from the first call (0) and without end (-1), so that
    // neither can step in for the other. The save then reports -108.
    PlatformFaults::Scoped heap("NewHandle", 0, -1);
    PlatformFaults::Scoped temp("TempNewHandle", 0, -1);
    VectorStream out;
    EXPECT_EQ(s.Save(&out), -108);
  }
  // Asking for more than the stream holds reads what is there.
  VectorStream saved;
  s.Save(&saved);
  Settings back;
  EXPECT_EQ(back.Read(&saved, 1u << 30), 0);
  EXPECT_EQ(back.Count(), 1);
  Settings fromNull(static_cast<char**>(nullptr));
  // A null handle gives -50 and a record that is not valid, unlike an empty stream, which changes
  // nothing.
  EXPECT_EQ(fromNull.LastError(), -50);
  EXPECT_FALSE(fromNull.Valid());
}

TEST(SettingsStreams, DamagedRecordsGiveAnErrorAndAddNothing) {
  Settings s;
  // The sizes i % 11 run from 0 to 10, so the record includes empty items as well as full ones.
  for (int i = 0; i < 20; ++i) Put(s, uint32_t(i), i, "0123456789", i % 11);
  VectorStream stream;
  ASSERT_EQ(s.Save(&stream), 0);
  const std::vector<char> good = stream.bytes;

  // Cuts the good record at every third length. A cut must give an error and also leave the record
  // empty, with no items from the part that could be read.
  for (size_t n = 1; n < good.size(); n += 3) {
    VectorStream cut;
    cut.Load(std::vector<char>(good.begin(), good.begin() + long(n)));
    Settings back;
    EXPECT_NE(back.Read(&cut, 0), 0) << n;
    EXPECT_EQ(back.Count(), 0) << n;
  }
  // The fixed seed repeats the same damage in every run, so a failing round can be found again.
  std::mt19937 rng(11);
  for (int round = 0; round < 1000; ++round) {
    std::vector<char> junk = good;
    for (int k = 0; k < 4; ++k) junk[rng() % junk.size()] = char(rng());
    if (round % 3 == 0) junk.resize(rng() % junk.size());
    VectorStream r;
    r.Load(junk);
    Settings back;
    // The result is not checked: a changed byte may lie inside an item's data and leave the record
    // readable. What counts is that reading any of these bytes, from a stream or from a handle,
    // comes to an end without a crash.
    back.Read(&r, 0);
    Handle h = NewHandle(Size(junk.size()));
    memcpy(*h, junk.data(), junk.size());
    Settings fromHandle(h);
    DisposeHandle(h);
  }
}

TEST(SettingsText, StringsAndPlatformStrings) {
  Settings s;
  Put(s, 1, 1, "abc", 3);
  Put(s, 1, 2, "", 0);
  CString* abc = GetSettingsString(s, 1, 1);
  ASSERT_NE(abc, nullptr);
  EXPECT_STREQ(*abc, "abc");
  delete abc;
  // An empty item gives null just as a missing one does, so callers cannot tell the two apart
  // through this function.
  EXPECT_EQ(GetSettingsString(s, 1, 2), nullptr);
  EXPECT_EQ(GetSettingsString(s, 1, 3), nullptr);
  EXPECT_EQ(GetSettingsCFString(s, 1, 3), nullptr);
  EXPECT_EQ(ExtenalToCFString(nullptr, 4), nullptr);

  CFStringRef original = CFStringCreateWithCString(nullptr, "Caf\xC3\xA9 \xE2\x82\xAC", kCFStringEncodingUTF8);
  long size = 0;
  unsigned char* bytes = CFStringToExternal(original, &size);
  ASSERT_NE(bytes, nullptr);
  ASSERT_GE(size, 2);
  // Written here, and as the other byte order would have written it.
  std::vector<unsigned char> other(bytes, bytes + size);
  // Exchanges the two bytes of each 16-bit unit and leaves the rest in place. This is the same
  // text as the other byte order stores it.
  for (long i = 0; i + 1 < size; i += 2) std::swap(other[size_t(i)], other[size_t(i) + 1]);
  Put(s, 2, 1, bytes, size);
  Put(s, 2, 2, other.data(), size);
  // The record has its own copy of the bytes by now, so the array can go before the items are read
  // back.
  delete[] bytes;
  for (long id : {1L, 2L}) {
    CFStringRef back = GetSettingsCFString(s, 2, id);
    ASSERT_NE(back, nullptr) << id;
    // Both byte orders must give the original string, so the reader has to work out the order from
    // the data itself.
    EXPECT_EQ(CFStringCompare(back, original, 0), kCFCompareEqualTo) << id;
    CFRelease(back);
  }
  CFRelease(original);
}
