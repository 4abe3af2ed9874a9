// A whole document saved into a settings record and rebuilt from it: the
// full sample printer with changed choices, a record from the other byte
// order, records that do not belong to the current PPD file, and damaged
// records.
#include <algorithm>
#include <random>

#include "PPDXErrors.h"
#include "PlatformFaults.h"
#include "PPDXTags.h"
#include "PersistFixture.h"

using namespace PPDXTags;

namespace persist_test {
namespace {

// The id under which the document saved the control of that keyword.
int32_t SavedID(QDXPPD& doc, const char* keyword) {
  int32_t id = kFirstControlID;
  const PointerList& all = doc.GetControls()->AllControls();
  for (ConstPointerListItr it = all.Begin(); it != all.End(); ++it, ++id)
    if (std::strcmp(static_cast<const PPDXControl*>(*it)->Keyword(), keyword) == 0) return id;
  ADD_FAILURE() << keyword;
  return 0;
}

// Choices a user could have made, different from every default.
void ChangeChoices(QDXPPD& doc) {
  PPDXControls* controls = doc.GetControls();
  ASSERT_NE(controls, nullptr);
  PPDXPopupControl* mode = controls->FindPopup("*QDColorMode", true);
  ASSERT_NE(mode, nullptr);
  ASSERT_TRUE(mode->SetKeywordSelect("Expert", true));
  PPDXPopupControl* trays = controls->FindPopup("*QDFinishTray", true);
  ASSERT_NE(trays, nullptr);
  ASSERT_TRUE(trays->CanSelectMultipleItems());
  ASSERT_TRUE(trays->SetKeywordSelect("Stacker", true));
  PPDXBooleanControl* separations = controls->FindBoolean("*QDSeparations", true);
  ASSERT_NE(separations, nullptr);
  separations->SetValue(true);
  PPDXRangeControl* frequency = controls->FindRangeControl("*QDHalftoneFreq", true);
  ASSERT_NE(frequency, nullptr);
  frequency->SetValue(85);
  PPDXJobNote* name = controls->FindJobNote("*QDJobName", true);
  ASSERT_NE(name, nullptr);
  name->SetNotes("Quarterly (draft)");
}

class RoundTripTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    mParsed = ParsePath(mSample);
    ASSERT_TRUE(mParsed->IsValidPPD());
    ChangeChoices(*mParsed);
    mBefore = Picture(*mParsed);
    ASSERT_TRUE(mParsed->Save(mRecord));
  }

  std::unique_ptr<QDXPPD> mParsed;
  Model mBefore;
  Settings mRecord;
};

TEST_F(RoundTripTest, FullSampleComesBackWithEveryChoiceLinkAndFeatureBlock) {
  auto record = Flattened(mRecord);
  QDXPPD::Options(kDisplayVisible);
  mSavedMode = kDisplayVisible;
  auto rebuilt = Rebuild(*record, mSample, mNames);
  EXPECT_EQ(QDXPPD::Options(), kDisplayVisible);

  ASSERT_TRUE(rebuilt->IsValidPrinterName());
  ASSERT_TRUE(rebuilt->IsValidPPD());
  ExpectSameModel(mBefore, Picture(*rebuilt));
  // Saving changed nothing in the saved document either.
  ExpectSameModel(mBefore, Picture(*mParsed));

  // The picture would not show a model that is empty on both sides.
  EXPECT_GT(mBefore.controls.size(), 40u);
  PPDXPopupControl* mode = rebuilt->GetControls()->FindPopup("*QDColorMode", true);
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(mode->CurrentItem(), nullptr);
  EXPECT_STREQ(*mode->CurrentItem()->mKeyword, "Expert");
  EXPECT_STREQ(mode->GetDefaultKeyword(), "QDColorModeDEF");
  PPDXJobNote* note = rebuilt->GetControls()->FindJobNote("*QDJobName", true);
  ASSERT_NE(note, nullptr);
  EXPECT_STREQ(note->GetNotes(), "Quarterly (draft)");

  // The hierarchy: the colour roll-down under the print pane under its page.
  auto* hue = dynamic_cast<PPDXRollDown*>(rebuilt->GetGroups()->Find("VPHueMaster", true));
  ASSERT_NE(hue, nullptr);
  ASSERT_NE(hue->GetParent(), nullptr);
  EXPECT_STREQ(hue->GetParent()->Keyword(), "VPPrintPane");
  auto* pane = dynamic_cast<PPDXScrollPane*>(hue->GetParent());
  ASSERT_NE(pane, nullptr);
  PPDXProperty* page = rebuilt->GetProperties()->Find("QDPPVyrelPrint", true);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetScrollDown(), pane);
  EXPECT_EQ(pane->GetParent(), page);
  EXPECT_EQ(mode->GetParent(), hue);

  // Header and dialect texts.
  EXPECT_STREQ(rebuilt->PCFileName(), "VYHM550C.PPD");
  EXPECT_STREQ(rebuilt->ModelName(), mParsed->ModelName());
  EXPECT_STREQ(rebuilt->LanguageEncoding(), mParsed->LanguageEncoding());
  EXPECT_STREQ(rebuilt->DialectFileVersion(), "3.0.2");
  EXPECT_STREQ(rebuilt->DialectVersion(), "5.1");
  EXPECT_NE(rebuilt->GetTextConverter(), nullptr);

  // What a rebuild does not bring back.
  EXPECT_EQ(rebuilt->GetKeywordTable(), nullptr);
  EXPECT_EQ(rebuilt->GetConstraintTable(), nullptr);
  EXPECT_EQ(rebuilt->GetRequiresTable(), nullptr);
  EXPECT_EQ(rebuilt->ParseOptions(), 0u);

  // A rebuilt document saves the same record again.
  Settings again;
  ASSERT_TRUE(rebuilt->Save(again));
  auto second = Rebuild(again, mSample, mNames);
  ASSERT_TRUE(second->IsValidPPD());
  ExpectSameModel(mBefore, Picture(*second));
}

TEST_F(RoundTripTest, ParentNameThatFindsNothingLeavesAnOrphanCountedAsOne) {
  const int32_t modeID = SavedID(*mParsed, "*QDColorMode");
  auto changed = CopyRecord(mRecord, nullptr, [&](Item& i) {
    if (i.tag == kParentNameTag && i.id == modeID) {
      const char name[] = "NoSuchGroup";
      i.bytes.assign(name, name + sizeof name - 1);
    }
  });
  auto rebuilt = Rebuild(*changed, mSample, mNames);
  ASSERT_TRUE(rebuilt->IsValidPPD());
  PPDXPopupControl* mode = rebuilt->GetControls()->FindPopup("*QDColorMode", true);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetParent(), nullptr);
  EXPECT_TRUE(mode->IsOrphan());
  EXPECT_EQ(rebuilt->GetControls()->FindPopup("*QDRGBOverride", true)->GetParent()->Keyword(),
            std::string("VPHueMaster"));

  // Counts agree with what the walks show in every mode.
  for (_DISPLAY_OPTIONS_ mode = 0; mode < 4; ++mode) {
    StDisplayOptions scoped(mode);
    long walked = 0;
    CNTL_TYPE type;
    PPDXControls* controls = rebuilt->GetControls();
    for (PPDXControl* c = controls->First(type); c; c = controls->Next(type))
      if (type == kPopupType) ++walked;
    EXPECT_EQ(controls->PopupCount(), walked) << "mode " << mode;
  }
  {
    StDisplayOptions parented(kDisplayVisibleParented);
    EXPECT_EQ(rebuilt->GetControls()->PopupCount(), mParsed->GetControls()->PopupCount() - 1);
  }
}

TEST_F(RoundTripTest, RestorePutsSavedValuesIntoAFreshParse) {
  auto fresh = ParsePath(mSample);
  ASSERT_TRUE(fresh->Restore(mRecord));
  Model restored = Picture(*fresh);
  EXPECT_EQ(restored.controls, mBefore.controls);
}

TEST_F(RoundTripTest, SaveReportsAFailedAdditionAnywhereInTheRecord) {
  int total = 0;
  {
    PlatformFaults::Scoped counting("AddCollectionItem", 1 << 30);
    Settings record;
    ASSERT_TRUE(mParsed->Save(record));
    total = PlatformFaults::Hits("AddCollectionItem");
  }
  ASSERT_GT(total, 1000);
  // The header, the dialect texts, and positions across pages, groups,
  // controls, choices and shortcuts, up to the very last item.
  std::vector<int> positions = {0, 1, 8, 9, total - 1};
  for (int at = 10; at < total - 1; at += total / 50) positions.push_back(at);
  for (int at : positions) {
    SCOPED_TRACE(at);
    PlatformFaults::Scoped fail("AddCollectionItem", at);
    Settings record;
    EXPECT_FALSE(mParsed->Save(record));
  }
}

// Numbers of a record as a machine of the other byte order writes them.
bool IsNumber(const Item& item) {
  switch (item.tag) {
    case kHeaderTag:
      return item.id == kHeaderCheckID || item.id == kPPDFileID;
    case kPageCountTag:
    case kGroupCountTag:
    case kControlCountTag:
      return true;
    case kShortcutTag:
      return item.id == kShortcutCountID;
  }
  static const uint32_t kNumbers[] = {
      kVisibleTag,         kShowInPrintPropTag,  kShowInAppTag,        kOrderTag,
      kBooleanCurrentTag,  kBooleanDefaultTag,   kJobNoteMaxLengthTag, kJobNoteMinLengthTag,
      kJobNoteFlagsTag,    kJobNoteOnTag,        kPopupMultipleTag,    kPopupItemCountTag,
      kPopupItemSelectedTag, kRangeValueTag,     kRangeMinimumTag,     kRangeMaximumTag,
      kRangeIncrementTag,  kRangeDefaultTag};
  for (uint32_t tag : kNumbers)
    if (item.tag == tag) return true;
  return false;
}

void SwapNumber(Item& item) {
  if (!IsNumber(item)) return;
  auto& b = item.bytes;
  if (b.size() == 2 || b.size() == 4) {
    std::reverse(b.begin(), b.end());
  } else if (b.size() == kFSSpecItemSize) {
    std::swap(b[0], b[1]);
    std::reverse(b.begin() + 2, b.begin() + 6);
  }
}

TEST_F(RoundTripTest, RecordFromTheOtherByteOrderIsReadSwapped) {
  auto swapped = CopyRecord(mRecord, nullptr, SwapNumber);
  // The probe: the three pages read as a huge count in this byte order.
  int32_t pages = 0;
  long size = 4;
  ASSERT_EQ(swapped->Get(kPageCountTag, kPageCountID, &pages, size, false), noErr);
  EXPECT_GT(pages, 10000);

  auto rebuilt = Rebuild(*swapped, mSample, mNames);
  ASSERT_TRUE(rebuilt->IsValidPPD());
  ExpectSameModel(mBefore, Picture(*rebuilt));
}

TEST_F(RoundTripTest, RecordForAnotherEditionOrPrinterIsRefused) {
  const std::string text = ReadFile(mSample);
  auto replaced = [&](const char* from, const char* to) {
    std::string copy = text;
    size_t at = copy.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    copy.replace(at, std::strlen(from), to);
    return WriteFile(copy);
  };
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"another file version", replaced("*FileVersion: \"2.1\"", "*FileVersion: \"2.2\"")},
      {"another PC file name", replaced("*PCFileName: \"VYHM550C.PPD\"", "*PCFileName: \"VYHM551C.PPD\"")},
      {"no file version", replaced("*FileVersion: \"2.1\"", "*%FileVersion: \"2.1\"")},
      {"a file that is not there", ::testing::TempDir() + "qdxs_missing.ppd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto rebuilt = Rebuild(mRecord, c.path, nullptr);
    ExpectRefused(*rebuilt);
  }

  // The same file under another name is still the same printer.
  auto same = Rebuild(mRecord, WriteFile(text), mNames);
  EXPECT_TRUE(same->IsValidPPD());
}

// Whether a record belongs to the current file is decided on the header the
// parse keeps: the last of each keyword, and a "*FileVersion" that is absent
// or gives no text on both sides matches. The file is read once for it.
TEST_F(PersistTest, RecordFitsTheFileWhoseHeaderTheParseKept) {
  const std::string model =
      "*%QDXPropPage Page/Page: \"True\"\n*%QDXGroupName Pane/Pane: \"True\"\n"
      "*%QDXGroupName RD/Roll: \"True\"\n*%QDXParent Pane/Page: \"True|Scrollpane\"\n"
      "*%QDXParent RD/Pane: \"True|Rolldown\"\n*%QDXFlags *C: \"Setup\"\n*%QDXGroup *C: RD\n"
      "*OpenUI *C/C: Boolean\n*DefaultC: False\n*C True/On: \"on\"\n*C False/Off: \"off\"\n"
      "*CloseUI: *C\n";
  const struct {
    const char* what;
    std::string header;
  } cases[] = {
      {"no file version", "*PCFileName: \"VYHM550C.PPD\"\n"},
      // The reader takes the next line as the rest of the value: no text.
      {"unquoted file version", "*PCFileName: \"VYHM550C.PPD\"\n*FileVersion: 20\n*% taken with it\n"},
      {"empty file version", "*FileVersion: \"\"\n*PCFileName: \"VYHM550C.PPD\"\n"},
      {"each keyword twice", "*FileVersion: \"1.0\"\n*PCFileName: \"OTHER.PPD\"\n*FileVersion: \"1.1\"\n"
                             "*PCFileName: \"VYHM550C.PPD\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteFile("*PPD-Adobe: \"4.3\"\n" + c.header + model);
    auto parsed = ParsePath(path);
    ASSERT_TRUE(parsed->IsValidPPD());
    PPDXBooleanControl* on = parsed->GetControls()->FindBoolean("*C", true);
    ASSERT_NE(on, nullptr);
    on->SetValue(true);
    Settings record;
    ASSERT_TRUE(parsed->Save(record));

    std::unique_ptr<QDXPPD> rebuilt;
    int opens = 0;
    {
      PlatformFaults::Scoped counting("FSpOpenDF", 1 << 30);
      rebuilt = Rebuild(record, path, nullptr);
      opens = PlatformFaults::Hits("FSpOpenDF");
    }
    ASSERT_TRUE(rebuilt->IsValidPPD());
    EXPECT_EQ(opens, 1);
    ExpectSameModel(Picture(*parsed), Picture(*rebuilt));
    EXPECT_TRUE(rebuilt->GetControls()->FindBoolean("*C", true)->IsTrue());
  }
}

TEST_F(PersistTest, RecordOfAnotherPrinterIsRefused) {
  auto other = ParsePath(Sample("OtherLaser20.ppd"));
  ASSERT_TRUE(other->IsValidPPD());
  Settings record;
  ASSERT_TRUE(other->Save(record));

  // Its own file is not on the supported list.
  auto own = Rebuild(record, Sample("OtherLaser20.ppd"), mNames);
  EXPECT_FALSE(own->IsValidPrinterName());
  ExpectRefused(*own);
  // Given the current, supported printer's file, the header does not match,
  // with or without the list.
  for (CFArrayRef names : {mNames, CFArrayRef(nullptr)}) {
    auto current = Rebuild(record, mSample, names);
    ExpectRefused(*current);
  }
}

TEST_F(RoundTripTest, RecordWithoutItsHeaderOrCutShortIsRefused) {
  int32_t lastControl = 0;
  {
    uint32_t count = 0;
    long size = 4;
    ASSERT_EQ(mRecord.Get(kControlCountTag, kControlCountID, &count, size, true), noErr);
    lastControl = kFirstControlID + int32_t(count) - 1;
  }
  const int32_t modeID = SavedID(*mParsed, "*QDColorMode");

  const struct {
    const char* what;
    std::function<bool(const Item&)> drop;
  } cases[] = {
      {"header check item", [](const Item& i) { return i.tag == kHeaderTag && i.id == kHeaderCheckID; }},
      {"file item", [](const Item& i) { return i.tag == kHeaderTag && i.id == kPPDFileID; }},
      {"*FileVersion", [](const Item& i) { return i.tag == kHeaderTag && i.id == kFileVersionID; }},
      {"*PCFileName", [](const Item& i) { return i.tag == kHeaderTag && i.id == kPCFileNameID; }},
      {"whole header", [](const Item& i) { return i.tag == kHeaderTag; }},
      {"last control", [=](const Item& i) { return i.id == lastControl; }},
      {"a page", [](const Item& i) { return i.id == kFirstPageID + 1; }},
      {"control count", [](const Item& i) { return i.tag == kControlCountTag; }},
      {"a choice of the colour mode",
       [=](const Item& i) { return i.id == modeID * kPopupItemsPerControl + 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = CopyRecord(mRecord, [&](const Item& i) { return !c.drop(i); });
    auto rebuilt = Rebuild(*damaged, mSample, mNames);
    ExpectRefused(*rebuilt);
  }
  // And the whole record is accepted, so each refusal above is the item's.
  auto whole = CopyRecord(mRecord, nullptr);
  EXPECT_TRUE(Rebuild(*whole, mSample, mNames)->IsValidPPD());
}

// Gaps that a rebuild fills in part: an element that lost its marker is left
// out, a record without a shortcut count has no shortcuts, and every other
// saved setting still comes back.
TEST_F(RoundTripTest, GapsAreRebuiltInPart) {
  const int32_t separationsID = SavedID(*mParsed, "*QDSeparations");
  int32_t plainGroupID = 0;
  {
    int32_t id = kFirstGroupID;
    StDisplayOptions all(kDisplayAll);
    for (PPDXGroup* g = mParsed->GetGroups()->First(); g; g = mParsed->GetGroups()->Next(), ++id)
      if (!dynamic_cast<PPDXRollDown*>(g) && !dynamic_cast<PPDXScrollPane*>(g)) plainGroupID = id;
    ASSERT_NE(plainGroupID, 0) << "the sample has a plain group";
  }
  auto without = [](std::vector<std::string> lines, const std::string& start) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(start, 0) == 0; }),
                lines.end());
    return lines;
  };
  auto groupLine = [&](int32_t id) { return mBefore.groups[size_t(id - kFirstGroupID)]; };
  const struct {
    const char* what;
    std::function<bool(const Item&)> drop;
    std::string lostControl, lostGroup;
    bool noShortcuts;
  } cases[] = {
      {"shortcut count", [](const Item& i) { return i.tag == kShortcutTag && i.id == kShortcutCountID; },
       "", "", true},
      {"a control's marker", [=](const Item& i) { return i.tag == kBooleanMarkerTag && i.id == separationsID; },
       "*QDSeparations ", "", false},
      {"a group's marker", [=](const Item& i) { return i.tag == kGroupMarkerTag && i.id == plainGroupID; },
       "", groupLine(plainGroupID), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = CopyRecord(mRecord, [&](const Item& i) { return !c.drop(i); });
    auto rebuilt = Rebuild(*damaged, mSample, mNames);
    ASSERT_TRUE(rebuilt->IsValidPPD());
    Model after = Picture(*rebuilt);
    EXPECT_EQ(after.pages, mBefore.pages);
    EXPECT_EQ(after.controls, c.lostControl.empty() ? mBefore.controls : without(mBefore.controls, c.lostControl));
    // A lost control is missing from its roll-down's line too.
    if (c.lostControl.empty())
      EXPECT_EQ(after.groups, c.lostGroup.empty() ? mBefore.groups : without(mBefore.groups, c.lostGroup));
    else
      EXPECT_EQ(after.groups.size(), mBefore.groups.size());
    if (c.noShortcuts) {
      EXPECT_EQ(after.shortcuts, std::vector<std::string>{"count 0"});
    } else {
      EXPECT_EQ(after.shortcuts, mBefore.shortcuts);
    }
    PPDXPopupControl* mode = rebuilt->GetControls()->FindPopup("*QDColorMode", true);
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->CurrentItem(), nullptr);
    EXPECT_STREQ(*mode->CurrentItem()->mKeyword, "Expert");
  }
  ASSERT_GT(mBefore.shortcuts.size(), 1u) << "the sample has shortcuts";
}

TEST_F(RoundTripTest, DamagedCountsAreRefusedNotFollowed) {
  const struct {
    const char* what;
    uint32_t tag;
    long id;
    uint32_t value;
  } cases[] = {
      {"page count", kPageCountTag, kPageCountID, 9999},
      {"group count", kGroupCountTag, kGroupCountID, 0x7fffffff},
      {"control count", kControlCountTag, kControlCountID, 0xfffffff0},
      {"shortcut count", kShortcutTag, kShortcutCountID, 0x40000000},
      {"choice count", kPopupItemCountTag, SavedID(*mParsed, "*QDColorMode"), 0x7ffffff0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = CopyRecord(mRecord, nullptr, [&](Item& i) {
      if (i.tag == c.tag && i.id == c.id) std::memcpy(i.bytes.data(), &c.value, 4);
    });
    auto rebuilt = Rebuild(*damaged, mSample, mNames);
    ExpectRefused(*rebuilt);
  }
}

TEST_F(RoundTripTest, TruncatedAndRandomRecordsNeverCrash) {
  char** handle = nullptr;
  ASSERT_EQ(mRecord.GetSettingsHandle(&handle), noErr);
  const Size full = GetHandleSize(handle);
  std::vector<char> bytes(*handle, *handle + full);
  DisposeHandle(handle);

  auto rebuildFrom = [&](const std::vector<char>& block) {
    Handle h = NewHandle(Size(block.size()));
    ASSERT_NE(h, nullptr);
    if (!block.empty()) std::memcpy(*h, block.data(), block.size());
    Settings record(h);
    DisposeHandle(h);
    auto rebuilt = Rebuild(record, mSample, mNames);
    // A block that cannot be read whole gives no document.
    if (!record.Valid()) ExpectRefused(*rebuilt);
  };

  for (Size cut : {Size(0), Size(7), full / 3, full / 2, full - 1}) {
    SCOPED_TRACE(cut);
    std::vector<char> block(bytes.begin(), bytes.begin() + cut);
    rebuildFrom(block);
  }

  std::mt19937 random(4242);
  for (int round = 0; round < 20; ++round) {
    std::vector<char> block(size_t(random() % 4096));
    for (char& c : block) c = char(random());
    rebuildFrom(block);
  }

  // Items of a good record with their bytes overwritten at random: the
  // rebuild may take or refuse them, but stays within the record.
  std::vector<Item> items = Items(mRecord);
  for (int round = 0; round < 150; ++round) {
    size_t target = random() % items.size();
    auto changed = CopyRecord(mRecord, nullptr, [&](Item& i) {
      if (i.tag != items[target].tag || i.id != items[target].id) return;
      for (unsigned char& b : i.bytes) b = (unsigned char)random();
    });
    auto rebuilt = Rebuild(*changed, mSample, mNames);
    if (rebuilt->IsValidPPD()) Picture(*rebuilt);
  }
}

}  // namespace
}  // namespace persist_test
