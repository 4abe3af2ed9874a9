// The plain accessor functions, called through their unmangled names: what
// they answer for null objects, and walks and values over a parsed printer
// and over a few controls built by hand.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXAccessors.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXShortcuts.h"
#include "QDXPPD.h"

namespace {

// ---- Symbol table ----

struct Export {
  // The name doubles as the key handed to dlsym, so it has to match the exported symbol letter for
  // letter.
  const char* name;
  // Held as a void pointer because that is what dlsym returns, which lets functions of unlike
  // signatures share one table.
  void* address;
};

// One token yields both the string and the address, so a row cannot pair one function's name with
// another's address. The plain &f needs a name that is not overloaded.
#define QDX_EXPORT(f) {#f, reinterpret_cast<void*>(&f)}

// The order of the rows does not matter to the lookup, but their number does: a row added or
// removed here means changing the expected count in the test below.
const Export kExports[] = {
    QDX_EXPORT(Keyword), QDX_EXPORT(UserName), QDX_EXPORT(IsVisible), QDX_EXPORT(IsOrphan),
    QDX_EXPORT(GetParent), QDX_EXPORT(EqualsElement), QDX_EXPORT(EqualsKeyWord),
    QDX_EXPORT(GetControlFlagCount), QDX_EXPORT(GetFirstControlFlag), QDX_EXPORT(GetNextControlFlag),
    QDX_EXPORT(IsCommandControl), QDX_EXPORT(IsSpoolerControl), QDX_EXPORT(IsSetupControl),
    QDX_EXPORT(IsMacVJNControl), QDX_EXPORT(IsMacImgShiftControl), QDX_EXPORT(GetPostScript),
    QDX_EXPORT(IsValidControlKeyword), QDX_EXPORT(ResetControlToDefault),
    QDX_EXPORT(IsTrue), QDX_EXPORT(SetValue), QDX_EXPORT(BooleanPostScript), QDX_EXPORT(TrueDisplayText),
    QDX_EXPORT(FalseDisplayText), QDX_EXPORT(DefaultState),
    QDX_EXPORT(CanSelectMultipleItems), QDX_EXPORT(GetDefaultKeyword), QDX_EXPORT(GetKeywordLocalName),
    QDX_EXPORT(GetKeywordPSData), QDX_EXPORT(IsKeywordSelected), QDX_EXPORT(SetKeywordSelect),
    QDX_EXPORT(PopupItemCount), QDX_EXPORT(FirstItem), QDX_EXPORT(NextItem), QDX_EXPORT(PopupPostScript),
    QDX_EXPORT(GetPopupValue), QDX_EXPORT(SetPopupValue), QDX_EXPORT(GetPopupDefaultValue),
    QDX_EXPORT(GetRangeValue), QDX_EXPORT(SetRangeValue), QDX_EXPORT(GetRangeMinimum),
    QDX_EXPORT(GetRangeMaximum), QDX_EXPORT(GetRangeIncrement), QDX_EXPORT(GetRangeDefaultVal),
    QDX_EXPORT(RangePostScript),
    QDX_EXPORT(GetControlCount), QDX_EXPORT(GetPopupCount), QDX_EXPORT(GetBooleanCount),
    QDX_EXPORT(GetRangeCount), QDX_EXPORT(GetJobnoteCount), QDX_EXPORT(Find), QDX_EXPORT(GetFirst),
    QDX_EXPORT(GetNext), QDX_EXPORT(GetFirstPopupControl), QDX_EXPORT(GetNextPopupControl),
    QDX_EXPORT(GetFindPopup), QDX_EXPORT(GetFirstBooleanControl), QDX_EXPORT(GetNextBooleanControl),
    QDX_EXPORT(GetFindBoolean), QDX_EXPORT(GetFirstRangeControl), QDX_EXPORT(GetNextRangeControl),
    QDX_EXPORT(GetFindRangeControl), QDX_EXPORT(GetFirstJobNote), QDX_EXPORT(GetNextJobNote),
    QDX_EXPORT(GetFindJobNote), QDX_EXPORT(GetEmpty), QDX_EXPORT(GetNoPopups),
    QDX_EXPORT(GetNoBooleanControls), QDX_EXPORT(GetNoRangeControls), QDX_EXPORT(GetNoJobNotes),
    QDX_EXPORT(IsShortcutsListEmpty), QDX_EXPORT(GetShortcutCount), QDX_EXPORT(GetPageSizeShortcut),
    QDX_EXPORT(GetInputSlotShortcut), QDX_EXPORT(GetDuplexShortcut), QDX_EXPORT(GetOrientationShortcut),
    QDX_EXPORT(GetHuemasterShortcut), QDX_EXPORT(GetMediaSourceShortcut), QDX_EXPORT(FindShortcut),
    QDX_EXPORT(FirstShortcut), QDX_EXPORT(NextShortcut),
    QDX_EXPORT(FirstGroup), QDX_EXPORT(NextGroup), QDX_EXPORT(FindGroup), QDX_EXPORT(IsGrouPointerListEmpty),
    QDX_EXPORT(GroupCount),
    QDX_EXPORT(GetRollDownControlList), QDX_EXPORT(IsRollDown), QDX_EXPORT(GetScrollPaneRollDowns),
    QDX_EXPORT(IsScrollPane),
    QDX_EXPORT(FirstProperty), QDX_EXPORT(NextProperty), QDX_EXPORT(FindProperty),
    QDX_EXPORT(IsPropertyListEmpty), QDX_EXPORT(PropertyCount),
    QDX_EXPORT(ShowPropInPrintProp), QDX_EXPORT(ShowPropInApp), QDX_EXPORT(GetPropertyScrollDown),
    QDX_EXPORT(SetPropertyScrollDown), QDX_EXPORT(IsPropertyPage),
    QDX_EXPORT(FirstError), QDX_EXPORT(NextError), QDX_EXPORT(ErrorListIsEmpty), QDX_EXPORT(ErrorCount),
    QDX_EXPORT(GetErrorKeyword), QDX_EXPORT(GetErrorDescription), QDX_EXPORT(IsErrorFatal),
};

#undef QDX_EXPORT

// Looks up each table name at run time and compares the result with the address the linker bound.
// A function that lost its C linkage would be exported under a mangled name, so the lookup would
// give null and the comparison would fail.
TEST(AccessorSymbols, EachNameResolvesToItsFunction) {
  // The loop can only check rows that exist, so the fixed count is what notices a dropped one.
  EXPECT_EQ(sizeof(kExports) / sizeof(kExports[0]), 106u);
  for (const Export& e : kExports) {
    // RTLD_DEFAULT searches the global scope of the running process, with no library handle
    // needed. The check after it is not fatal, so one run reports each name that fails.
    void* found = dlsym(RTLD_DEFAULT, e.name);
    EXPECT_EQ(found, e.address) << e.name << " is not exported under its plain name";
  }
}

// ---- Null objects ----

TEST(AccessorNullObjects, EmptyAndNoQueriesAndOrphanAnswerTrue) {
  // For these queries 1 means that there is nothing there, which is the truthful answer for a
  // missing object. That is why they are kept apart from the queries that answer 0 for null.
  EXPECT_EQ(IsOrphan(nullptr), 1);
  EXPECT_EQ(GetEmpty(nullptr), 1);
  EXPECT_EQ(GetNoPopups(nullptr), 1);
  EXPECT_EQ(GetNoBooleanControls(nullptr), 1);
  EXPECT_EQ(GetNoRangeControls(nullptr), 1);
  EXPECT_EQ(GetNoJobNotes(nullptr), 1);
  EXPECT_EQ(IsShortcutsListEmpty(nullptr), 1);
  EXPECT_EQ(IsGrouPointerListEmpty(nullptr), 1);
  EXPECT_EQ(IsPropertyListEmpty(nullptr), 1);
  EXPECT_EQ(ErrorListIsEmpty(nullptr), 1);
}

// The answers are gathered into two lists, one of pointers and one of numbers, and each list is
// checked in a loop. A new accessor only needs an entry in the list that fits its return type.
TEST(AccessorNullObjects, EverythingElseAnswersNullZeroOrFalse) {
  // Only the first byte is 0x5a and the rest are zero. Output would start at the first byte, so
  // that one is enough to show whether a call wrote anything.
  unsigned char buffer[8] = {0x5a};
  // The list walks report a control's kind through this argument. Starting from a real kind lets
  // the check further down see whether a null list overwrote it.
  CNTL_TYPE type = kPopupType;
  const bool yes = true;
  const long value = 7;
  // A real object to set against null, so that the comparison is tried with null on the left, on
  // the right and on both sides. Two nulls do not count as equal either.
  PPDXBooleanControl other;

  // Object pointers, C strings and CFStringRefs all convert to const void*, so one vector can hold
  // them.
  std::vector<const void*> pointers = {
      Keyword(nullptr), UserName(nullptr), GetParent(nullptr), GetFirstControlFlag(nullptr),
      GetNextControlFlag(nullptr), TrueDisplayText(nullptr), FalseDisplayText(nullptr),
      GetDefaultKeyword(nullptr), GetKeywordLocalName(nullptr, "A"), Find(nullptr, "*A", type, yes),
      GetFirst(nullptr, type), GetNext(nullptr, type), GetFirstPopupControl(nullptr),
      GetNextPopupControl(nullptr), GetFindPopup(nullptr, "*A", yes), GetFirstBooleanControl(nullptr),
      GetNextBooleanControl(nullptr), GetFindBoolean(nullptr, "*A", yes), GetFirstRangeControl(nullptr),
      GetNextRangeControl(nullptr), GetFindRangeControl(nullptr, "*A", yes), GetFirstJobNote(nullptr),
      GetNextJobNote(nullptr), GetFindJobNote(nullptr, "*A", yes), GetPageSizeShortcut(nullptr),
      GetInputSlotShortcut(nullptr), GetDuplexShortcut(nullptr), GetOrientationShortcut(nullptr),
      GetHuemasterShortcut(nullptr), GetMediaSourceShortcut(nullptr), FindShortcut(nullptr, "*A", yes),
      FirstShortcut(nullptr), NextShortcut(nullptr), FirstGroup(nullptr), NextGroup(nullptr),
      FindGroup(nullptr, "A", yes), GetRollDownControlList(nullptr), GetScrollPaneRollDowns(nullptr),
      FirstProperty(nullptr), NextProperty(nullptr), FindProperty(nullptr, "A", yes),
      GetPropertyScrollDown(nullptr), FirstError(nullptr), NextError(nullptr), GetErrorKeyword(nullptr),
      GetErrorDescription(nullptr)};
  // The number in a failure message is the zero-based position in the list above: 0 is Keyword, 1
  // is UserName, 2 is GetParent.
  for (size_t i = 0; i < pointers.size(); ++i) EXPECT_EQ(pointers[i], nullptr) << "pointer query " << i;

  // Boolean and wider results are all widened to long here, so a single comparison with 0 covers
  // false, zero counts and zero bytes written.
  std::vector<long> numbers = {
      IsVisible(nullptr), EqualsElement(nullptr, nullptr), EqualsElement(&other, nullptr),
      EqualsElement(nullptr, &other), EqualsKeyWord(nullptr, "*A"), GetControlFlagCount(nullptr),
      IsCommandControl(nullptr), IsSpoolerControl(nullptr), IsSetupControl(nullptr), IsMacVJNControl(nullptr),
      IsMacImgShiftControl(nullptr), GetPostScript(nullptr, buffer), IsValidControlKeyword(nullptr, "*Fine"),
      IsTrue(nullptr), BooleanPostScript(nullptr, buffer), DefaultState(nullptr),
      CanSelectMultipleItems(nullptr), GetKeywordPSData(nullptr, "A", buffer),
      IsKeywordSelected(nullptr, "A"), SetKeywordSelect(nullptr, "A", yes), PopupItemCount(nullptr),
      PopupPostScript(nullptr, buffer), GetPopupValue(nullptr), GetPopupDefaultValue(nullptr),
      GetRangeValue(nullptr), GetRangeMinimum(nullptr), GetRangeMaximum(nullptr), GetRangeIncrement(nullptr),
      GetRangeDefaultVal(nullptr), RangePostScript(nullptr, buffer), GetControlCount(nullptr),
      GetPopupCount(nullptr), GetBooleanCount(nullptr), GetRangeCount(nullptr), GetJobnoteCount(nullptr),
      GetShortcutCount(nullptr), GroupCount(nullptr), IsRollDown(nullptr), IsScrollPane(nullptr),
      PropertyCount(nullptr), ShowPropInPrintProp(nullptr), ShowPropInApp(nullptr), IsPropertyPage(nullptr),
      ErrorCount(nullptr), IsErrorFatal(nullptr)};
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], 0) << "number query " << i;

  // Neither the buffers nor the kind argument are touched.
  EXPECT_EQ(buffer[0], 0x5a);
  EXPECT_EQ(type, kPopupType);

  // The setters do nothing and do not crash.
  ResetControlToDefault(nullptr);
  SetValue(nullptr, yes);
  SetPopupValue(nullptr, 2);
  SetRangeValue(nullptr, value);
  SetPropertyScrollDown(nullptr, nullptr);

  // Both fields start out non-null so that a call which merely left the record alone would be
  // caught. The second one is just the record's own address in disguise; it may be compared with
  // null but must not be used as a string.
  PopupItemInfo info = {"stale", reinterpret_cast<CFStringRef>(&info)};
  EXPECT_EQ(FirstItem(nullptr, &info), 0);
  EXPECT_EQ(info.keyword, nullptr);
  EXPECT_EQ(info.localName, nullptr);
  // The first call has already cleared the record, so it is filled with stale values again before
  // NextItem is tried.
  info = {"stale", reinterpret_cast<CFStringRef>(&info)};
  EXPECT_EQ(NextItem(nullptr, &info), 0);
  EXPECT_EQ(info.keyword, nullptr);
  EXPECT_EQ(info.localName, nullptr);
}

// Setting a null pane is ignored; it is not a way to detach the pane a page already has. The page
// and pane are both locals, so the test also relies on the page not deleting the pane it was
// given.
TEST(AccessorNullObjects, NullPaneLeavesThePageAlone) {
  PPDXProperty page("Page", nullptr, true, true, true);
  PPDXScrollPane pane("Pane", nullptr, true);
  SetPropertyScrollDown(&page, &pane);
  EXPECT_EQ(GetPropertyScrollDown(&page), &pane);
  SetPropertyScrollDown(&page, nullptr);
  EXPECT_EQ(GetPropertyScrollDown(&page), &pane);
}

// ---- Controls built by hand ----

CFStringRef CF(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman); }

// With two choices in the list, the calls answer 1, 1 and then 0. The position is kept between
// calls by the popup, since the record is overwritten with stale values before each NextItem.
TEST(AccessorPopupItems, WalkFillsTheRecordAndClearsItAtTheEnd) {
  PointerList flags;
  PointerList items;
  auto* named = new _PopupItem;
  named->mKeyword = new CString("Glossy");
  named->mLocalName = CF("Glossy Paper");
  items.PushBack(named);
  items.PushBack(new _PopupItem);  // a choice with neither keyword nor name
  // The flag list is empty and the item list holds the two choices in the order they were pushed,
  // which is the order the walk must follow. The item behind named is still read afterwards, so it
  // has to outlive this call.
  PPDXPopupControl popup("*Media", nullptr, flags, true, false, items, new CString("Glossy"));

  PopupItemInfo info = {nullptr, nullptr};
  ASSERT_EQ(FirstItem(&popup, &info), 1);
  // EXPECT_EQ on two char pointers compares addresses, not letters. The record therefore borrows
  // the choice's text, and the pointer is good only as long as the choice is.
  EXPECT_EQ(info.keyword, static_cast<const char*>(*named->mKeyword));  // the choice's own text
  EXPECT_EQ(info.localName, named->mLocalName);

  info = {"stale", named->mLocalName};
  // A choice without keyword or name still answers 1 with both fields null. Callers have to end a
  // walk on the return value, not on a null keyword.
  ASSERT_EQ(NextItem(&popup, &info), 1);
  EXPECT_EQ(info.keyword, nullptr);
  EXPECT_EQ(info.localName, nullptr);

  info = {"stale", named->mLocalName};
  // Running off the end clears the record too, so the last choice's pointers do not linger in it.
  EXPECT_EQ(NextItem(&popup, &info), 0);
  EXPECT_EQ(info.keyword, nullptr);
  EXPECT_EQ(info.localName, nullptr);

  // A popup built with no arguments has no choices, so the very first call already takes the
  // end-of-list path.
  PPDXPopupControl empty;
  info = {"stale", named->mLocalName};
  EXPECT_EQ(FirstItem(&empty, &info), 0);
  EXPECT_EQ(info.keyword, nullptr);
  EXPECT_EQ(info.localName, nullptr);
  EXPECT_EQ(PopupItemCount(&empty), 0);
}

// Builds one object of each kind and asks each kind question of the others as well, so an answer
// that is 1 for too many kinds shows up.
TEST(AccessorKinds, GroupKindsAndPagesAreToldApart) {
  PPDXGroup plain("Plain", nullptr, true);
  PPDXRollDown rollDown("Roll", nullptr, true);
  PPDXScrollPane pane("Pane", nullptr, true);
  // Of the three flags only the middle one is false. It comes back as the 0 from
  // ShowPropInPrintProp below, while ShowPropInApp gives 1, so swapping the two flags would be
  // noticed.
  PPDXProperty page("Page", nullptr, true, false, true);

  EXPECT_EQ(IsRollDown(&plain), 0);
  EXPECT_EQ(IsRollDown(&rollDown), 1);
  EXPECT_EQ(IsRollDown(&pane), 0);
  EXPECT_EQ(IsScrollPane(&plain), 0);
  EXPECT_EQ(IsScrollPane(&rollDown), 0);
  EXPECT_EQ(IsScrollPane(&pane), 1);
  EXPECT_EQ(IsPropertyPage(&page), 1);
  EXPECT_EQ(IsPropertyPage(&pane), 0);

  // A group of the wrong kind has no list to give.
  EXPECT_EQ(GetRollDownControlList(&rollDown), rollDown.Controls());
  // The equality above would also hold if both sides were null, so this line makes sure that there
  // really is a list.
  EXPECT_NE(GetRollDownControlList(&rollDown), nullptr);
  EXPECT_EQ(GetRollDownControlList(&pane), nullptr);
  EXPECT_EQ(GetRollDownControlList(&plain), nullptr);
  EXPECT_EQ(GetScrollPaneRollDowns(&pane), pane.RollDowns());
  EXPECT_NE(GetScrollPaneRollDowns(&pane), nullptr);
  EXPECT_EQ(GetScrollPaneRollDowns(&rollDown), nullptr);

  EXPECT_EQ(ShowPropInPrintProp(&page), 0);
  EXPECT_EQ(ShowPropInApp(&page), 1);
  EXPECT_EQ(IsOrphan(&plain), 1);
  // Being an orphan depends on the parent: the same group answers 1 before this call and 0 after
  // it.
  plain.SetParent(&page);
  EXPECT_EQ(IsOrphan(&plain), 0);
  EXPECT_EQ(GetParent(&plain), &page);
}

// The accessor takes a control as well as a keyword, but a boolean control and a popup must give
// the same answer for the same keyword. Only a null control changes the result, as the null test
// shows with 0 for "*Fine".
TEST(AccessorKeywords, ValidityDependsOnTheKeywordAlone) {
  PPDXBooleanControl boolean;
  PPDXPopupControl popup;
  // The first and last entries of the invalid table catch a search that misses either end. The
  // other two cases are a keyword outside the table and a null keyword.
  const char* cases[] = {kInvalidKeywords[0], kInvalidKeywords[kInvalidKeywordCount - 1], "*QDAnything", nullptr};
  for (const char* keyword : cases) {
    const Boolean expected = PPDXControl::ValidKeyword(keyword) ? 1 : 0;
    EXPECT_EQ(IsValidControlKeyword(&boolean, keyword), expected) << (keyword ? keyword : "null");
    EXPECT_EQ(IsValidControlKeyword(&popup, keyword), expected) << (keyword ? keyword : "null");
  }
  // The loop only compares the accessor with ValidKeyword, and both could be wrong together. These
  // two lines pin down one refused and one accepted keyword.
  EXPECT_EQ(IsValidControlKeyword(&popup, kInvalidKeywords[0]), 0);
  EXPECT_EQ(IsValidControlKeyword(&popup, "*QDAnything"), 1);
}

// The list hands back the very objects that were added, in the order they were added. Both errors
// are locals, so they must stay in scope for as long as the list is walked.
TEST(AccessorErrors, WalkAndReadTheErrorList) {
  PPDXErrors list;
  PPDXErrorObj first(3, CString("*PageSize"), true);
  // Built without a keyword and not fatal, the opposite of the first error in both respects.
  PPDXErrorObj second(25, false);
  first.Description("bad header");
  list.Add(&first);
  list.Add(&second);

  EXPECT_EQ(ErrorListIsEmpty(&list), 0);
  EXPECT_EQ(ErrorCount(&list), 2);
  PPDXErrorObj* e = FirstError(&list);
  ASSERT_EQ(e, &first);
  EXPECT_STREQ(GetErrorKeyword(e), "*PageSize");
  EXPECT_STREQ(GetErrorDescription(e), "bad header");
  EXPECT_EQ(IsErrorFatal(e), 1);
  e = NextError(&list);
  ASSERT_EQ(e, &second);
  // An error made without a keyword reads as null, not as an empty string, so callers must test
  // before printing it.
  EXPECT_EQ(GetErrorKeyword(e), nullptr);
  EXPECT_EQ(IsErrorFatal(e), 0);
  EXPECT_EQ(NextError(&list), nullptr);
}

// ---- The full sample printer ----

class SampleAccess : public ::testing::Test {
 protected:
  // Parses the sample printer afresh for each test, so values changed or walks left half done in
  // one test cannot reach the next.
  void SetUp() override {
    const std::string path = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
    // The length is the byte count without the terminating zero, and the final false says that the
    // path is a file, not a directory.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()), false);
    doc = new QDXPPD(url, kParseOrphans | kParseHidden, nullptr);
    // The creating call gave this function its own reference, which ends here while the document
    // lives on. CFRelease must not be given null, hence the test.
    if (url) CFRelease(url);
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so the
    // document is deleted and the bodies can count on a valid one.
    ASSERT_TRUE(doc->IsValidPPD());
    controls = doc->GetControls();
  }
  void TearDown() override { delete doc; }

  // NextGroup is given only the list, so the position in the walk is not the caller's to hold. Do
  // not start a second walk of the same list inside this one. Each group needs a keyword, because
  // a std::string cannot be built from null.
  static std::vector<std::string> Names(PPDXGroups* groups) {
    std::vector<std::string> out;
    for (PPDXGroup* g = FirstGroup(groups); g; g = NextGroup(groups)) out.push_back(Keyword(g));
    return out;
  }

  // Both passes of a PostScript call through a plain function.
  template <typename F>
  static std::string Output(F&& write) {
    // With a null buffer the call only reports how many bytes it would write.
    long count = write(nullptr);
    if (count <= 0) return {};
    // The buffer is exactly as long as the first pass said, so the second pass must not produce
    // more. The caller must not change the control between the passes.
    std::string out(static_cast<size_t>(count), '\0');
    EXPECT_EQ(write(reinterpret_cast<unsigned char*>(out.data())), count);
    return out;
  }

  // Owned by the fixture: created in SetUp and deleted in TearDown.
  QDXPPD* doc = nullptr;
  // Obtained from the document and not deleted here; it must not be used once the document is
  // gone.
  PPDXControls* controls = nullptr;
  // As a member it is constructed before SetUp parses the file and destroyed after TearDown has
  // deleted the document, so it is in place for the whole life of the document.
  StDisplayOptions mode{kDisplayAll};
};

// Follows the nesting downwards from page to scroll pane to roll-down to control, and checks at
// each step that the child's parent link points back up.
TEST_F(SampleAccess, HierarchyWalksFromPagesDownToControls) {
  PPDXProperties* pages = doc->GetProperties();
  std::vector<std::string> pageNames;
  for (PPDXProperty* p = FirstProperty(pages); p; p = NextProperty(pages)) pageNames.push_back(Keyword(p));
  EXPECT_EQ(pageNames, (std::vector<std::string>{"QDPPVyrelPrint", "QDPPVyrelSetup", "QDPPVyrelService"}));
  EXPECT_EQ(PropertyCount(pages), 3);

  PPDXProperty* print = FindProperty(pages, "QDPPVyrelPrint", true);
  ASSERT_NE(print, nullptr);
  EXPECT_STREQ(UserName(print), "Vyrel Print");
  EXPECT_EQ(IsVisible(print), 1);
  PPDXScrollPane* pane = GetPropertyScrollDown(print);
  ASSERT_NE(pane, nullptr);
  EXPECT_STREQ(Keyword(pane), "VPPrintPane");
  EXPECT_EQ(IsScrollPane(pane), 1);
  EXPECT_EQ(GetParent(pane), print);

  PPDXGroups* rollDowns = GetScrollPaneRollDowns(pane);
  EXPECT_EQ(Names(rollDowns),
            (std::vector<std::string>{"VPHueMaster", "VPColor", "VPImage", "VPFinishing", "VPQDNotes"}));
  PPDXGroup* color = FindGroup(rollDowns, "VPColor", true);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(IsRollDown(color), 1);
  EXPECT_EQ(GetParent(color), pane);
  // Reaches the group by a second route, through the document's own group list, and expects it to
  // count as the same element as the one found under the pane.
  EXPECT_EQ(EqualsElement(color, doc->GetGroups()->Find("VPColor", true)), 1);
  EXPECT_EQ(EqualsElement(color, pane), 0);
  EXPECT_EQ(EqualsKeyWord(color, "VPColor"), 1);
  // The comparison takes the whole keyword: "VPCol" is only the start of "VPColor" and does not
  // match.
  EXPECT_EQ(EqualsKeyWord(color, "VPCol"), 0);
  EXPECT_EQ(EqualsKeyWord(color, nullptr), 0);

  PPDXControls* colorControls = GetRollDownControlList(color);
  std::vector<std::string> names;
  CNTL_TYPE type = kNoControlType;
  std::vector<CNTL_TYPE> types;
  // The kind is an output and does not filter the walk. After the first call it holds kPopupType,
  // and passing that on to GetNext still yields the boolean control and changes it to
  // kBooleanType.
  for (PPDXControl* c = GetFirst(colorControls, type); c; c = GetNext(colorControls, type)) {
    names.push_back(Keyword(c));
    types.push_back(type);
    EXPECT_EQ(GetParent(c), color);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"*QDHPBlack", "*QDGamutWarn"}));
  EXPECT_EQ(types, (std::vector<CNTL_TYPE>{kPopupType, kBooleanType}));
  // The two controls are one popup and one boolean, which leaves no range controls, so the "no
  // ranges" query answers 1 while the list as a whole is not empty.
  EXPECT_EQ(GetControlCount(colorControls), 2);
  EXPECT_EQ(GetPopupCount(colorControls), 1);
  EXPECT_EQ(GetNoRangeControls(colorControls), 1);
  EXPECT_EQ(GetEmpty(colorControls), 0);

  // The plain group that never got a parent.
  PPDXGroup* spare = FindGroup(doc->GetGroups(), "VPSpare", true);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(IsOrphan(spare), 1);
  EXPECT_EQ(IsRollDown(spare), 0);
  EXPECT_EQ(IsScrollPane(spare), 0);
  // A plain group answers null here even though it came from a parsed file, so callers must check
  // before walking the result.
  EXPECT_EQ(GetRollDownControlList(spare), nullptr);
}

// Compares the plain functions with the member functions, then checks the counts again by walking
// each kind to its end.
TEST_F(SampleAccess, ListAnswersMatchTheMemberFunctions) {
  EXPECT_EQ(GetControlCount(controls), controls->ControlCount());
  EXPECT_EQ(GetPopupCount(controls), controls->PopupCount());
  EXPECT_EQ(GetBooleanCount(controls), controls->BooleanCount());
  EXPECT_EQ(GetRangeCount(controls), controls->RangeCount());
  EXPECT_EQ(GetJobnoteCount(controls), controls->JobNoteCount());
  // Guards against an empty sample, where matching counts of zero would prove nothing.
  EXPECT_GT(GetJobnoteCount(controls), 0);

  long popups = 0;
  for (PPDXPopupControl* p = GetFirstPopupControl(controls); p; p = GetNextPopupControl(controls)) ++popups;
  EXPECT_EQ(popups, GetPopupCount(controls));
  long booleans = 0;
  for (PPDXBooleanControl* b = GetFirstBooleanControl(controls); b; b = GetNextBooleanControl(controls))
    ++booleans;
  EXPECT_EQ(booleans, GetBooleanCount(controls));
  long ranges = 0;
  for (PPDXRangeControl* r = GetFirstRangeControl(controls); r; r = GetNextRangeControl(controls)) ++ranges;
  EXPECT_EQ(ranges, GetRangeCount(controls));
  std::vector<std::string> notes;
  for (PPDXJobNote* j = GetFirstJobNote(controls); j; j = GetNextJobNote(controls)) notes.push_back(Keyword(j));
  EXPECT_EQ(notes, (std::vector<std::string>{"*QDJobName", "*QDInstructions", "*QDAccount"}));

  const bool exact = true, partial = false;
  CNTL_TYPE type = kNoControlType;
  PPDXControl* found = Find(controls, "*QDGamutWarn", type, exact);
  // The general search and the search by kind must return the same object, not just two controls
  // with the same keyword.
  EXPECT_EQ(found, GetFindBoolean(controls, "*QDGamutWarn", exact));
  EXPECT_EQ(type, kBooleanType);
  // The same shortened keyword fails when an exact match is asked for. The partial search on the
  // next line also leaves out the leading star, so a partial match may begin inside the keyword.
  EXPECT_EQ(GetFindPopup(controls, "*QDFinishTr", exact), nullptr);
  EXPECT_STREQ(Keyword(GetFindPopup(controls, "QDFinishTr", partial)), "*QDFinishTray");
  EXPECT_STREQ(Keyword(GetFindRangeControl(controls, "*QDDensity", exact)), "*QDDensity");
  EXPECT_STREQ(Keyword(GetFindJobNote(controls, "*QDAccount", exact)), "*QDAccount");
  EXPECT_EQ(GetFindBoolean(controls, "*QDFinishTray", exact), nullptr);  // a popup, not on/off

  PPDXShortcuts* shortcuts = doc->GetShortcuts();
  EXPECT_EQ(IsShortcutsListEmpty(shortcuts), 0);
  // The three are page size and duplex, which have accessors of their own, and the media type,
  // which is reached here by search and by walking.
  EXPECT_EQ(GetShortcutCount(shortcuts), 3);
  EXPECT_STREQ(Keyword(GetPageSizeShortcut(shortcuts)), "*PageSize");
  EXPECT_STREQ(Keyword(GetDuplexShortcut(shortcuts)), "*QDDuplex");
  EXPECT_EQ(GetInputSlotShortcut(shortcuts), nullptr);
  EXPECT_EQ(GetHuemasterShortcut(shortcuts), nullptr);
  EXPECT_EQ(GetMediaSourceShortcut(shortcuts), nullptr);
  EXPECT_STREQ(Keyword(FindShortcut(shortcuts, "MediaType", partial)), "*QDMediaType");
  std::vector<std::string> walked;
  for (PPDXPopupControl* p = FirstShortcut(shortcuts); p; p = NextShortcut(shortcuts)) walked.push_back(Keyword(p));
  EXPECT_EQ(walked, (std::vector<std::string>{"*PageSize", "*QDDuplex", "*QDMediaType"}));

  EXPECT_EQ(GroupCount(doc->GetGroups()), doc->GetGroups()->Count());
  EXPECT_EQ(IsGrouPointerListEmpty(doc->GetGroups()), 0);
}

TEST_F(SampleAccess, OnOffOptionValuesFlagsAndCode) {
  const bool exact = true;
  PPDXBooleanControl* warn = GetFindBoolean(controls, "*QDGamutWarn", exact);
  ASSERT_NE(warn, nullptr);
  EXPECT_STREQ(TrueDisplayText(warn), "On");
  EXPECT_STREQ(FalseDisplayText(warn), "Off");
  EXPECT_EQ(DefaultState(warn), 0);
  EXPECT_EQ(IsTrue(warn), 0);

  std::vector<std::string> flags;
  // Flags are walked like the lists, with null marking the end, but the position belongs to the
  // control.
  for (const char* f = GetFirstControlFlag(warn); f; f = GetNextControlFlag(warn)) flags.push_back(f);
  EXPECT_EQ(flags, (std::vector<std::string>{"Setup", "Spooler"}));
  EXPECT_EQ(GetControlFlagCount(warn), 2);
  // These answers agree with the flag list just read: Setup and Spooler are present, so two
  // queries give 1 and the others give 0.
  EXPECT_EQ(IsSetupControl(warn), 1);
  EXPECT_EQ(IsSpoolerControl(warn), 1);
  EXPECT_EQ(IsCommandControl(warn), 0);
  EXPECT_EQ(IsMacVJNControl(warn), 0);
  EXPECT_EQ(IsMacImgShiftControl(warn), 0);
  EXPECT_EQ(IsMacVJNControl(GetFindJobNote(controls, "*QDJobName", exact)), 1);

  const bool on = true;
  SetValue(warn, on);
  EXPECT_EQ(IsTrue(warn), 1);
  const std::string code = Output([&](unsigned char* out) { return BooleanPostScript(warn, out); });
  EXPECT_NE(code.find("%%BeginFeature: *QDGamutWarn True\n"), std::string::npos) << code;
  EXPECT_NE(code.find("userdict /VyrelGamutWarn true put"), std::string::npos) << code;
  // The general call must give the same text as the one for boolean controls. It has to run before
  // the reset below, because the text depends on the current value.
  EXPECT_EQ(code, Output([&](unsigned char* out) { return GetPostScript(warn, out); }));
  ResetControlToDefault(warn);
  EXPECT_EQ(IsTrue(warn), 0);
}

TEST_F(SampleAccess, RangeValuesAreKeptInsideTheRange) {
  PPDXRangeControl* freq = GetFindRangeControl(controls, "*QDHalftoneFreq", true);
  ASSERT_NE(freq, nullptr);
  EXPECT_EQ(GetRangeMinimum(freq), 60);
  EXPECT_EQ(GetRangeMaximum(freq), 200);
  EXPECT_EQ(GetRangeIncrement(freq), 5);
  EXPECT_EQ(GetRangeDefaultVal(freq), 150);
  EXPECT_EQ(GetRangeValue(freq), 150);

  const long tooHigh = 1000;
  SetRangeValue(freq, tooHigh);
  // A value beyond the maximum is brought down to it instead of being refused: 1000 becomes 200.
  // As 200 is also 60 plus 28 steps of 5, this says nothing about values that fall between steps.
  EXPECT_EQ(GetRangeValue(freq), 200);
  const std::string code = Output([&](unsigned char* out) { return RangePostScript(freq, out); });
  EXPECT_NE(code.find("userdict /VyrelScreen 200 put"), std::string::npos) << code;
  // The keyword in angle brackets must not appear in the output; the number 200 checked above is
  // what the printer receives.
  EXPECT_EQ(code.find("<*QDHalftoneFreq>"), std::string::npos) << code;
  ResetControlToDefault(freq);
  EXPECT_EQ(GetRangeValue(freq), 150);
}

TEST_F(SampleAccess, PopupChoicesSelectionAndCode) {
  PPDXPopupControl* trays = GetFindPopup(controls, "*QDFinishTray", true);
  ASSERT_NE(trays, nullptr);
  EXPECT_EQ(CanSelectMultipleItems(trays), 1);
  EXPECT_STREQ(GetDefaultKeyword(trays), "FaceDown");
  EXPECT_EQ(PopupItemCount(trays), 3);
  // Choices are counted from 1: the default, FaceDown, is the first in the list and has the value
  // 1, not 0.
  EXPECT_EQ(GetPopupDefaultValue(trays), 1);
  EXPECT_EQ(GetPopupValue(trays), 1);

  std::vector<std::string> keywords, names;
  PopupItemInfo info;
  for (Boolean more = FirstItem(trays, &info); more; more = NextItem(trays, &info)) {
    // Safe to copy without a null check only because each choice in this popup has a keyword; the
    // hand-built popup earlier shows that one can be missing.
    keywords.push_back(info.keyword);
    CString name(info.localName);
    names.push_back(static_cast<const char*>(name));
  }
  EXPECT_EQ(keywords, (std::vector<std::string>{"FaceDown", "FaceUp", "Stacker"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Face Down", "Face Up", "Stacker"}));
  EXPECT_STREQ(GetKeywordLocalName(trays, "FaceUp"), "Face Up");
  EXPECT_EQ(GetKeywordLocalName(trays, "Nowhere"), nullptr);

  const bool select = true;
  EXPECT_EQ(SetKeywordSelect(trays, "Stacker", select), 1);
  EXPECT_EQ(SetKeywordSelect(trays, "Nowhere", select), 0);
  // Trying to select an unknown keyword answers 0 and leaves the earlier selection of Stacker as
  // it was.
  EXPECT_EQ(IsKeywordSelected(trays, "Stacker"), 1);
  EXPECT_EQ(IsKeywordSelected(trays, "FaceUp"), 0);
  EXPECT_NE(Output([&](unsigned char* out) { return PopupPostScript(trays, out); }).find("(Stacker)"),
            std::string::npos);
  // The code can be had for a choice that is not selected: FaceUp was just seen to be off, yet its
  // text is produced.
  EXPECT_NE(Output([&](unsigned char* out) { return GetKeywordPSData(trays, "FaceUp", out); }).find("(FaceUp)"),
            std::string::npos);

  // Position 2 is FaceUp, so selecting by number and asking by keyword must agree.
  SetPopupValue(trays, 2);
  EXPECT_EQ(GetPopupValue(trays), 2);
  EXPECT_EQ(IsKeywordSelected(trays, "FaceUp"), 1);
  ResetControlToDefault(trays);
  EXPECT_EQ(GetPopupValue(trays), 1);
}

// Holds for a sample with or without errors: with none, the walk and the count are both 0 and the
// list reports itself empty. What it does insist on is that no error found is fatal.
TEST_F(SampleAccess, ParseErrorsAreReadThroughTheList) {
  PPDXErrors* errors = doc->GetErrors();
  long walked = 0;
  for (PPDXErrorObj* e = FirstError(errors); e; e = NextError(errors)) {
    ++walked;
    EXPECT_EQ(IsErrorFatal(e), 0);
  }
  EXPECT_EQ(walked, ErrorCount(errors));
  EXPECT_EQ(ErrorListIsEmpty(errors), walked == 0 ? 1 : 0);
}

}  // namespace
