// Saving every control kind into a settings record and rebuilding it, field
// by field; value restores; and records that are damaged or hostile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ControlTestUtil.h"
#include "PPDXBooleanControl.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"
#include "PPDXTags.h"
#include "PlatformFaults.h"
#include "Settings.h"

using namespace ctl;
using namespace PPDXTags;

namespace {

// A null pointer becomes the text "<null>", so code that is absent compares unequal to code that
// is present with length zero. The length comes from the caller, so embedded zero bytes are
// compared too.
std::string Bytes(const unsigned char* bytes, long length) {
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : "<null>";
}

// Turning the pointer into a std::string makes EXPECT_EQ compare characters and not addresses, and
// keeps a null apart from an empty text.
std::string Str(const char* text) { return text ? text : "<null>"; }

// The walk uses the control's own flag cursor, which is why the reference is not const and why
// calls for one control must not be nested inside another walk of its flags. The words keep their
// order, so comparing two results compares order as well.
std::vector<std::string> FlagWords(PPDXControl& control) {
  std::vector<std::string> words;
  for (const char* w = control.FirstControlFlag(); w; w = control.NextControlFlag()) words.push_back(w);
  return words;
}

// Takes the fields that the tests for the different control kinds have in common. EXPECT is used
// throughout, so one mismatch does not hide the others.
void ExpectSameBase(PPDXControl& a, PPDXControl& b) {
  EXPECT_EQ(Str(a.Keyword()), Str(b.Keyword()));
  EXPECT_EQ(Str(a.UserName()), Str(b.UserName()));
  EXPECT_EQ(a.IsVisible(), b.IsVisible());
  EXPECT_EQ(a.Type(), b.Type());
  EXPECT_EQ(a.Order(), b.Order());
  EXPECT_EQ(Bytes(a.Code(), a.CodeLength()), Bytes(b.Code(), b.CodeLength()));
  EXPECT_EQ(FlagWords(a), FlagWords(b));
}

// Both popups are walked through their internal item cursors, so this must not be called in the
// middle of another walk over either of them.
void ExpectSamePopup(PPDXPopupControl& a, PPDXPopupControl& b) {
  ExpectSameBase(a, b);
  EXPECT_EQ(a.CanSelectMultipleItems(), b.CanSelectMultipleItems());
  EXPECT_EQ(Str(a.GetDefaultKeyword()), Str(b.GetDefaultKeyword()));
  // ASSERT returns from this helper and not from the calling test. It has to come before the walk,
  // because the loop stops at the shorter list and would pass over surplus items in silence.
  ASSERT_EQ(a.ItemCount(), b.ItemCount());
  _PopupItem* x = a.FirstItem();
  _PopupItem* y = b.FirstItem();
  for (long i = 0; x && y; ++i, x = a.NextItem(), y = b.NextItem()) {
    SCOPED_TRACE(i);
    // The keyword object is tested before it is dereferenced, so a choice without one shows up as
    // "<null>" and does not crash the comparison.
    EXPECT_EQ(Str(x->mKeyword ? static_cast<const char*>(*x->mKeyword) : nullptr),
              Str(y->mKeyword ? static_cast<const char*>(*y->mKeyword) : nullptr));
    EXPECT_EQ(Str(x->displayName()), Str(y->displayName()));
    EXPECT_EQ(Bytes(x->mCode, x->mCodeLength), Bytes(y->mCode, y->mCodeLength));
    // Compared as truth values: two different nonzero flags count as the same selection.
    EXPECT_EQ(x->mSelected != 0, y->mSelected != 0);
  }
  // The item flags can agree while the popups disagree on the current choice, so the current value
  // and the PostScript it produces are compared separately.
  EXPECT_EQ(Text(a.GetCurrentControlValueString()), Text(b.GetCurrentControlValueString()));
  EXPECT_EQ(PS(a), PS(b));
}

// A popup of `n` choices "<prefix>0", "<prefix>1", ... with names and code.
PPDXPopupControl* BigPopup(const char* keyword, const std::string& prefix, long n, long selected) {
  PointerList flags = Flags({"Setup"});
  PointerList items;
  for (long i = 0; i < n; ++i) {
    std::string k = prefix + std::to_string(i);
    // With prefix "g" and i = 99 this makes keyword "g99", code "(g99) code\n" and name "Name
    // g99". The index in every text makes a swapped or shifted choice visible after a rebuild.
    items.PushBack(Item(k.c_str(), "(" + k + ") code\n", ("Name " + k).c_str()));
  }
  // keyword + 1 steps over the leading asterisk, so "*Big" is given the name "Big". The keyword
  // must therefore not be empty.
  CFHolder name(CF(keyword + 1));
  PPDXPopupControl* popup = new PPDXPopupControl(keyword, name.ref, flags, true, false, items,
                                                 new CString((prefix + "0").c_str()));
  // Values count from 1 while the keywords count from 0: SetValue(137) selects "<prefix>136". The
  // default is "<prefix>0", so a value other than 1 keeps the current choice apart from it. The
  // caller deletes the popup.
  popup->SetValue(selected);
  return popup;
}

// Fault point of the record's item adder.
constexpr const char* kAddItemFault = "AddCollectionItem";

// The value is a uint32_t, so the item is four bytes long whatever the width of long.
OSStatus AddNumber(Settings& s, uint32_t tag, long id, uint32_t v) { return s.Add(tag, id, &v, sizeof v); }

}  // namespace

TEST(ControlRecord, BooleanRoundTripAndRestore) {
  PointerList flags = Flags({"Setup", "Command"});
  CFHolder name(CF("Two-sided"));
  // The lengths 2 and 7 are those of "t\n" and "f code\n" without the terminating zero. Each text
  // and code differs from its counterpart, so swapped true and false items cannot pass.
  PPDXBooleanControl saved("*QDDuplex", name.ref, flags, true, new CString("On"), Code("t\n"), 2,
                           new CString("Off"), Code("f code\n"), 7, true);
  // The current state is moved away from the default, true, so that a rebuild which took one for
  // the other would fail below.
  saved.SetValue(false);
  Settings record;
  ASSERT_EQ(saved.Save(record, 5001), 0);

  PPDXBooleanControl rebuilt(record, 5001);
  ExpectSameBase(saved, rebuilt);
  EXPECT_EQ(rebuilt.IsTrue(), false);
  EXPECT_EQ(rebuilt.DefaultState(), true);
  EXPECT_EQ(Str(rebuilt.TrueDisplayText()), "On");
  EXPECT_EQ(Str(rebuilt.FalseDisplayText()), "Off");
  EXPECT_EQ(Bytes(rebuilt.TrueCode(), rebuilt.TrueCodeLength()), "t\n");
  EXPECT_EQ(Bytes(rebuilt.FalseCode(), rebuilt.FalseCodeLength()), "f code\n");
  EXPECT_EQ(PS(rebuilt), PS(saved));
  EXPECT_TRUE(rebuilt.IsSetup());
  EXPECT_TRUE(rebuilt.IsCommand());

  // Restore takes back the current state only.
  rebuilt.SetValue(true);
  EXPECT_EQ(rebuilt.Restore(record, 5001), 0);
  EXPECT_FALSE(rebuilt.IsTrue());
  // Nothing was saved under 5002, and a boolean reports that as an error. Job notes and special
  // options answer a missing value with 0 instead, as a later test shows.
  EXPECT_EQ(rebuilt.Restore(record, 5002), kItemNotFound);
}

TEST(ControlRecord, PopupRoundTripKeepsTheSelectedChoiceOverTheDefault) {
  PointerList flags;
  PointerList items;
  items.PushBack(Item("X", "x\n", "Ex"));
  // The middle choice has empty code and no name, so the round trip also covers items with little
  // to store.
  items.PushBack(Item("Y", "", nullptr));
  items.PushBack(Item("Z", "z\n", "Zed"));
  PPDXPopupControl saved("*Opt", nullptr, flags, false, false, items, new CString("X"));
  // Z is chosen while X is the default; a rebuild that fell back on the default would give value 1
  // and not 3.
  saved.SetKeywordSelect("Z", true);
  Settings record;
  ASSERT_EQ(saved.Save(record, 5001), 0);

  PPDXPopupControl rebuilt(record, 5001);
  EXPECT_EQ(rebuilt.RebuildStatus(), 0);
  ExpectSamePopup(saved, rebuilt);
  // Values count choices from 1, so Z, the third, is 3.
  EXPECT_EQ(rebuilt.GetValue(), 3);
  EXPECT_EQ(Text(rebuilt.GetCurrentControlValueString()), "Z");
  EXPECT_FALSE(rebuilt.IsVisible());

  // Restore reads back each choice's flag and selects the last one set.
  rebuilt.SetKeywordSelect("Y", true);
  EXPECT_EQ(rebuilt.Restore(record, 5001), 0);
  EXPECT_EQ(rebuilt.GetValue(), 3);
  EXPECT_EQ(rebuilt.Restore(record, 5009), kItemNotFound);
}

TEST(ControlRecord, PickManyRoundTripKeepsEverySelection) {
  PointerList flags;
  PointerList items = Items({"A", "B", "C"});
  // The second true makes this a pick-many list, and the null at the end leaves it without a
  // default, so the selections come from the calls below.
  PPDXPopupControl saved("*Many", nullptr, flags, true, true, items, nullptr);
  // The record keeps the flags, not which choice was touched last: the
  // rebuilt list makes the last selected one current, here C.
  saved.SetKeywordSelect("A", true);
  saved.SetKeywordSelect("C", true);
  Settings record;
  ASSERT_EQ(saved.Save(record, 5001), 0);
  PPDXPopupControl rebuilt(record, 5001);
  ExpectSamePopup(saved, rebuilt);
  // The whole list was compared above; these two checks state outright that selecting C did not
  // clear A, as it would in a pick-one popup.
  EXPECT_TRUE(rebuilt.IsKeywordSelected("A"));
  EXPECT_TRUE(rebuilt.IsKeywordSelected("C"));
  EXPECT_EQ(Text(rebuilt.GetCurrentControlValueString()), "C");
}

// The three controls have neighbouring ids, where an overlap would show. If control id x 100 +
// index were used without limit, choice 100 of control 5002 would get 500300, which is the first
// choice of 5003. The sizes 100, 150 and 120 put lists at the limit and beyond it side by side.
TEST(ControlRecord, PopupOf150ChoicesBetweenTwoOthersRoundTripsExactly) {
  PPDXPopupControl* before = BigPopup("*Before", "b", 100, 100);
  PPDXPopupControl* big = BigPopup("*Big", "g", 150, 137);
  PPDXPopupControl* after = BigPopup("*After", "a", 120, 2);
  Settings record;
  ASSERT_EQ(before->Save(record, 5001), 0);
  ASSERT_EQ(big->Save(record, 5002), 0);
  ASSERT_EQ(after->Save(record, 5003), 0);

  // Choices of the first hundred keep their ids: control id x 100 + index.
  CString* first = GetSettingsString(record, kPopupItemKeywordTag, 500299);
  // 5002 x 100 + 99 = 500299, the last id in the hundred of this control, so the keyword found
  // there has to be "g99".
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(*first, "g99");
  // GetSettingsString returns a string that the caller owns.
  delete first;

  // Rebuilding starts after all three saves, so an item overwritten by a later control shows up as
  // a difference.
  PPDXPopupControl rebuiltBefore(record, 5001);
  PPDXPopupControl rebuiltBig(record, 5002);
  PPDXPopupControl rebuiltAfter(record, 5003);
  ExpectSamePopup(*before, rebuiltBefore);
  ExpectSamePopup(*big, rebuiltBig);
  ExpectSamePopup(*after, rebuiltAfter);
  EXPECT_EQ(rebuiltBig.GetValue(), 137);
  EXPECT_EQ(rebuiltAfter.GetValue(), 2);

  // Value 137 is index 136, past the first hundred, so this restore has to find its flag in the
  // second id range. Moving to choice 1 first makes sure that the 137 comes from the record.
  rebuiltBig.SetValue(1);
  EXPECT_EQ(rebuiltBig.Restore(record, 5002), 0);
  EXPECT_EQ(rebuiltBig.GetValue(), 137);
  delete before;
  delete big;
  delete after;
}

// Indices 0 to 99 map to control id x 100 + index. Indices from 100 on map to negative ids, which
// cannot meet the positive ids of the first range.
TEST(ControlRecord, ItemIDsStayInTheirOwnRanges) {
  int32_t id = 0;
  ASSERT_TRUE(PPDXPopupControl::ItemID(5001, 0, id));
  EXPECT_EQ(id, 500100);
  ASSERT_TRUE(PPDXPopupControl::ItemID(5001, 99, id));
  EXPECT_EQ(id, 500199);
  // Index 100 is the first of the second range, asked for two neighbouring controls to show that
  // they do not share an id.
  int32_t a = 0, b = 0;
  ASSERT_TRUE(PPDXPopupControl::ItemID(5001, 100, a));
  ASSERT_TRUE(PPDXPopupControl::ItemID(5002, 100, b));
  EXPECT_NE(a, b);
  EXPECT_LT(a, 0);
  ASSERT_TRUE(PPDXPopupControl::ItemID(5001, 100 + 65535, id));
  EXPECT_NE(id, b);
  // The index 100 + 65535 of control 5001 still lies above the first negative id of 5002, so the
  // two ranges do not touch even with 65536 choices in the second one.
  EXPECT_GT(id, b);
  // Nothing that does not fit in 32 bits.
  EXPECT_FALSE(PPDXPopupControl::ItemID(INT32_MAX, 0, id));
  // 40000 x 100 would fit in 32 bits; it is the second range, used from index 100 on, that has no
  // room for this control id.
  EXPECT_FALSE(PPDXPopupControl::ItemID(40000, 100, id));
  EXPECT_FALSE(PPDXPopupControl::ItemID(5001, -1, id));
  // A negative control id is refused for the second range, whose ids are negative themselves.
  EXPECT_FALSE(PPDXPopupControl::ItemID(-5, 100, id));
}

TEST(ControlRecord, RangesJobNotesAndSpecialOptionsRoundTrip) {
  PointerList flags = Flags({"Spooler"});
  PPDXRangeControl range("*QDDensity", nullptr, flags, Code("<*QDDensity> d\n"), 15, -20, 80, 4, 12, true);
  // The range runs from -20 in steps of 4. 33 lies between -20 + 13 x 4 = 32 and the next step,
  // 36, so 32 is what the record has to hold.
  range.SetValue(33);
  PointerList noteFlags;
  PPDXJobNote note("*Notes1", nullptr, noteFlags, nullptr, 0, new CString("parsed"), nullptr, false, 64,
                   kJobNoteResume | kJobNoteMinLength, 3);
  // The typed text differs from the parsed default, and both are checked after the rebuild, so
  // neither can stand in for the other.
  note.SetNotes("typed");
  note.SetNotesOnValue(true);
  PointerList optionFlags;
  // The constructor takes a char*, hence the cast of the literal.
  PPDXSpecialOption option("*DeviceLink", nullptr, optionFlags, const_cast<char*>("Yes"), nullptr, 0, false);

  Settings record;
  ASSERT_EQ(range.Save(record, 5001), 0);
  ASSERT_EQ(note.Save(record, 5002), 0);
  ASSERT_EQ(option.Save(record, 5003), 0);

  PPDXRangeControl r(record, 5001);
  ExpectSameBase(range, r);
  EXPECT_EQ(r.GetValue(), 32);
  EXPECT_EQ(r.MinVal(), -20);
  EXPECT_EQ(r.MaxVal(), 80);
  EXPECT_EQ(r.Increment(), 4);
  EXPECT_EQ(r.DefaultValue(), 12);
  EXPECT_EQ(PS(r), PS(range));
  r.SetValue(0);
  EXPECT_EQ(r.Restore(record, 5001), 0);
  // The placeholder <*QDDensity> in the code is replaced by the value: "<*QDDensity> d" becomes
  // "32 d". The 0 set just before would show here if the restore had done nothing.
  EXPECT_EQ(PS(r), "%%BeginFeature: *QDDensity 32\n32 d\n%%EndFeature\n");

  CString encoding("ISOLatin1");
  PPDXJobNote n(record, 5002, &encoding);
  ExpectSameBase(note, n);
  EXPECT_EQ(Str(n.GetNotes()), "typed");
  EXPECT_EQ(Str(n.GetDefaultNotes()), "parsed");
  EXPECT_EQ(n.MaxLength(), 64);
  EXPECT_EQ(n.MinLength(), 3);
  EXPECT_EQ(n.Flags(), kJobNoteResume | kJobNoteMinLength);
  EXPECT_TRUE(n.GetNotesOnValue());
  EXPECT_EQ(PS(n), PS(note));
  n.SetNotes("changed");
  EXPECT_EQ(n.Restore(record, 5002), 0);
  EXPECT_EQ(Str(n.GetNotes()), "typed");
  // 5003 holds the special option. Restoring a note from it succeeds and clears the text, so a
  // result of 0 does not mean that a note was found.
  EXPECT_EQ(n.Restore(record, 5003), 0);  // no notes there: none
  EXPECT_EQ(n.GetNotes(), nullptr);

  PPDXSpecialOption o(record, 5003);
  ExpectSameBase(option, o);
  ASSERT_NE(o.GetValue(), nullptr);
  EXPECT_STREQ(*o.GetValue(), "Yes");
  EXPECT_FALSE(o.IsVisible());
  EXPECT_EQ(o.PostScript(nullptr), 0);
  // The same rule for special options: 5001 is the range, which has no option value, so the value
  // is cleared and the status is still 0.
  EXPECT_EQ(o.Restore(record, 5001), 0);
  EXPECT_EQ(o.GetValue(), nullptr);
}

TEST(ControlRecord, FloatRangeFromARecordSnapsToHalves) {
  Settings record;
  // numbers and tags are paired by index: value 2, minimum 0, maximum 10, increment 0.5, default
  // 1. The two arrays must be kept in the same order.
  const float numbers[] = {2.0f, 0.0f, 10.0f, 0.5f, 1.0f};
  const uint32_t tags[] = {kRangeValueTag, kRangeMinimumTag, kRangeMaximumTag, kRangeIncrementTag,
                           kRangeDefaultTag};
  for (int i = 0; i < 5; ++i) {
    uint32_t bits;
    // The bits of the float are copied, not its value. A conversion to uint32_t would turn the
    // increment 0.5 into 0.
    memcpy(&bits, &numbers[i], sizeof bits);
    ASSERT_EQ(AddNumber(record, tags[i], 5001, bits), 0);
  }
  PPDXFloatRangeControl range(record, 5001);
  EXPECT_FLOAT_EQ(range.GetValue(), 2.0f);
  EXPECT_FLOAT_EQ(range.Increment(), 0.5f);
  // 1.004 comes back as 1.0, but 1.3 below is kept although it is no multiple of 0.5, so the
  // increment is not a grid onto which every value is forced.
  range.SetValue(1.004f);
  EXPECT_FLOAT_EQ(range.GetValue(), 1.0f);
  range.SetValue(1.3f);
  EXPECT_FLOAT_EQ(range.GetValue(), 1.3f);
  // -3 is below the minimum of the record and is held at 0.
  range.SetValue(-3.0f);
  EXPECT_FLOAT_EQ(range.GetValue(), 0.0f);

  // The current value is now 0 and no longer the 2 that was loaded, so the second record shows
  // that the present value is what gets saved.
  Settings again;
  ASSERT_EQ(range.Save(again, 5001), 0);
  PPDXFloatRangeControl rebuilt(again, 5001);
  EXPECT_FLOAT_EQ(rebuilt.GetValue(), 0.0f);
  EXPECT_FLOAT_EQ(rebuilt.Increment(), 0.5f);
  EXPECT_FLOAT_EQ(rebuilt.MaxVal(), 10.0f);
}

TEST(ControlRecord, FlagTextIsSplitAtBarsSkippingEmptyPieces) {
  Settings record;
  const char text[] = "Setup||Command|";
  // strlen leaves out the terminating zero; the item's own size marks the end of the text.
  ASSERT_EQ(record.Add(kControlFlagsTag, 5001, const_cast<char*>(text), static_cast<long>(strlen(text))), 0);
  int16_t wrongSize[2] = {5, 5};  // an order item of the wrong size is not read
  ASSERT_EQ(record.Add(kOrderTag, 5001, wrongSize, sizeof wrongSize), 0);
  PPDXRangeControl control(record, 5001);
  EXPECT_EQ(control.ControlFlagCount(), 2);
  EXPECT_TRUE(control.IsSetup());
  EXPECT_TRUE(control.IsCommand());
  EXPECT_FALSE(control.IsSpooler());
  // An order is stored in two bytes and this item has four, so the order stays 0 and does not
  // become 5.
  EXPECT_EQ(control.Order(), 0);

  Settings out;
  ASSERT_EQ(control.Save(out, 7), 0);
  CString* saved = GetSettingsString(out, kControlFlagsTag, 7);
  ASSERT_NE(saved, nullptr);
  // On saving, a bar follows each word, the last one included. The empty piece of the input is
  // gone, so the text is not a byte-for-byte copy of what was read.
  EXPECT_STREQ(*saved, "Setup|Command|");
  delete saved;
}

TEST(ControlRecord, DamagedPopupCountsReadNothingOutOfProportion) {
  // The first count is the largest signed 32-bit number, the next two are negative when read as
  // signed, and 50 is believable by itself but far more than the record holds.
  const uint32_t counts[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 50u};
  for (uint32_t count : counts) {
    SCOPED_TRACE(count);
    Settings record;
    ASSERT_EQ(AddNumber(record, kPopupItemCountTag, 5001, count), 0);
    // This is the flag of the first choice, 5001 x 100 + 0. One item that really exists does not
    // save a record whose count is wrong: the popup stays empty and reports 1000.
    ASSERT_EQ(AddNumber(record, kPopupItemSelectedTag, 500100, 1), 0);
    PPDXPopupControl popup(record, 5001);
    EXPECT_EQ(popup.ItemCount(), 0);
    EXPECT_EQ(popup.RebuildStatus(), 1000);
  }
}

TEST(ControlRecord, PopupIdsThatWouldOverflowAreRefused) {
  PointerList flags;
  PointerList items = Items({"X"});
  PPDXPopupControl popup("*Opt", nullptr, flags, true, false, items, new CString("X"));
  Settings record;
  // INT32_MAX x 100 does not fit in 32 bits, so no choice can be given an id. Save and Restore
  // both refuse with paramErr.
  EXPECT_EQ(popup.Save(record, INT32_MAX), paramErr);
  EXPECT_EQ(popup.Restore(record, INT32_MAX), paramErr);

  // A record whose count names a choice at an id out of 32 bits.
  Settings hostile;
  ASSERT_EQ(AddNumber(hostile, kPopupItemCountTag, INT32_MAX, 1), 0);
  // The flag is put at id 0, where a rebuild would find it if it carried on with a zero id after
  // the refusal.
  ASSERT_EQ(AddNumber(hostile, kPopupItemSelectedTag, 0, 1), 0);
  PPDXPopupControl rebuilt(hostile, INT32_MAX);
  EXPECT_EQ(rebuilt.ItemCount(), 0);
  EXPECT_EQ(rebuilt.RebuildStatus(), 1000);
}

TEST(ControlRecord, MissingItemsLeaveFieldsEmpty) {
  Settings record;
  PPDXBooleanControl b(record, 5001);
  EXPECT_EQ(b.Keyword(), nullptr);
  EXPECT_FALSE(b.IsTrue());
  EXPECT_EQ(b.TrueCode(), nullptr);
  // With a null buffer PostScript returns the length alone. 16 is "%%BeginFeature: ", 0 the absent
  // keyword, 5 "False" and 13 "%%EndFeature\n"; the three ones are single bytes between them, 37
  // in all.
  EXPECT_EQ(b.PostScript(nullptr), 16 + 0 + 1 + 5 + 1 + 1 + 13);
  PPDXPopupControl p(record, 5001);
  EXPECT_EQ(p.ItemCount(), 0);
  // Without a count item the popup is simply empty, which is no failure. A count that the items do
  // not bear out gives 1000.
  EXPECT_EQ(p.RebuildStatus(), 0);
  PPDXRangeControl r(record, 5001);
  EXPECT_EQ(r.GetValue(), 0);
  EXPECT_EQ(r.Restore(record, 5001), kItemNotFound);
  PPDXJobNote n(record, 5001, nullptr);
  EXPECT_EQ(n.GetNotes(), nullptr);
  EXPECT_EQ(n.PostScript(nullptr), 0);
  PPDXSpecialOption o(record, 5001);
  EXPECT_EQ(o.GetValue(), nullptr);
  EXPECT_EQ(Text(o.GetCurrentControlValueString()), "");
  // Resetting gives the option a value even though the record had none.
  o.ResetToDefaultValue();
  ASSERT_NE(o.GetValue(), nullptr);

  // A popup choice whose selected flag is missing fails the value restore.
  PointerList flags;
  PointerList items = Items({"X", "Y"});
  PPDXPopupControl popup("*Opt", nullptr, flags, true, false, items, new CString("X"));
  Settings partial;
  // 500100 is the flag of X. The flag of Y would be at 500101 and is left out, so the restore
  // fails on the second choice.
  ASSERT_EQ(AddNumber(partial, kPopupItemSelectedTag, 500100, 0), 0);
  EXPECT_EQ(popup.Restore(partial, 5001), kItemNotFound);
}

namespace {

// Number of items a control adds when saved into an empty record.
template <typename C>
long ItemsSaved(C& control) {
  // A fresh record makes Count equal to the number of items this one save added. The tests below
  // use that number to place their faults, so it stays right when a control gains an item.
  Settings record;
  EXPECT_EQ(control.Save(record, 5001), 0);
  return static_cast<long>(record.Count());
}

}  // namespace

TEST(ControlRecord, AFailedItemFailsTheSave) {
  PointerList flags;
  PPDXSpecialOption option("*DeviceLink", nullptr, flags, const_cast<char*>("Yes"), nullptr, 0, false);
  const long items = ItemsSaved(option);  // the base's, the marker, the value
  ASSERT_GE(items, 3);
  {
    // The marker is the next to last item: without it the option cannot be
    // told from other controls on rebuild.
    PlatformFaults::Scoped fault(kAddItemFault, static_cast<int>(items - 2));
    Settings record;
    EXPECT_NE(option.Save(record, 5001), 0);
  }
  {
    // The number tells how many calls succeed before the fault. With 5 items, items - 1 lets four
    // through and fails the fifth, the value.
    PlatformFaults::Scoped fault(kAddItemFault, static_cast<int>(items - 1));
    Settings record;
    EXPECT_NE(option.Save(record, 5001), 0);
  }

  // A popup reports whichever of its items fails (the first, the keyword,
  // is one the element save does not test).
  PointerList popupFlags;
  PointerList choices = Items({"X", "Y", "Z"});
  PPDXPopupControl popup("*Opt", nullptr, popupFlags, true, false, choices, new CString("X"));
  const long popupItems = ItemsSaved(popup);
  // Starting at 1 leaves out the keyword. The loop ends before popupItems because with that many
  // calls let through no item would fail.
  for (long skip = 1; skip < popupItems; ++skip) {
    PlatformFaults::Scoped fault(kAddItemFault, static_cast<int>(skip));
    Settings record;
    EXPECT_NE(popup.Save(record, 5001), 0) << skip;
  }
}

// The record as another build reads it: tags are the four characters with
// the first in the most significant byte, numbers have fixed sizes whatever
// the width of long.
TEST(ControlRecord, ItemsCarryFourCharacterTagsAndFixedSizes) {
  PointerList rangeFlags = Flags({"Setup"});
  PPDXRangeControl range("*QDDensity", nullptr, rangeFlags, Code("<*QDDensity>\n"), 13, 0, 100, 5, 40, true);
  PointerList popupFlags;
  PointerList choices = Items({"X", "Y"});
  PPDXPopupControl popup("*Opt", nullptr, popupFlags, true, false, choices, new CString("Y"));
  PointerList noteFlags;
  PPDXJobNote note("*Notes1", nullptr, noteFlags, nullptr, 0, new CString("n"), nullptr, true, 64, 0, 0);
  PointerList booleanFlags;
  PPDXBooleanControl boolean("*Collate", nullptr, booleanFlags, true, nullptr, nullptr, 0, nullptr, nullptr, 0,
                             true);
  PointerList optionFlags;
  PPDXSpecialOption option("*DeviceLink", nullptr, optionFlags, const_cast<char*>("Yes"), nullptr, 0, false);

  Settings record;
  ASSERT_EQ(range.Save(record, 5001), 0);
  ASSERT_EQ(popup.Save(record, 5002), 0);
  ASSERT_EQ(note.Save(record, 5003), 0);
  ASSERT_EQ(boolean.Save(record, 5004), 0);
  ASSERT_EQ(option.Save(record, 5005), 0);

  // The tags and sizes are written as plain numbers and not taken from PPDXTags, so a changed
  // constant fails here. The text sizes leave out the terminating zero: "*QDDensity" is 10.
  const struct {
    uint32_t tag;
    long id;
    long size;
  } items[] = {
      {0x4B795764, 5001, 10},       // 'KyWd' "*QDDensity"
      {0x69735673, 5001, 4},        // 'isVs'
      {0x4F726472, 5001, 2},        // 'Ordr'
      {0x50534474, 5001, 13},       // 'PSDt'
      {0x43466C67, 5001, 6},        // 'CFlg' "Setup|"
      {0x526E6743, 5001, 1},        // 'RngC'
      {0x5243566C, 5001, 4},        // 'RCVl'
      {0x52434466, 5001, 4},        // 'RCDf'
      {0x506F7043, 5002, 1},        // 'PopC'
      {0x50434D53, 5002, 4},        // 'PCMS'
      {0x50434943, 5002, 4},        // 'PCIC'
      {0x5043494B, 500200, 1},      // 'PCIK' of the first choice
      {0x50434953, 500201, 4},      // 'PCIS' of the second
      {0x4A624E74, 5003, 1},        // 'JbNt'
      {0x6A4D784C, 5003, 4},        // 'jMxL'
      {0x6A4E7446, 5003, 4},        // 'jNtF'
      {0x6A4E4F6E, 5003, 4},        // 'jNOn'
      {0x426C6E43, 5004, 1},        // 'BlnC'
      {0x42436356, 5004, 4},        // 'BCcV'
      {0x736F434E, 5005, 1},        // 'soCN'
      {0x736F566C, 5005, 3},        // 'soVl' "Yes"
  };
  for (const auto& item : items) {
    long size = -1;
    // A null buffer asks for the size alone. size starts at -1, which no entry expects, so a call
    // that left it untouched would be noticed.
    EXPECT_EQ(record.Get(item.tag, item.id, nullptr, size, false), 0) << std::hex << item.tag << " " << item.id;
    EXPECT_EQ(size, item.size) << std::hex << item.tag << " " << item.id;
  }

  // Numbers are read back as the 32 bits they were written with.
  uint32_t value = 0;
  // size is passed in as the room in the buffer, so it has to be set before the value is read.
  long size = sizeof value;
  ASSERT_EQ(record.Get(0x5243566C, 5001, &value, size, true), 0);
  // No value was set on this range, so its current value is the default, 40.
  EXPECT_EQ(value, 40u);
  ASSERT_EQ(record.Get(0x6A4D784C, 5003, &value, size, true), 0);
  EXPECT_EQ(value, 64u);
}
