// Colour items over the sample printer's PPD options: values, defaults,
// choice names and keywords, summary lines, PostScript in two passes, the
// expert list built from the colour group, and the snapshot for Cancel.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HuemasterBooleanItem.h"
#include "HuemasterErrors.h"
#include "HuemasterItemsFixture.h"
#include "HuemasterPPDItem.h"
#include "HuemasterPPDItemList.h"
#include "HuemasterSettings.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"

using namespace hmtest;

namespace {

class ItemModelTest : public ::testing::Test {
 protected:
  // Each test starts with its own document and list, so no selection carries over.
  void SetUp() override {
    doc = SamplePrinter();
    list = std::make_unique<HuemasterPPDItemList>(doc.get(), true, nullptr);
  }

  // A missing item is recorded but null is still returned, so tests that go on to use the item
  // assert it first.
  HuemasterItem* Item(const char* keyword) {
    HuemasterItem* item = list->findByKeyword(keyword);
    EXPECT_NE(nullptr, item) << keyword;
    return item;
  }
  PPDXPopupControl* Popup(const char* keyword) { return doc->GetControls()->FindPopup(keyword, true); }
  PPDXBooleanControl* Boolean(const char* keyword) { return doc->GetControls()->FindBoolean(keyword, true); }

  // The control's own feature block, for comparison.
  static std::string CodeOf(PPDXControl* control) {
    // The first call, without a buffer, gives the length, the second writes that many bytes. The
    // control's length is positive, whereas an item's getFeaturePostScript negates it when there
    // is no buffer.
    std::string code(static_cast<size_t>(control->PostScript(nullptr)), '\0');
    control->PostScript(reinterpret_cast<unsigned char*>(code.data()));
    return code;
  }

  // Declared before the list so that it is destroyed after it: members go in reverse order, and
  // the list's items work on this document's controls.
  std::unique_ptr<QDXPPD> doc;
  std::unique_ptr<HuemasterPPDItemList> list;
};

// Follows the items' own links, so the result also shows the order of the list.
std::vector<std::string> Keywords(HuemasterItemList& list) {
  std::vector<std::string> out;
  for (HuemasterItem* i = list.firstItem(); i; i = i->nextItem()) out.push_back(Str(i->getFeatureKeyword()));
  return out;
}

}  // namespace

TEST_F(ItemModelTest, TheExpertListHoldsEveryExpertPopupOfTheColourGroupWithItsRow) {
  ASSERT_TRUE(list->isValid());
  EXPECT_EQ(kHuemasterNoErr, list->getHuemasterErr());
  std::vector<std::string> expected;
  // The expected keywords are collected by row, so the comparison fails on a wrong order as well
  // as on a missing, extra or doubled item.
  for (int row = 1; row <= kLastExpertRow; ++row) expected.push_back(gHuemasterKeywords[row]);
  EXPECT_EQ(expected, Keywords(*list));
  for (HuemasterItem* i = list->firstItem(); i; i = i->nextItem()) {
    // An item's index is the table row of its keyword, not its place in the list.
    EXPECT_EQ(ExpertColorKeywords::findHuemasterKeywordIdx(i->getFeatureKeyword()), i->getIndex());
    EXPECT_NE(nullptr, dynamic_cast<HuemasterPPDItem*>(i));
  }
  // The colour mode, on/off options and pane popups of the group are left out.
  for (const char* k : {"*QDColorMode", "*QDSeparations", "*QDTrapping", "*QDBrightness", "*QDHPBlack"})
    EXPECT_FALSE(list->featureIsAvailable(k)) << k;
  // The display name leads to the very same item object as the keyword, not to a copy.
  EXPECT_EQ(Item("*QDOutProfile"), list->findByItemName("Output Profile"));
  EXPECT_EQ(nullptr, list->findByItemName(nullptr));
}

TEST_F(ItemModelTest, APopupItemAnswersPositionsNamesAndKeywords) {
  HuemasterItem* rgb = Item("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  EXPECT_EQ(7, rgb->itemCount());
  EXPECT_EQ(1u, rgb->getDefaultValue());
  EXPECT_STREQ("RGB Source", rgb->getFeatureDisplayName());

  rgb->setValue(2);
  EXPECT_EQ(2u, rgb->getValue());
  // The item keeps no selection apart from the popup: what is set through it can be read from the
  // PPD control.
  EXPECT_EQ(2, Popup("*QDRGBOverride")->GetValue());
  EXPECT_STREQ("NONE", rgb->getValueKeyword());
  EXPECT_STREQ("None", rgb->getValueItemName(nullptr));
  char name[256] = "untouched";
  // The name is returned and, when a buffer is given, copied into it as well; the call above shows
  // that null is accepted.
  EXPECT_STREQ("None", rgb->getValueItemName(name));
  EXPECT_STREQ("None", name);

  struct NameCase {
    int n;
    const char* name;
    const char* keyword;
  };
  // Positions run from 1 to the item count of 7. The cases 8, 0 and -1 lie just outside and answer
  // null.
  for (const NameCase& c : {NameCase{1, "Printer's Default", "QDRGBOverrideDEF"}, NameCase{3, "sRGB (PC)", "SRGB"},
                            NameCase{7, "Custom", "OTHER"}, NameCase{8, nullptr, nullptr},
                            NameCase{0, nullptr, nullptr}, NameCase{-1, nullptr, nullptr}}) {
    EXPECT_EQ(Str(c.name), Str(rgb->getNthItemName(c.n))) << c.n;
    EXPECT_EQ(Str(c.keyword), Str(rgb->getNthKeyword(c.n))) << c.n;
  }
  struct KeywordCase {
    const char* keyword;
    uint32_t position;
  };
  // 0 is the answer for a keyword that is not found: one in the wrong case, one this popup does
  // not offer, or null.
  for (const KeywordCase& c : {KeywordCase{"SRGB", 3}, KeywordCase{"OTHER", 7}, KeywordCase{"srgb", 0},
                               KeywordCase{"SWOP", 0}, KeywordCase{nullptr, 0}})
    EXPECT_EQ(c.position, rgb->getValueByKeyword(c.keyword)) << Str(c.keyword);

  char keyword[256] = {}, choice[256] = {};
  // The first buffer takes the keyword and the second the choice's name. getNextKeyword goes on
  // from where this call stopped, so the order of the two matters.
  EXPECT_STREQ("QDRGBOverrideDEF", rgb->getFirstKeyword(keyword, choice));
  EXPECT_STREQ("QDRGBOverrideDEF", keyword);
  EXPECT_STREQ("Printer's Default", choice);
  EXPECT_STREQ("NONE", rgb->getNextKeyword(keyword, choice));
  EXPECT_STREQ("None", choice);

  // Still "NONE" from setValue(2) above: walking the keywords did not move the selection. The
  // string is the caller's to release.
  CFStringRef valueKeyword = rgb->getValueKeywordCFString();
  EXPECT_EQ("NONE", Text(valueKeyword));
  CFRelease(valueKeyword);

  // An out-of-range position leaves nothing selected.
  rgb->setValue(9);
  EXPECT_EQ(0u, rgb->getValue());
  EXPECT_EQ(nullptr, rgb->getValueKeyword());
  EXPECT_EQ(nullptr, rgb->getValueKeywordCFString());
  // Returns the position it selected, which also brings the item back from having no selection.
  EXPECT_EQ(1u, rgb->setDefaultValue());
  EXPECT_EQ(1u, rgb->getValue());
}

TEST_F(ItemModelTest, SummaryInformationNamesTheOptionAndItsChoice) {
  HuemasterItem* out = Item("*QDOutProfile");
  ASSERT_NE(nullptr, out);
  out->setValue(5);
  CFStringRef name = nullptr, value = nullptr;
  bool enabled = false;
  // Both strings are handed over on success, so they are released below.
  ASSERT_TRUE(out->getFeatureSummaryInfo(name, value, enabled));
  EXPECT_EQ("Output Profile", Text(name));
  EXPECT_EQ("Glossy Paper", Text(value));
  EXPECT_TRUE(enabled);
  CFRelease(name);
  CFRelease(value);

  out->setFeatureDisabled();
  char n[256], v[256];
  // This form fills plain buffers, so there is nothing to release. A disabled option still gives
  // its line, with the flag telling the difference.
  ASSERT_TRUE(out->getFeatureSummaryInfo(n, v, enabled));
  EXPECT_STREQ("Output Profile", n);
  EXPECT_STREQ("Glossy Paper", v);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(out->featureIsEnabled());

  // Bounded by the buffer given, always terminated.
  char small[8];
  // Eight bytes hold seven characters and the terminator, so "Output Profile" is cut after the
  // space.
  ASSERT_TRUE(out->getFeatureSummaryInfo(small, v, enabled, sizeof small));
  EXPECT_STREQ("Output ", small);

  // Without a current choice there is no line, and nothing is handed out.
  out->setValue(0);
  // The pointers were released above, so they are cleared first; otherwise the null checks below
  // would look at the old strings.
  name = value = nullptr;
  EXPECT_FALSE(out->getFeatureSummaryInfo(name, value, enabled));
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(nullptr, value);
}

TEST_F(ItemModelTest, PostScriptComesInTwoPassesAndATooSmallBufferStaysUnfilled) {
  HuemasterItem* rgb = Item("*QDRGBOverride");
  // This item is built straight over the control and is not part of the list.
  HuemasterBooleanItem separations(Boolean("*QDSeparations"));
  ASSERT_NE(nullptr, rgb);
  rgb->setValue(3);
  separations.setValue(1);
  const std::string rgbCode = "%%BeginFeature: *QDRGBOverride SRGB\nuserdict /VyrelRGBSource (SRGB) put\n%%EndFeature\n";
  EXPECT_EQ(rgbCode, CodeOf(Popup("*QDRGBOverride")));

  // The cast gives both elements the same pointer type, which the braced list needs.
  for (HuemasterItem* item : {rgb, static_cast<HuemasterItem*>(&separations)}) {
    std::string code = CodeOf(item->getPPDXControl());
    const int n = static_cast<int>(code.size());
    ASSERT_GT(n, 0);
    EXPECT_EQ(-n, item->getFeaturePostScript(nullptr, 0));
    // A size of 1000 makes no difference without a buffer: the answer is still the negated length.
    EXPECT_EQ(-n, item->getFeaturePostScript(nullptr, 1000));

    // The fill byte 0xAA shows which bytes were written, and four spare bytes lie behind the code.
    std::vector<unsigned char> buffer(static_cast<size_t>(n) + 4, 0xAA);
    // One byte too few gives the same positive n as a successful fill. The result alone therefore
    // does not tell whether the buffer was filled; a caller has to compare it with the size
    // passed.
    EXPECT_EQ(n, item->getFeaturePostScript(buffer.data(), n - 1));
    for (unsigned char b : buffer) ASSERT_EQ(0xAA, b);

    EXPECT_EQ(n, item->getFeaturePostScript(buffer.data(), n));
    EXPECT_EQ(code, std::string(buffer.begin(), buffer.begin() + n));
    EXPECT_EQ(0xAA, buffer[static_cast<size_t>(n)]);  // no terminating zero
  }
}

TEST_F(ItemModelTest, AnOnOffItemNamesItsStateAndHasOneKeyword) {
  HuemasterBooleanItem item(Boolean("*QDSeparations"));
  ASSERT_NE(nullptr, item.getPPDXControl());
  EXPECT_STREQ("*QDSeparations", item.getFeatureKeyword());
  EXPECT_STREQ("Combine Separations", item.getFeatureDisplayName());
  EXPECT_EQ(0u, item.getDefaultValue());
  // The count is 0 although the states at positions 0 and 1 have names, so loops from 1 to
  // itemCount() find nothing in an on/off item.
  EXPECT_EQ(0, item.itemCount());

  struct State {
    uint32_t set;
    uint32_t value;
    const char* keyword;
    const char* name;
  };
  // A value of 7 is stored as 1, and being off is expressed by having no value keyword at all.
  for (const State& s : {State{7, 1, "*QDSeparations", "On"}, State{0, 0, nullptr, "Off"},
                         State{1, 1, "*QDSeparations", "On"}}) {
    item.setValue(s.set);
    EXPECT_EQ(s.value, item.getValue()) << s.set;
    EXPECT_EQ(s.value != 0, Boolean("*QDSeparations")->IsTrue());
    EXPECT_EQ(Str(s.keyword), Str(item.getValueKeyword())) << s.set;
    EXPECT_EQ(Str(s.name), Str(item.getValueItemName(nullptr))) << s.set;
  }
  // The positions of an on/off item start at 0, unlike those of a popup, which start at 1.
  EXPECT_STREQ("Off", item.getNthItemName(0));
  EXPECT_STREQ("On", item.getNthItemName(1));
  EXPECT_EQ(nullptr, item.getNthItemName(2));
  EXPECT_STREQ("Off", item.getFirstItem());
  EXPECT_STREQ("On", item.getNextItem());
  EXPECT_EQ(1u, item.getValueByKeyword("*QDSeparations"));
  // The keyword for on is the option's own keyword; "True" is not found and gives 0.
  EXPECT_EQ(0u, item.getValueByKeyword("True"));
  // The loop above left the option on, so both the result and the control show the change back to
  // off.
  EXPECT_EQ(0u, item.setDefaultValue());
  EXPECT_FALSE(Boolean("*QDSeparations")->IsTrue());
}

TEST_F(ItemModelTest, AnItemOverAControlOfTheWrongKindHasNoControl) {
  HuemasterPPDItem popupItem(Boolean("*QDSeparations"));
  HuemasterBooleanItem booleanItem(Popup("*QDRGBOverride"));
  // Each item is given the other kind of control. It then acts as if it had none, reads as 0 and
  // ignores being set.
  for (HuemasterItem* item : {static_cast<HuemasterItem*>(&popupItem), static_cast<HuemasterItem*>(&booleanItem)}) {
    EXPECT_EQ(nullptr, item->getPPDXControl());
    EXPECT_EQ(0u, item->getValue());
    item->setValue(1);
    EXPECT_EQ(0u, item->getValue());
    // 0 means there is no code, as opposed to a negated length, which asks for a buffer.
    EXPECT_EQ(0, item->getFeaturePostScript(nullptr, 0));
    EXPECT_EQ(nullptr, item->getValueKeyword());
  }
  // The setValue(1) in the loop must not have reached the control underneath.
  EXPECT_FALSE(Boolean("*QDSeparations")->IsTrue());
}

TEST_F(ItemModelTest, ReferenceSlotsAndTheRow) {
  HuemasterBooleanItem item(Boolean("*QDSeparations"));
  // -1 marks an item that has not been given a row.
  EXPECT_EQ(-1, item.getIndex());
  // The loop takes in one slot before the first and one after the last; both read as 0.
  for (int slot = -1; slot <= kHuemasterRefConSlots; ++slot) EXPECT_EQ(0u, item.GetRefCon(slot)) << slot;
  int anchor = 0;
  const auto pointer = reinterpret_cast<uintptr_t>(&anchor);  // slots hold a whole pointer
  item.SetRefCon(0, pointer);
  item.SetRefCon(11, 11);
  // Slot 11 is the last that holds a value. Writes to 12 and -1 are dropped, and the loop below
  // shows that they did not land in a neighbouring slot.
  item.SetRefCon(12, 12);
  item.SetRefCon(-1, 1);
  EXPECT_EQ(pointer, item.GetRefCon(0));
  EXPECT_EQ(11u, item.GetRefCon(11));
  EXPECT_EQ(0u, item.GetRefCon(12));
  EXPECT_EQ(0u, item.GetRefCon(-1));
  for (int slot = 1; slot <= 10; ++slot) EXPECT_EQ(0u, item.GetRefCon(slot)) << slot;
  item.setIndex(20);
  EXPECT_EQ(20, item.getIndex());
}

TEST_F(ItemModelTest, SetToDefaultsPutsEveryItemOnItsDefault) {
  // The item count is also the last position, so this selects the last choice of every item and
  // gives setToDefaults something to change.
  for (HuemasterItem* i = list->firstItem(); i; i = i->nextItem()) i->setValue(i->itemCount());
  EXPECT_TRUE(list->setToDefaults());
  for (HuemasterItem* i = list->firstItem(); i; i = i->nextItem())
    EXPECT_EQ(i->getDefaultValue(), i->getValue()) << i->getFeatureKeyword();
}

TEST_F(ItemModelTest, TheFeatureCursorWalksTheListAndStaysAtTheEnd) {
  int n = 0;
  // getNextFeature depends on a cursor inside the list that getFirstFeature sets, so two walks
  // over one list cannot be nested.
  for (HuemasterItem* i = list->getFirstFeature(); i; i = list->getNextFeature()) ++n;
  EXPECT_EQ(list->count(), n);
  // Asking again at the end still gives null; getFirstFeature is what starts over.
  EXPECT_EQ(nullptr, list->getNextFeature());
  EXPECT_EQ(list->firstItem(), list->getFirstFeature());
}

TEST(ItemListErrorsTest, AColourGroupMissingOrWithoutExpertOptionsGivesAnInvalidList) {
  struct Case {
    const char* fixture;  // null: no document
    bool valid;
    uint32_t error;
    std::vector<std::string> keywords;
  };
  // Having no document at all makes the list invalid without an error, while a document whose
  // colour group is missing or unusable gives kHuemasterNotSupportedErr.
  const Case cases[] = {
      {nullptr, false, kHuemasterNoErr, {}},
      {"no-colour-group.ppd", false, kHuemasterNotSupportedErr, {}},
      {"colour-group-without-expert-options.ppd", false, kHuemasterNotSupportedErr, {}},
      {"colour-group-not-a-rolldown.ppd", false, kHuemasterNotSupportedErr, {}},
      {"colour-extras-only.ppd", true, kHuemasterNoErr, {"*QDRGBOverride", "*QDOutProfile"}},
  };
  for (const Case& c : cases) {
    // Created before the list in each round, so it is still there when the list is destroyed.
    std::unique_ptr<QDXPPD> doc = c.fixture ? FixturePrinter(c.fixture) : nullptr;
    HuemasterPPDItemList list(doc.get(), true, nullptr);
    EXPECT_EQ(c.valid, list.isValid()) << Str(c.fixture);
    EXPECT_EQ(c.error, list.getHuemasterErr()) << Str(c.fixture);
    EXPECT_EQ(c.keywords, Keywords(list)) << Str(c.fixture);
    EXPECT_EQ(!c.keywords.empty(), list.hasItems()) << Str(c.fixture);
  }
  // Asked for the group directly, a list without a document says why.
  HuemasterPPDItemList none(nullptr, false, nullptr);
  EXPECT_EQ(nullptr, none.getPPDControlList());
  // Read after getPPDControlList(), since the error comes from asking for the group.
  EXPECT_EQ(kHuemasterPPDInitErr, none.getHuemasterErr());
}

TEST(ItemListErrorsTest, ProgressIsForwardedToTheHandlerAndIsSilentWithoutOne) {
  RecordingHandler handler;
  HuemasterPPDItemList list(nullptr, false, &handler);
  EXPECT_EQ(0, list.initializeProgress());
  EXPECT_EQ(0, list.startProgress(4, "go"));
  EXPECT_EQ(0, list.updateProgress(2, nullptr));
  EXPECT_EQ(0, list.endProgress(5, nullptr));
  // The error is the first argument and the code the second, so the recorder holds code 3 and
  // error 14.
  EXPECT_EQ(0, list.reportError(14, 3, nullptr));
  EXPECT_EQ((std::vector<Report>{{'i', 0, 0}, {'s', 4, 0}, {'u', 2, 0}, {'e', 5, 0}, {'r', 3, 14}}), handler.reports());
  // Once the user has cancelled, a forwarded call answers kProgressCancelled instead of the
  // handler's own 0.
  handler.user_cancel();
  EXPECT_EQ(kProgressCancelled, list.updateProgress(3, nullptr));

  HuemasterPPDItemList silent(nullptr, false, nullptr);
  EXPECT_EQ(0, silent.updateProgress(1, nullptr));
  EXPECT_EQ(0, silent.reportError(4, 0, nullptr));
}

namespace {
// An expert list that also holds an on/off option under an expert row, as
// the sheet's rows can: the case the snapshot must bring back to off.
class MixedList : public HuemasterPPDItemList {
 public:
  explicit MixedList(QDXPPD* ppd) : HuemasterPPDItemList(ppd, true, nullptr) {
    // The base constructor has built the expert items by now, and position 0 puts this one ahead
    // of them. The test relies on that when it reads entry 0 of the snapshot. The document must
    // not be null, as it is used directly.
    appendItem(new HuemasterBooleanItem(ppd->GetControls()->FindBoolean("*QDSeparations", true)), 0);
  }
};
}  // namespace

TEST_F(ItemModelTest, RestoreBringsBackTheSnapshotIncludingAnOnOffOptionThatWasOff) {
  MixedList mixed(doc.get());
  ASSERT_TRUE(mixed.isValid());
  HuemasterItem* rgb = mixed.findByKeyword("*QDRGBOverride");
  HuemasterItem* out = mixed.findByKeyword("*QDOutProfile");
  HuemasterItem* seps = mixed.findByKeyword("*QDSeparations");
  ASSERT_TRUE(rgb && out && seps);
  rgb->setValue(3);
  out->setValue(4);
  seps->setValue(0);

  ASSERT_TRUE(mixed.saveSettings());
  const HuemasterSettings::Entry* e = mixed.getSnapshot()->entry(0);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(seps, e->item);
  // The snapshot keeps choices by keyword, and an on/off option that is off has none. Restoring
  // must therefore read a null keyword as off and not as nothing to do.
  EXPECT_EQ(nullptr, e->keyword);

  // All three items are moved away from the snapshot, so each value checked below must come from
  // the restore.
  rgb->setValue(5);
  out->setValue(1);
  seps->setValue(1);
  ASSERT_TRUE(mixed.restoreSettings());
  EXPECT_EQ(3u, rgb->getValue());
  EXPECT_EQ(4u, out->getValue());
  EXPECT_EQ(0u, seps->getValue());  // Cancel does not keep an option switched on after the snapshot
  EXPECT_FALSE(doc->GetControls()->FindBoolean("*QDSeparations", true)->IsTrue());

  // On at snapshot time comes back on.
  seps->setValue(1);
  // A second save replaces the first; if the old snapshot were still used, the option would come
  // back off.
  ASSERT_TRUE(mixed.saveSettings());
  seps->setValue(0);
  ASSERT_TRUE(mixed.restoreSettings());
  EXPECT_EQ(1u, seps->getValue());
}

TEST_F(ItemModelTest, ASnapshotNeedsAValidListAndRestoreNeedsASnapshot) {
  // Nothing has been saved yet in this list.
  EXPECT_FALSE(list->restoreSettings());
  HuemasterPPDItemList invalid(nullptr, true, nullptr);
  EXPECT_FALSE(invalid.saveSettings());
  EXPECT_EQ(nullptr, invalid.getSnapshot());
  // Settings can be built without a list, but they are then invalid and restore nothing, even into
  // a valid list. Below, valid settings refuse a null list in turn.
  HuemasterSettings none(nullptr);
  EXPECT_FALSE(none.isValid());
  EXPECT_FALSE(none.restore(list.get()));
  HuemasterSettings taken(list.get());
  EXPECT_TRUE(taken.isValid());
  EXPECT_FALSE(taken.restore(nullptr));
}
