/*
 * Exercises a string class that owns its buffer, the free helpers for C and length-byte strings,
 * and a table that numbers distinct texts. The string cases keep two states apart: no buffer,
 * which reads as a null pointer, and empty text, which reads as a pointer to a NUL; both have size
 * 0. Edits change the object in place, so later expectations in a case build on the steps before
 * them. The platform cases convert from CFString, and the number case also runs with an injected
 * failure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "CString.h"
#include "PlatformFaults.h"
#include "CStringSoup.h"

TEST(CString, NullTextHasNoBuffer) {
  // The cast picks the char constructor; a bare nullptr would fit the CFStringRef one just as
  // well.
  CString s(static_cast<const char*>(nullptr));
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(static_cast<const char*>(s), nullptr);
  CString t("x");
  t = static_cast<const char*>(nullptr);
  EXPECT_EQ(static_cast<const char*>(t), nullptr);
}

TEST(CString, CopiesAreDeep) {
  CString a("PageSize");
  CString b(a);
  CString c;
  c = a;
  a = "Other";
  EXPECT_EQ(b, "PageSize");
  EXPECT_EQ(c, "PageSize");
  EXPECT_EQ(c.Size(), 8u);
  // Equal text at different addresses shows that the two copies do not share one buffer.
  EXPECT_NE(static_cast<const char*>(b), static_cast<const char*>(c));
}

TEST(CString, SelfAssignmentKeepsText) {
  CString s("keep me");
  CString& same = s;
  s = same;
  EXPECT_EQ(s, "keep me");
  // Here the source pointer is the string's own buffer, so freeing that buffer before copying
  // would lose the text.
  s = static_cast<const char*>(s);
  EXPECT_EQ(s, "keep me");
  EXPECT_EQ(s.Size(), 7u);
}

// Setting the text from a pointer into the middle of the string's own buffer
// must copy before the old buffer is freed (the sanitizer sees a stale read).
TEST(CString, SetFromInsideOwnBuffer) {
  CString s("*OpenUI *PageSize");
  // "*OpenUI " is 8 characters long, so the pointer lands on the second '*' with 9 characters
  // left.
  s = static_cast<const char*>(s) + 8;
  EXPECT_EQ(s, "*PageSize");
  EXPECT_EQ(s.Size(), 9u);
  CString t("abc");
  t = CString(static_cast<const char*>(t) + 3);  // its own empty tail
  EXPECT_EQ(t, "");
  EXPECT_EQ(t.Size(), 0u);
}

TEST(CString, Append) {
  CString none;
  // The + operator appends to its left operand and returns that same object, so dropping the
  // result is fine. Appending empty or null text to a string without a buffer does not create one.
  none + "";
  EXPECT_EQ(static_cast<const char*>(none), nullptr);
  none + nullptr;
  EXPECT_EQ(static_cast<const char*>(none), nullptr);
  CString& r = none + "ab";
  EXPECT_EQ(&r, &none);
  EXPECT_EQ(none, "ab");
  EXPECT_EQ(none.Size(), 2u);
  // Runs left to right on the same object: "ab" becomes "abcd", then the empty text adds nothing.
  none + "cd" + "";
  EXPECT_EQ(none, "abcd");
  EXPECT_EQ(none.Size(), 4u);
  // Appending the string's own text doubles it.
  none + static_cast<const char*>(none);
  // The source is the very buffer being extended, so its bytes and length must be taken before
  // that buffer is released or overwritten.
  EXPECT_EQ(none, "abcdabcd");
}

TEST(CString, ComparisonTreatsNoBufferAsEmpty) {
  CString none;
  EXPECT_TRUE(none == "");
  EXPECT_TRUE(none == CString(""));
  EXPECT_FALSE(none == "a");
  EXPECT_TRUE(CString("a") == CString("a"));
  EXPECT_FALSE(CString("a") == CString("A"));
  EXPECT_FALSE(CString("a") == static_cast<const char*>(nullptr));
  EXPECT_TRUE(CString("").Empty());
}

TEST(CString, ContainsIgnoresCase) {
  // The high-byte row differs only in the ASCII letter t. It shows that bytes above 127 can match,
  // not that their case is ignored.
  struct Case {
    const char* text;
    const char* find;
    bool expected;
  } cases[] = {
      {"*pagesize", "PageSize", true}, {"*PageSize", "Size2", false}, {"*PageSize", "*PAGE", true},
      {"abc", "", true},               {"", "a", false},              {"\xC9t\xE9", "\xC9T", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CString(c.text).Contains(c.find), c.expected) << c.text << " / " << c.find;
  EXPECT_FALSE(CString().Contains("a"));
  EXPECT_FALSE(CString("a").Contains(nullptr));
}

TEST(CString, RemoveInsertReplace) {
  CString s("aXa");
  // Only the first occurrence is replaced: "aXa" gives "bbXa", not "bbXbb".
  s.Replace(CString("a"), CString("bb"));
  EXPECT_EQ(s, "bbXa");
  EXPECT_EQ(s.Size(), 4u);
  s.Replace(CString("nothing"), CString("z"));
  EXPECT_EQ(s, "bbXa");
  // Replacing with the empty text removes the occurrence.
  s.Replace(CString("X"), CString(""));
  EXPECT_EQ(s, "bba");

  CString t("hello world");
  // Positions are pointers into the string's own buffer. Offset 5 is the space, so removing 6
  // characters takes " world". Later calls fetch the pointer again, since an edit may move the
  // buffer.
  char* at = const_cast<char*>(static_cast<const char*>(t)) + 5;
  t.Remove(at, 6);
  EXPECT_EQ(t, "hello");
  EXPECT_EQ(t.Size(), 5u);
  // A count past the end stops at the end.
  t.Remove(const_cast<char*>(static_cast<const char*>(t)) + 3, 100);
  EXPECT_EQ(t, "hel");
  EXPECT_EQ(t.Size(), 3u);

  char ins[] = "XY";
  t.Insert(const_cast<char*>(static_cast<const char*>(t)) + 1, ins);
  EXPECT_EQ(t, "hXYel");
  // The position of the NUL is still a valid place to insert, and it appends.
  t.Insert(const_cast<char*>(static_cast<const char*>(t)) + t.Size(), ins);
  EXPECT_EQ(t, "hXYelXY");
  EXPECT_EQ(t.Size(), 7u);
  // A pointer outside the buffer changes nothing.
  char outside[] = "zz";
  t.Insert(outside, ins);
  t.Remove(outside, 1);
  EXPECT_EQ(t, "hXYelXY");

  CString none;
  none.Remove(nullptr, 1);
  none.Insert(nullptr, ins);
  none.Replace(CString("a"), CString("b"));
  EXPECT_EQ(static_cast<const char*>(none), nullptr);
}

TEST(CStringHelpers, LengthByteStrings) {
  unsigned char p[256];
  ctoPStr("abc", p);
  // Compares the count byte and three letters. The literal is split because a, b and c are hex
  // digits and would otherwise join the \x03 escape.
  EXPECT_EQ(0, memcmp(p, "\x03" "abc", 4));
  char c[256];
  EXPECT_STREQ(ptoCStr(p, c), "abc");
  ctoPStr("", p);
  EXPECT_EQ(p[0], 0);
  EXPECT_STREQ(ptoCStr(p, c), "");
  // More than a length byte can count is cut at 255, not wrapped.
  std::string longText(300, 'x');
  // A wrapped count would be 300 - 256 = 44. Both 256-byte arrays are just large enough: 255
  // characters plus the count byte or the NUL.
  ctoPStr(longText.c_str(), p);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(strlen(ptoCStr(p, c)), 255u);
}

TEST(CStringHelpers, Numbers) {
  char out[32];
  EXPECT_STREQ(num2String(-12, out), "-12");
  EXPECT_STREQ(num2String(0, out), "0");
  EXPECT_STREQ(num2String(5000000000L, out), "5000000000");
  // The lowest long has no positive counterpart, so negating it before printing the digits would
  // overflow.
  EXPECT_STREQ(num2String(LONG_MIN, out), "-9223372036854775808");
}

TEST(CStringHelpers, DeleteCharRange) {
  // The range is zero-based and excludes its end: 1 to 3 removes "bc". An end past the text is cut
  // to the text, while a negative start or one past the text changes nothing.
  struct Case {
    short from, to;
    const char* expected;
  } cases[] = {
      {1, 3, "adef"}, {2, 2, "abcdef"}, {0, 6, ""}, {7, 9, "abcdef"}, {4, 9, "abcd"}, {-1, 2, "abcdef"},
  };
  for (const Case& c : cases) {
    char s[] = "abcdef";
    deleteCharRangeInStr(s, c.from, c.to);
    EXPECT_STREQ(s, c.expected) << c.from << ".." << c.to;
  }
}

TEST(CStringHelpers, FindCharAndFilledString) {
  const char* s = "a=b=c";
  EXPECT_EQ(findChar(s, '='), s + 1);
  EXPECT_EQ(findChar(s, 'z'), nullptr);
  // Unlike strchr, a search for NUL does not find the terminator.
  EXPECT_EQ(findChar(s, '\0'), nullptr);
  char* filled = newInitalizedCString(4, '-');
  ASSERT_NE(filled, nullptr);
  EXPECT_STREQ(filled, "----");
  free(filled);
  filled = newInitalizedCString(0, '-');
  ASSERT_NE(filled, nullptr);
  EXPECT_STREQ(filled, "");
  free(filled);
  // One more byte for the NUL would wrap this largest count to 0, so the request has to fail
  // rather than yield a tiny block.
  EXPECT_EQ(newInitalizedCString(static_cast<unsigned long>(-1), 'x'), nullptr);
}

TEST(CStringHelpers, ValidateRangeValues) {
  // The result is 1 when no run of digits is longer than the limit. The longest run here is
  // "3456", so a limit of 3 gives 0 and a limit of 4 gives 1.
  EXPECT_EQ(validateRangeValues("12a3456", 3), 0);
  EXPECT_EQ(validateRangeValues("12a3456", 4), 1);
  EXPECT_EQ(validateRangeValues("", 0), 1);
  EXPECT_EQ(validateRangeValues("abc", 0), 1);
  EXPECT_EQ(validateRangeValues("1", 0), 0);
  // Bytes above 127 are not digits, so they end a run.
  EXPECT_EQ(validateRangeValues("12\xB2" "34", 2), 1);
}

TEST(CStringSoup, InternsOncePerText) {
  CStringSoup soup;
  EXPECT_EQ(soup.Insert("A"), 0);
  EXPECT_EQ(soup.Insert("B"), 1);
  EXPECT_EQ(soup.Insert("A"), 0);
  EXPECT_EQ(soup.size(), 2);
  // A long looks up by index and answers null on a miss; a text looks up its index and answers -1.
  EXPECT_STREQ(soup.Find(1L), "B");
  EXPECT_EQ(soup.Find("C"), -1);
  EXPECT_EQ(soup.Find("a"), -1);
  EXPECT_EQ(soup.Find(2L), nullptr);
  EXPECT_EQ(soup.Insert(nullptr), -1);
  soup.Clear();
  EXPECT_EQ(soup.size(), 0);
  // Numbering restarts after Clear: "B" had index 1 and now gets 0, so indexes kept from before no
  // longer hold.
  EXPECT_EQ(soup.Insert("B"), 0);
}

TEST(CStringPlatform, FromAndToPlatformStrings) {
  CFStringRef cafe = CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8);
  CString s(cafe);
  EXPECT_EQ(s, "caf\x8E");  // system encoding: Mac Roman
  EXPECT_EQ(s.Size(), 4u);
  CString t("old");
  t = cafe;
  EXPECT_EQ(t, "caf\x8E");
  CFRelease(cafe);

  UniChar han[] = {'a', 0x4E00};
  CFStringRef unrepresentable = CFStringCreateWithCharacters(nullptr, han, 2);
  // On text that Mac Roman lacks, the constructor leaves no buffer, while the assignment below
  // leaves empty text with a buffer.
  CString none(unrepresentable);
  EXPECT_EQ(static_cast<const char*>(none), nullptr);
  EXPECT_EQ(none.Size(), 0u);
  t = unrepresentable;
  ASSERT_NE(static_cast<const char*>(t), nullptr);
  EXPECT_EQ(t, "");
  CFRelease(unrepresentable);

  // A null platform string gives the empty text with a buffer.
  CString u("x");
  u = static_cast<CFStringRef>(nullptr);
  ASSERT_NE(static_cast<const char*>(u), nullptr);
  EXPECT_EQ(u.Size(), 0u);
}

TEST(CStringHelpers, StringToNumber) {
  struct Case {
    const char* text;
    long expected;
  } cases[] = {{"42", 42}, {"-7", -7}, {"  12abc", 12}, {"abc", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(string2Number(c.text), c.expected) << c.text;
  EXPECT_EQ(string2Number(nullptr), 0);
  PlatformFaults::Scoped fail("CFStringCreate");
  // A failed conversion gives 0, the same as "0" or text without digits, so callers cannot tell
  // them apart.
  EXPECT_EQ(string2Number("42"), 0);
}
