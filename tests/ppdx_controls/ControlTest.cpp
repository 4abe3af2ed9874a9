// Behaviour of each control kind apart from its output: the base's keyword
// check and flag words, popup choices and selection, range clamping and
// snapping, job notes, special options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ControlTestUtil.h"
#include "PPDXBooleanControl.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"

using namespace ctl;

// ---- base --------------------------------------------------------------

TEST(ControlBase, ValidKeywordRefusesTheReservedOnesExactly) {
  EXPECT_TRUE(PPDXControl::ValidKeyword("*PageSize"));
  EXPECT_FALSE(PPDXControl::ValidKeyword("*QD_PROP_WATERMARK"));
  EXPECT_FALSE(PPDXControl::ValidKeyword("*QDHueMaster"));
  EXPECT_FALSE(PPDXControl::ValidKeyword("*QD_PROP_LOCAL_QDLANDSCAPE"));
  // The match is on the whole keyword and on letter case. The lower-case spelling passes, and so
  // does the reserved name with one more underscore at its end, so a prefix or case-blind
  // comparison would fail here.
  EXPECT_TRUE(PPDXControl::ValidKeyword("*qd_prop_watermark"));
  EXPECT_TRUE(PPDXControl::ValidKeyword("*QD_PROP_WATERMARK_"));
  EXPECT_FALSE(PPDXControl::ValidKeyword(nullptr));
  // Walking the table itself keeps this check in step with it: an entry added there is tested here
  // without further work, and a failure prints the entry.
  for (const char* k : kInvalidKeywords) EXPECT_FALSE(PPDXControl::ValidKeyword(k)) << k;
}

TEST(ControlBase, FlagWordsAreWalkedAndTested) {
  PointerList flags = Flags({"Setup", "Command", "Custom"});
  PPDXRangeControl control("*R", nullptr, flags, nullptr, 0, 0, 1, 0, 0, true);
  EXPECT_EQ(control.Type(), kRangeType);
  EXPECT_EQ(control.ControlFlagCount(), 3);
  // The control holds the position of the walk. FirstControlFlag goes back to the start and each
  // NextControlFlag moves on by one, so the order of these calls matters.
  EXPECT_STREQ(control.FirstControlFlag(), "Setup");
  EXPECT_STREQ(control.NextControlFlag(), "Command");
  EXPECT_STREQ(control.NextControlFlag(), "Custom");
  EXPECT_EQ(control.NextControlFlag(), nullptr);
  // Asking again past the end still gives null; the walk does not wrap round to "Setup".
  EXPECT_EQ(control.NextControlFlag(), nullptr);
  EXPECT_TRUE(control.IsSetup());
  EXPECT_TRUE(control.IsCommand());
  EXPECT_FALSE(control.IsSpooler());
  EXPECT_FALSE(control.IsMacVJN());
  EXPECT_FALSE(control.IsMacImgShift());
  // Flag words are compared with their letter case, so "setup" does not find "Setup". Null finds
  // nothing.
  EXPECT_FALSE(control.FindControlFlag("setup"));
  EXPECT_FALSE(control.FindControlFlag(nullptr));

  PointerList none;
  // With an empty flag list both walk calls give null at once, and a display text handed in as
  // null stays null instead of becoming an empty string.
  PPDXBooleanControl empty("*B", nullptr, none, true, nullptr, nullptr, 0, nullptr, nullptr, 0, false);
  EXPECT_EQ(empty.FirstControlFlag(), nullptr);
  EXPECT_EQ(empty.NextControlFlag(), nullptr);
  EXPECT_EQ(empty.TrueDisplayText(), nullptr);
}

// ---- Boolean -------------------------------------------------------------

TEST(BooleanControl, ValueDefaultAndText) {
  PointerList flags;
  // Code makes blocks without a closing NUL, so the control depends on the lengths passed beside
  // them: "t\n" and "f\n" are 2 bytes each.
  PPDXBooleanControl control("*QDDuplex", nullptr, flags, true, new CString("On"), Code("t\n"), 2,
                             new CString("Off"), Code("f\n"), 2, true);
  EXPECT_EQ(control.Type(), kBooleanType);
  EXPECT_TRUE(control.IsTrue());
  control.SetValue(false);
  EXPECT_FALSE(control.IsTrue());
  // SetValue changes only the current state. The default from the constructor's last argument
  // stays true, which is what the reset below goes back to.
  EXPECT_TRUE(control.DefaultState());
  EXPECT_EQ(Text(control.GetCurrentControlValueString()), "False");
  control.ResetToDefaultValue();
  EXPECT_TRUE(control.IsTrue());
  EXPECT_STREQ(control.TrueDisplayText(), "On");
  EXPECT_STREQ(control.FalseDisplayText(), "Off");

  // Only the first four letters count, in either case: "Trueish" is true, while "Tru" is one
  // letter short. Other text, the empty string included, sets the control to false instead of
  // leaving it alone.
  const struct {
    const char* text;
    bool value;
  } texts[] = {{"true", true}, {"TRUE", true}, {"Trueish", true}, {"Tru", false}, {"False", false}, {"", false}};
  for (const auto& t : texts) {
    CFHolder s(CF(t.text));
    control.SetCurrentControlWithCFString(s.ref);
    EXPECT_EQ(control.IsTrue(), t.value) << t.text;
  }
  // The value is set to true first, so that the false after the null string is a real change and
  // not left over from the last row of the table.
  control.SetValue(true);
  control.SetCurrentControlWithCFString(nullptr);
  EXPECT_FALSE(control.IsTrue());
}

// ---- popup ---------------------------------------------------------------

TEST(PopupControl, NumberingAndCurrentChoiceOnAPickOneList) {
  PointerList flags;
  PointerList items = Items({"X", "Y", "Z"});
  // Choices are numbered from 1 in list order, so the default "Y" is number 2. The number 0 is
  // kept for "nothing selected".
  PPDXPopupControl popup("*Opt", nullptr, flags, true, false, items, new CString("Y"));
  EXPECT_EQ(popup.Type(), kPopupType);
  EXPECT_EQ(popup.ItemCount(), 3);
  EXPECT_EQ(popup.GetValue(), 2);
  EXPECT_EQ(popup.DefaultValue(), 2);
  EXPECT_STREQ(popup.GetDefaultKeyword(), "Y");

  // On a pick-one list, selecting Z also takes the mark off Y, so GetValue moves from 2 to 3.
  EXPECT_TRUE(popup.SetKeywordSelect("Z", true));
  EXPECT_EQ(popup.GetValue(), 3);
  EXPECT_FALSE(popup.IsKeywordSelected("Y"));
  EXPECT_TRUE(popup.IsKeywordSelected("Z"));
  EXPECT_EQ(PS(popup), "%%BeginFeature: *Opt Z\nZ-code\n%%EndFeature\n");

  // Deselecting leaves nothing selected, yet Z stays current.
  EXPECT_TRUE(popup.SetKeywordSelect("Z", false));
  EXPECT_EQ(popup.GetValue(), 0);
  // The popup keeps two separate states: the marks on the choices, which GetValue reads, and the
  // current choice, which PostScript and the value text read. That is why GetValue can be 0 while
  // Z's code is still written.
  EXPECT_EQ(PS(popup), "%%BeginFeature: *Opt Z\nZ-code\n%%EndFeature\n");
  EXPECT_EQ(Text(popup.GetCurrentControlValueString()), "Z");

  // A keyword that matches no choice is refused with false, as is null.
  EXPECT_FALSE(popup.SetKeywordSelect("W", true));
  EXPECT_FALSE(popup.SetKeywordSelect(nullptr, true));
  EXPECT_FALSE(popup.SetKeywordSelect("z", true));  // case-sensitive
  EXPECT_FALSE(popup.IsKeywordSelected(nullptr));

  popup.SetValue(1);
  EXPECT_EQ(popup.GetValue(), 1);
  EXPECT_STREQ(popup.CurrentItem()->mKeyword->operator const char*(), "X");
  // Valid numbers here are 1 to 3. A number outside them clears the selection but leaves the
  // current choice, so the value text still says "X". The last one, 2 to the power 40, needs a
  // long of 64 bits.
  for (long outside : {0L, 4L, -1L, 1L << 40}) {
    // X is selected again in each round, so that the 0 comes from the number under test and not
    // from the round before.
    popup.SetValue(1);
    popup.SetValue(outside);
    EXPECT_EQ(popup.GetValue(), 0) << outside;
    EXPECT_EQ(Text(popup.GetCurrentControlValueString()), "X") << outside;
  }
  popup.ResetToDefaultValue();
  EXPECT_EQ(popup.GetValue(), 2);

  CFHolder z(CF("Z"));
  // Text selects the choice whose keyword it names. Text that names none changes nothing, unlike
  // SetValue with a bad number, so the value below is still 3.
  popup.SetCurrentControlWithCFString(z.ref);
  EXPECT_EQ(popup.GetValue(), 3);
  CFHolder none(CF("nothing"));
  popup.SetCurrentControlWithCFString(none.ref);
  EXPECT_EQ(popup.GetValue(), 3);
}

TEST(PopupControl, PickManyKeepsOthersAndTheLastTouchedIsCurrent) {
  PointerList flags;
  PointerList items = Items({"X", "Y", "Z"});
  PPDXPopupControl popup("*Opt", nullptr, flags, true, true, items, nullptr);
  EXPECT_TRUE(popup.CanSelectMultipleItems());
  // Without a default there is no current choice, so the count is 0 and the value text is null,
  // not an empty string.
  EXPECT_EQ(popup.PostScript(nullptr), 0);  // nothing touched yet
  EXPECT_EQ(popup.GetCurrentControlValueString(), nullptr);
  EXPECT_TRUE(popup.SetKeywordSelect("X", true));
  EXPECT_TRUE(popup.SetKeywordSelect("Z", true));
  EXPECT_TRUE(popup.IsKeywordSelected("X"));
  EXPECT_TRUE(popup.IsKeywordSelected("Z"));
  // With X and Z both marked, GetValue gives the first marked choice in list order, number 1. The
  // output follows the one touched last, Z, so the two answers can differ on a pick-many list.
  EXPECT_EQ(popup.GetValue(), 1);
  EXPECT_EQ(PS(popup), "%%BeginFeature: *Opt Z\nZ-code\n%%EndFeature\n");
  popup.SetValue(2);  // SetValue selects one alone, pick-many or not
  EXPECT_FALSE(popup.IsKeywordSelected("X"));
  EXPECT_TRUE(popup.IsKeywordSelected("Y"));
}

TEST(PopupControl, DefaultThatNamesNoChoiceAndAnEmptyList) {
  PointerList flags;
  PointerList items = Items({"X"});
  // A default that is not in the list counts as number 0: the popup starts with nothing selected,
  // and a reset brings it back to that same state.
  PPDXPopupControl popup("*Opt", nullptr, flags, true, false, items, new CString("Gone"));
  EXPECT_EQ(popup.DefaultValue(), 0);
  EXPECT_EQ(popup.GetValue(), 0);
  popup.ResetToDefaultValue();
  EXPECT_EQ(popup.GetValue(), 0);

  PPDXPopupControl empty;
  EXPECT_EQ(empty.ItemCount(), 0);
  EXPECT_EQ(empty.FirstItem(), nullptr);
  EXPECT_EQ(empty.NextItem(), nullptr);
  EXPECT_EQ(empty.GetValue(), 0);
  EXPECT_FALSE(empty.SetKeywordSelect("X", true));
  EXPECT_EQ(empty.PostScript(nullptr), 0);
  // In an empty list even number 1 is out of range. No check follows directly; the call only has
  // to return without touching a choice that does not exist.
  empty.SetValue(1);
  EXPECT_EQ(empty.GetKeywordLocalName("X"), nullptr);
}

TEST(PopupControl, LocalNamesAndTheChoiceWalk) {
  PointerList flags;
  PointerList items;
  // Two choices share the keyword A and differ only in their local names, which lets the checks
  // below tell which of them was used. Their empty code becomes a null block of length 0.
  items.PushBack(Item("A", "", "First"));
  items.PushBack(Item("B"));
  items.PushBack(Item("A", "", "Second"));
  PPDXPopupControl popup("*Opt", nullptr, flags, true, false, items, nullptr);
  EXPECT_STREQ(popup.GetKeywordLocalName("A"), "Second");  // the last one with the keyword
  EXPECT_EQ(popup.GetKeywordLocalName("B"), nullptr);
  EXPECT_EQ(popup.GetKeywordLocalName(nullptr), nullptr);
  // Text releases the string it is given, while the popup goes on using its own. The copy gives
  // Text a reference it may release.
  EXPECT_EQ(Text(CFStringCreateCopy(nullptr, popup.GetKeywordCFLocalName("A"))), "Second");

  std::string walk;
  for (_PopupItem* item = popup.FirstItem(); item; item = popup.NextItem()) walk += *item->mKeyword;
  EXPECT_EQ(walk, "ABA");
  // The finished walk stays at its end until FirstItem starts it again, as the next check does.
  EXPECT_EQ(popup.NextItem(), nullptr);
  EXPECT_STREQ(popup.FirstItem()->displayName(), "First");

  // Several choices with one keyword: all take the value, the last is current.
  EXPECT_TRUE(popup.SetKeywordSelect("A", true));
  EXPECT_EQ(popup.GetValue(), 1);
  // Both A choices are marked, so GetValue gives the first, number 1. Comparing the string
  // references shows that the current one is the third choice, whose local name is "Second".
  EXPECT_EQ(popup.CurrentItem()->mLocalName, popup.GetKeywordCFLocalName("A"));
}

TEST(PopupControl, RebuildKeepsTheUsersChoiceWhereItStillExists) {
  PointerList flags;
  PointerList items = Items({"X", "Y", "Z"});
  CFHolder name(CF("Colour"));
  PPDXPopupControl popup("*HueBidi", name.ref, flags, true, false, items, new CString("Y"));
  // Z is chosen here so that it differs from the old default Y and from the coming default W. Only
  // a kept choice can then explain the result.
  popup.SetKeywordSelect("Z", true);

  PointerList next = Items({"Z", "W"});
  // Rebuild looks for the keyword of the current choice in the new list. Z is there, so it stays
  // selected, now as number 1, and the new default W is only recorded.
  EXPECT_TRUE(popup.Rebuild("Colour", next, new CString("W")));
  EXPECT_EQ(popup.ItemCount(), 2);
  EXPECT_TRUE(popup.IsKeywordSelected("Z"));
  EXPECT_FALSE(popup.IsKeywordSelected("W"));
  // The check compares references, not text: the same CFString must still be in place after the
  // rebuild.
  EXPECT_EQ(popup.CFStringUserName(), name.ref);  // same name: translation kept
  EXPECT_STREQ(popup.GetDefaultKeyword(), "W");

  PointerList other = Items({"U", "V"});
  // Z is not in the new list, so the new default V is selected, number 2 of U and V. The name
  // differs from "Colour" as well, so the platform string is made anew from "Farbe".
  EXPECT_TRUE(popup.Rebuild("Farbe", other, new CString("V")));
  EXPECT_TRUE(popup.IsKeywordSelected("V"));
  EXPECT_EQ(popup.GetValue(), 2);
  EXPECT_STREQ(popup.UserName(), "Farbe");
  EXPECT_EQ(Text(CFStringCreateCopy(nullptr, popup.CFStringUserName())), "Farbe");
  EXPECT_EQ(PS(popup), "%%BeginFeature: *HueBidi V\nV-code\n%%EndFeature\n");

  // No display name: the control is left without a name; no default.
  PointerList last = Items({"V"});
  // V is current and is in the new list too, so the rebuild succeeds without any default to fall
  // back on.
  EXPECT_TRUE(popup.Rebuild(nullptr, last, nullptr));
  EXPECT_EQ(popup.UserName(), nullptr);
  EXPECT_EQ(popup.CFStringUserName(), nullptr);
  EXPECT_EQ(popup.GetDefaultKeyword(), nullptr);
  EXPECT_TRUE(popup.IsKeywordSelected("V"));
}

TEST(PopupControl, RebuildWithoutACurrentChoiceTakesOnlyTheDefault) {
  PointerList flags;
  PointerList items = Items({"X", "Y"});
  PPDXPopupControl popup("*HueBidi", nullptr, flags, true, false, items, nullptr);
  PointerList next = Items({"A", "B"});
  // With no current choice Rebuild returns false and keeps the old list of X and Y, though the new
  // default keyword is taken. A caller must look at the result to know who has to free the new
  // choices.
  EXPECT_FALSE(popup.Rebuild("Name", next, new CString("B")));
  EXPECT_STREQ(popup.GetDefaultKeyword(), "B");
  EXPECT_EQ(popup.ItemCount(), 2);
  EXPECT_STREQ(popup.FirstItem()->mKeyword->operator const char*(), "X");
  // The choices handed in were not taken: they are still the caller's.
  DeleteItems(next);
}

// ---- range ---------------------------------------------------------------

TEST(RangeControl, ClampsAndSnapsInsideTheRange) {
  // Requests are clamped, then cut to a multiple of the step counted from zero: 9 / 2 gives 4, so
  // 8, and -5 / 2 gives -2, so -4. If the multiple would leave the range, the clamped value stays:
  // 1 in 1..10 does not become 0. Step 0 means no snapping, and -5 works like 5.
  const struct {
    long minimum, maximum, increment, request, expected;
  } cases[] = {
      {0, 100, 5, 37, 35},   {0, 100, 5, -3, 0},     {0, 100, 5, 120, 100}, {0, 100, 5, 40, 40},
      {1, 10, 2, 1, 1},      {1, 10, 2, 9, 8},       {1, 10, 2, 10, 10},    {-10, 10, 2, -5, -4},
      {-9, -5, 4, -5, -5},   {0, 100, 0, 37, 37},    {0, 100, 0, 101, 100}, {0, 100, -5, 37, 35},
      {INT32_MIN, INT32_MAX, 1, 1L << 40, INT32_MAX}, {INT32_MIN, INT32_MAX, -1, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    PointerList flags;
    // The default 0 lies outside some of these ranges, such as 1..10. The constructor accepts it
    // as it is, so nothing is read before SetValue has run.
    PPDXRangeControl range("*R", nullptr, flags, nullptr, 0, c.minimum, c.maximum, c.increment, 0, true);
    // The widest rows test the arithmetic. A request of 2 to the power 40 has to be clamped before
    // it is narrowed to 32 bits, or it would turn into 0, and INT32_MIN divided by -1 does not fit
    // in 32 bits.
    range.SetValue(c.request);
    EXPECT_EQ(range.GetValue(), c.expected)
        << c.minimum << ".." << c.maximum << " step " << c.increment << " asked " << c.request;
    EXPECT_GE(range.GetValue(), range.MinVal());
    EXPECT_LE(range.GetValue(), range.MaxVal());
  }
}

TEST(RangeControl, DefaultIsTakenAsGivenUntilFirstSet) {
  PointerList flags;
  // The default 7 is not a multiple of the step 5, which makes the difference between taking it as
  // given and snapping it visible.
  PPDXRangeControl range("*R", nullptr, flags, nullptr, 0, 0, 100, 5, 7, true);
  EXPECT_EQ(range.GetValue(), 7);
  EXPECT_EQ(range.DefaultValue(), 7);
  // The reset goes through the same snapping as SetValue: 7 / 5 gives 1, so the value becomes 5
  // and not 7.
  range.ResetToDefaultValue();
  EXPECT_EQ(range.GetValue(), 5);
  EXPECT_EQ(Text(range.GetCurrentControlValueString()), "5");
  CFHolder text(CF("250"));
  range.SetCurrentControlWithCFString(text.ref);  // taken unclamped
  EXPECT_EQ(range.GetValue(), 250);
}

TEST(RangeControl, InjectedCodeFollowsTheValue) {
  PointerList flags;
  // The placeholder is in lower case and the keyword is not, so this also needs the search to
  // ignore case. The 15 bytes are 12 of placeholder, then a space, the letter d and the line feed.
  PPDXRangeControl range("*QDDensity", nullptr, flags, Code("<*qddensity> d\n"), 15, 0, 100, 5, 40, true);
  EXPECT_EQ(PS(range), "%%BeginFeature: *QDDensity 40\n40 d\n%%EndFeature\n");
  range.SetValue(45);
  // Each call injects into the raw code again. Had the first call replaced the placeholder for
  // good, the 40 would still be here.
  EXPECT_EQ(PS(range), "%%BeginFeature: *QDDensity 45\n45 d\n%%EndFeature\n");
  CFHolder text(CF("-12"));
  // A value set from text is not clamped, so -12 reaches both the first line and the code although
  // the minimum is 0.
  range.SetCurrentControlWithCFString(text.ref);
  EXPECT_EQ(PS(range), "%%BeginFeature: *QDDensity -12\n-12 d\n%%EndFeature\n");
  EXPECT_EQ(range.CodeLength(), 15);  // the raw code keeps its placeholder
}

TEST(FloatRangeControl, WholeNumbersAndTheTruncatedValueText) {
  PointerList flags;
  PPDXFloatRangeControl range("*F", nullptr, flags, Code("<*F>\n"), 5, 1, 10, 2, 3, true);
  EXPECT_EQ(range.Type(), kRangeType);
  EXPECT_FLOAT_EQ(range.GetValue(), 3.0f);
  range.SetValue(1.0f);  // 1 / 2 has fraction 0.5: left alone
  EXPECT_FLOAT_EQ(range.GetValue(), 1.0f);
  range.SetValue(0.5f);  // clamped to 1 first
  EXPECT_FLOAT_EQ(range.GetValue(), 1.0f);
  range.SetValue(8.01f);  // 4.005: within a hundredth of 4
  EXPECT_FLOAT_EQ(range.GetValue(), 8.0f);
  range.SetValue(20.0f);
  EXPECT_FLOAT_EQ(range.GetValue(), 10.0f);
  // NaN compares false with every number, so a plain pair of limit checks could let it through. It
  // has to end up at the minimum, 1.
  range.SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(range.GetValue(), 1.0f);
  CFHolder text(CF("7.9"));
  range.SetCurrentControlWithCFString(text.ref);
  // The two texts differ on purpose: the job output drops the fraction, so 7.9 is written as 7,
  // while the value text keeps it with six decimals.
  EXPECT_EQ(PS(range), "%%BeginFeature: *F 7\n7\n%%EndFeature\n");
  EXPECT_EQ(Text(range.GetCurrentControlValueString()), "7.900000");
}

// ---- job note ------------------------------------------------------------

TEST(JobNote, NotesDefaultsAndTheirCode) {
  PointerList flags;
  PPDXJobNote note("*Notes1", nullptr, flags, nullptr, 0, new CString("parsed"), nullptr, true, 80,
                   kJobNotePassword | kJobNoteNumeric, 2);
  EXPECT_EQ(note.Type(), kJobNoteType);
  EXPECT_STREQ(note.GetNotes(), "parsed");
  EXPECT_STREQ(note.GetDefaultNotes(), "parsed");
  // Different addresses show that the current and default notes do not share storage. SetNotes may
  // therefore replace one and leave the other for ResetToDefaultValue.
  EXPECT_NE(note.GetNotes(), note.GetDefaultNotes());  // two strings of their own
  EXPECT_EQ(note.MaxLength(), 80);
  EXPECT_EQ(note.MinLength(), 2);
  EXPECT_TRUE(note.IsPassword());
  EXPECT_TRUE(note.IsNumeric());
  EXPECT_FALSE(note.IsAlpha());
  EXPECT_FALSE(note.IsAnyText());
  EXPECT_FALSE(note.GetNotesOnValue());

  EXPECT_EQ(PS(note), "%%BeginFeature: *Notes1 parsed\n%%QDXCustom1: parsed\n%%EndFeature\n");
  note.SetNotes("typed");
  EXPECT_EQ(PS(note), "%%BeginFeature: *Notes1 typed\n%%QDXCustom1: typed\n%%EndFeature\n");
  note.ResetToDefaultValue();
  EXPECT_STREQ(note.GetNotes(), "parsed");
  note.SetNotes(nullptr);
  EXPECT_EQ(note.GetNotes(), nullptr);
  // Null notes turn the output off, yet the value text is an empty string and not null; Text would
  // have given "<null>" for a null one.
  EXPECT_EQ(note.PostScript(nullptr), 0);
  EXPECT_EQ(Text(note.GetCurrentControlValueString()), "");
  CFHolder text(CF("from text"));
  note.SetCurrentControlWithCFString(text.ref);
  EXPECT_EQ(PS(note), "%%BeginFeature: *Notes1 from text\n%%QDXCustom1: from text\n%%EndFeature\n");
  EXPECT_EQ(Text(note.GetCurrentControlValueString()), "from text");
}

TEST(JobNote, OnlyTheFirst511CharactersGoIntoTheCode) {
  // The lengths stand on both sides of the limit: 511 goes in whole, 512 loses one character and
  // 600 loses 89.
  for (size_t length : {600u, 511u, 512u}) {
    PointerList flags;
    std::string text(length, 'n');
    // The maximum length of 10 does not shorten the notes here; the control only reports it, and
    // the full text still reaches the first line of the block.
    PPDXJobNote note("*Notes2", nullptr, flags, nullptr, 0, new CString(text.c_str()), nullptr, true, 10, 0, 0);
    std::string cut = text.substr(0, 511);
    EXPECT_EQ(PS(note), "%%BeginFeature: *Notes2 " + text + "\n%%QDXCustom2: " + cut + "\n%%EndFeature\n")
        << length;

    PointerList none;
    // The same cut applies when the notes are injected into code of the control's own, and again
    // the first line keeps the whole text.
    PPDXJobNote coded("*Name", nullptr, none, Code("(<*Name>)\n"), 10, new CString(text.c_str()), nullptr, true,
                      10, 0, 0);
    EXPECT_EQ(PS(coded), "%%BeginFeature: *Name " + text + "\n(" + cut + ")\n%%EndFeature\n") << length;
  }
}

TEST(JobNote, ShownByVisibilityOnlyInTheFirstTwoModes) {
  PointerList flags;
  PPDXJobNote hidden("*N", nullptr, flags, nullptr, 0, nullptr, nullptr, false, 10, 0, 0);
  PointerList more;
  PPDXJobNote shown("*N", nullptr, more, nullptr, 0, nullptr, nullptr, true, 10, 0, 0);
  const _DISPLAY_OPTIONS_ modes[] = {0, 1, 2, 3, 7};
  // Paired by index with modes: in 0 and 1 the hidden note stays hidden, and in 2, 3 and 7 it
  // shows regardless. The loop bound of 5 has to change with both arrays.
  const bool hiddenShown[] = {false, false, true, true, true};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(hidden.OkayToDisplay(modes[i]), hiddenShown[i]) << modes[i];
    EXPECT_TRUE(shown.OkayToDisplay(modes[i])) << modes[i];  // no parent needed
  }
}

// ---- special option ------------------------------------------------------

TEST(SpecialOption, ValueAndReset) {
  PointerList flags;
  // The constructor takes a plain char pointer, hence the cast. The text is a literal, so it must
  // not be written to.
  PPDXSpecialOption option("*DeviceLink", nullptr, flags, const_cast<char*>("Enabled"), nullptr, 0, false);
  EXPECT_EQ(option.Type(), kSpecialOptionType);
  // GetValue returns a pointer to a CString, which the next line dereferences. ASSERT ends the
  // test on null, where EXPECT would run on into the dereference.
  ASSERT_NE(option.GetValue(), nullptr);
  EXPECT_STREQ(*option.GetValue(), "Enabled");
  EXPECT_EQ(Text(option.GetCurrentControlValueString()), "Enabled");
  CFHolder text(CF("Other"));
  option.SetCurrentControlWithCFString(text.ref);
  // Setting from text has no effect on this kind of control, unlike the others tested here.
  EXPECT_STREQ(*option.GetValue(), "Enabled");
  option.ResetToDefaultValue();
  ASSERT_NE(option.GetValue(), nullptr);
  // A reset does not go back to "Enabled"; it leaves an empty string, which is still an object and
  // not null.
  EXPECT_STREQ(*option.GetValue(), "");

  PointerList none;
  PPDXSpecialOption noValue("*X", nullptr, none, nullptr, nullptr, 0, false);
  ASSERT_NE(noValue.GetValue(), nullptr);
  EXPECT_STREQ(*noValue.GetValue(), "");
}
