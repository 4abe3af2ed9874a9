/*
 * Covers error values, which carry a code, an optional text and a fatal flag, and the list that
 * hands them out in order. An error compares directly with its numeric code, and missing or empty
 * text reads as a null pointer. Descriptions are looked up by code in a registered string list, so
 * the last case depends on the order in which it registers and unregisters lists.
 */
#include <gtest/gtest.h>

#include <ResourceFiles.h>
#include <Resources.h>

#include "PPDXErrors.h"

TEST(CError, FieldsAndComparison) {
  CError none;
  EXPECT_TRUE(none == 0);
  EXPECT_EQ(none.Description(), nullptr);
  EXPECT_FALSE(none.IsFatal());

  CError e(28, CString("bad header"), true);
  EXPECT_TRUE(e == 28);
  EXPECT_FALSE(e != 28);
  EXPECT_TRUE(e != 27);
  EXPECT_FALSE(e == 0);
  EXPECT_STREQ(e.Description(), "bad header");
  EXPECT_TRUE(e.IsFatal());

  CError copy(e);
  // The copy keeps its own text, so changing the source must not show through it.
  e.Description("changed");
  EXPECT_STREQ(copy.Description(), "bad header");
  copy = e;
  EXPECT_STREQ(copy.Description(), "changed");
  e.Description("");
  EXPECT_EQ(e.Description(), nullptr);
}

TEST(PPDXErrorObj, KeywordIsNullWhenNone) {
  PPDXErrorObj plain;
  EXPECT_TRUE(plain == 0);
  EXPECT_EQ(plain.Keyword(), nullptr);
  EXPECT_FALSE(plain.IsFatal());

  PPDXErrorObj noKeyword(25, false);
  EXPECT_TRUE(noKeyword == 25);
  EXPECT_EQ(noKeyword.Keyword(), nullptr);

  PPDXErrorObj withKeyword(23, CString("*PageSize"), true);
  EXPECT_STREQ(withKeyword.Keyword(), "*PageSize");
  EXPECT_TRUE(withKeyword.IsFatal());
  PPDXErrorObj copy(withKeyword);
  EXPECT_STREQ(copy.Keyword(), "*PageSize");
  EXPECT_TRUE(copy == 23);
  PPDXErrorObj assigned;
  assigned = withKeyword;
  EXPECT_STREQ(assigned.Keyword(), "*PageSize");
  EXPECT_TRUE(PPDXErrorObj(4, CString(""), false).Keyword() == nullptr);
}

TEST(PPDXErrors, WalkInOrderAndStayAtEnd) {
  PPDXErrors list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);

  PPDXErrorObj a(5, false), b(10, true);
  list.Add(&a);
  list.Add(nullptr);
  list.Add(&b);
  // The null entry counts too. A walk that stops at the first null would therefore miss b; Count
  // gives the real number of entries.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Next(), nullptr);  // a null entry reads as null
  EXPECT_EQ(list.Next(), &b);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  // A new walk starts again at the first.
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Count(), 3);
}

TEST(PPDXErrorObj, DescriptionFromStringList) {
  // Starts from a known state, whatever list was registered before.
  UnregisterIndStrings(kPPDXErrorStringsID);
  EXPECT_EQ(PPDXErrorObj(28, true).Description(), nullptr);  // no list reachable

  RegisterIndStrings(kPPDXErrorStringsID, {"first", "", "third"});
  ResFileRefNum before = CurResFile();
  // Codes count from 1, so code 1 reads the first entry. The temporary lives until the comparison
  // ends, which keeps its text valid.
  EXPECT_STREQ(PPDXErrorObj(1, CString("*K"), false).Description(), "first");
  EXPECT_EQ(PPDXErrorObj(2, false).Description(), nullptr);   // empty text
  EXPECT_STREQ(PPDXErrorObj(3, false).Description(), "third");
  EXPECT_EQ(PPDXErrorObj(4, false).Description(), nullptr);   // past the list
  EXPECT_EQ(PPDXErrorObj(-1, false).Description(), nullptr);
  // The lookup must leave the current resource file as it found it.
  EXPECT_EQ(CurResFile(), before);

  // The built-in texts: one for every code the parser uses.
  PPDXErrors::RegisterDescriptions();
  for (short code : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21, 23, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36})
    EXPECT_NE(PPDXErrorObj(code, false).Description(), nullptr) << code;
  // Code 3 gave "third" above and gives null here, so the built-in list replaces the earlier one
  // instead of adding to it.
  for (short code : {2, 3, 13, 17, 20, 22, 24, 30, 37}) EXPECT_EQ(PPDXErrorObj(code, false).Description(), nullptr) << code;
  UnregisterIndStrings(kPPDXErrorStringsID);
}
