// Popups for the print server's options: made in the colour roll-down,
// brought up to date from later reads, never made twice, and what the
// document takes over from its caller in each case.
#include <initializer_list>
#include <utility>

#include "PPDXErrors.h"
#include "PersistFixture.h"

namespace persist_test {
namespace {

// Choices as the server client hands them over: option keyword and a
// display name, no code.
PointerList* NewItems(std::initializer_list<const char*> keywords) {
  auto* items = new PointerList;
  for (const char* k : keywords) {
    auto* item = new _PopupItem;
    item->mKeyword = new CString(k);
    std::string name = std::string("Name of ") + k;
    item->mLocalName = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
    items->PushBack(item);
  }
  return items;
}

// Choices and a default that stay the test's: deleted at the end of scope
// unless the document took them.
struct Offer {
  Offer(std::initializer_list<const char*> keywords, const char* defaultKeyword)
      : items(NewItems(keywords)), defaultKeyword(new CString(defaultKeyword)) {}
  ~Offer() {
    for (PointerListItr it = items->Begin(); it != items->End(); ++it)
      delete static_cast<_PopupItem*>(const_cast<void*>(*it));
    delete items;
    delete defaultKeyword;
  }
  // The document has the default; the list it left is still ours.
  CString* GiveDefault() { return std::exchange(defaultKeyword, nullptr); }
  Offer(const Offer&) = delete;
  Offer& operator=(const Offer&) = delete;

  PointerList* items;
  CString* defaultKeyword;
};

std::vector<std::string> Choices(PPDXPopupControl* popup) {
  std::vector<std::string> out;
  for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem())
    out.push_back(static_cast<const char*>(*item->mKeyword));
  return out;
}

std::string Current(PPDXPopupControl* popup) {
  _PopupItem* item = popup->CurrentItem();
  return item && item->mKeyword ? static_cast<const char*>(*item->mKeyword) : "<none>";
}

long ErrorCount(QDXPPD& doc, int code, const char* keyword) {
  long n = 0;
  PPDXErrors* errors = doc.GetErrors();
  for (PPDXErrorObj* e = errors ? errors->First() : nullptr; e; e = errors->Next())
    if (e->Code() == code && e->Keyword() && std::strcmp(e->Keyword(), keyword) == 0) ++n;
  return n;
}

// One fetch as the server client runs it: the popups made when the document
// holds none yet, then every popup rebuilt from fresh choices.
void Fetch(QDXPPD& doc, bool create) {
  const struct {
    const char* keyword;
    const char* name;
    std::initializer_list<const char*> choices;
    const char* defaultKeyword;
  } options[] = {
      {"RGBSourceBidi", "RGB Source", {"sRGB", "AdobeRGB", "AppleRGB"}, "sRGB"},
      {"OutProfileBidi", "Output Profile", {"Plain", "Coated"}, "Coated"},
  };
  if (create) {
    for (const auto& o : options) {
      Offer offer(o.choices, o.defaultKeyword);
      if (doc.PPDCreatePopupMenu("VPHueMaster", o.keyword, o.name, *offer.items, offer.defaultKeyword)) {
        EXPECT_TRUE(offer.items->Empty());
        offer.GiveDefault();
      }
    }
  }
  for (const auto& o : options) {
    Offer offer(o.choices, o.defaultKeyword);
    bool taken = doc.PPDReconcilePopupMenu(o.keyword, o.name, *offer.items, offer.defaultKeyword);
    EXPECT_TRUE(taken) << o.keyword;
    if (taken) offer.GiveDefault();
  }
}

class ServerPopupsTest : public PersistTest {
 protected:
  // A colour printer whose "VPHueMaster" is declared but never made a
  // roll-down: kept as a plain group with orphans on, gone without.
  std::string PlainColourGroup() {
    return WriteFile(
        "*PPD-Adobe: \"4.3\"\n*FileVersion: \"1.0\"\n*PCFileName: \"VYHM550C.PPD\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
        "*%QDXPropPage Page/Page: \"True\"\n*%QDXGroupName Pane/Pane: \"True\"\n"
        "*%QDXGroupName RD/Roll: \"True\"\n*%QDXGroupName VPHueMaster/Color: \"True\"\n"
        "*%QDXParent Pane/Page: \"True|Scrollpane\"\n*%QDXParent RD/Pane: \"True|Rolldown\"\n"
        "*%QDXFlags *Sep: \"Setup\"\n*%QDXGroup *Sep: RD\n*OpenUI *Sep/Sep: Boolean\n"
        "*DefaultSep: False\n*Sep True/On: \"on\"\n*Sep False/Off: \"off\"\n*CloseUI: *Sep\n");
  }
};

TEST_F(ServerPopupsTest, CreatedInTheColourRollDown) {
  auto doc = ParsePath(mSample);
  auto* hue = dynamic_cast<PPDXRollDown*>(doc->GetGroups()->Find("VPHueMaster", true));
  ASSERT_NE(hue, nullptr);
  const long before = hue->Controls()->Size();

  Offer offer({"sRGB", "AdobeRGB"}, "AdobeRGB");
  PPDXPopupControl* popup =
      doc->PPDCreatePopupMenu("VPHueMaster", "RGBSourceBidi", "RGB Source", *offer.items, offer.defaultKeyword);
  ASSERT_NE(popup, nullptr);
  offer.GiveDefault();
  EXPECT_TRUE(offer.items->Empty());

  EXPECT_EQ(popup->GetParent(), hue);
  EXPECT_EQ(hue->Controls()->Size(), before + 1);
  EXPECT_EQ(doc->GetControls()->FindPopup("RGBSourceBidi", true), popup);
  EXPECT_EQ(ErrorCount(*doc, 29, "RGBSourceBidi"), 0);
  EXPECT_TRUE(popup->IsVisible());
  EXPECT_FALSE(popup->CanSelectMultipleItems());
  EXPECT_EQ(Utf8(popup->CFStringUserName()), "RGB Source");
  EXPECT_EQ(Choices(popup), (std::vector<std::string>{"sRGB", "AdobeRGB"}));
  EXPECT_EQ(Current(popup), "AdobeRGB");
  EXPECT_EQ(popup->GetValue(), 2);
}

TEST_F(ServerPopupsTest, ReconcileReplacesChoicesAndDefaultKeepingTheUsersChoice) {
  auto doc = ParsePath(mSample);
  Offer first({"sRGB", "AdobeRGB", "AppleRGB"}, "sRGB");
  PPDXPopupControl* popup =
      doc->PPDCreatePopupMenu("VPHueMaster", "RGBSourceBidi", "RGB Source", *first.items, first.defaultKeyword);
  ASSERT_NE(popup, nullptr);
  first.GiveDefault();
  ASSERT_TRUE(popup->SetKeywordSelect("AppleRGB", true));

  const struct {
    const char* what;
    std::initializer_list<const char*> choices;
    const char* defaultKeyword;
    const char* name;
    std::vector<std::string> expectChoices;
    const char* expectCurrent;
  } cases[] = {
      {"choices changed, user's choice still offered", {"AppleRGB", "ECIRGB"}, "ECIRGB", "RGB Source",
       {"AppleRGB", "ECIRGB"}, "AppleRGB"},
      {"user's choice gone: the new default", {"sRGB", "ECIRGB"}, "ECIRGB", "RGB Input",
       {"sRGB", "ECIRGB"}, "ECIRGB"},
      {"default changed", {"sRGB", "ECIRGB"}, "sRGB", "RGB Input", {"sRGB", "ECIRGB"}, "ECIRGB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Offer offer(c.choices, c.defaultKeyword);
    ASSERT_TRUE(doc->PPDReconcilePopupMenu("RGBSourceBidi", c.name, *offer.items, offer.defaultKeyword));
    offer.GiveDefault();
    EXPECT_TRUE(offer.items->Empty());
    EXPECT_EQ(Choices(popup), c.expectChoices);
    EXPECT_EQ(Current(popup), c.expectCurrent);
    EXPECT_STREQ(popup->GetDefaultKeyword(), c.defaultKeyword);
    EXPECT_EQ(Utf8(popup->CFStringUserName()), c.name);
  }
}

TEST_F(ServerPopupsTest, ReconcileOfAKeywordWithoutPopupTakesNothing) {
  auto doc = ParsePath(mSample);
  const size_t controls = doc->GetControls()->Size();
  for (const char* keyword : {"NoSuchBidi", "*QDSeparations", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(keyword ? keyword : "(null)");
    // Both stay the caller's: the Offer deletes them.
    Offer offer({"A", "B"}, "A");
    EXPECT_FALSE(doc->PPDReconcilePopupMenu(keyword, "Name", *offer.items, offer.defaultKeyword));
    EXPECT_EQ(offer.items->Size(), 2);
  }
  EXPECT_EQ(doc->GetControls()->Size(), controls);
  EXPECT_NE(doc->GetControls()->FindBoolean("*QDSeparations", true), nullptr);
}

TEST_F(ServerPopupsTest, PopupWithoutCurrentChoiceAdoptsOnlyTheDefault) {
  auto doc = ParsePath(mSample);
  // A server option with a default but no choices.
  Offer empty({}, "ON");
  PPDXPopupControl* popup =
      doc->PPDCreatePopupMenu("VPHueMaster", "USEMIXEDMEDIABidi", "Mixed Media", *empty.items, empty.defaultKeyword);
  ASSERT_NE(popup, nullptr);
  empty.GiveDefault();
  ASSERT_EQ(popup->CurrentItem(), nullptr);

  // The rebuild refuses: the default is the popup's now, the choices ours.
  Offer offer({"ON", "OFF"}, "OFF");
  EXPECT_FALSE(doc->PPDReconcilePopupMenu("USEMIXEDMEDIABidi", "Mixed Media", *offer.items, offer.defaultKeyword));
  offer.GiveDefault();
  EXPECT_EQ(offer.items->Size(), 2);
  EXPECT_STREQ(popup->GetDefaultKeyword(), "OFF");

  // Made again: the same popup answers, and it has taken both (the choices
  // it could not use are gone).
  Offer again({"ON", "OFF"}, "ON");
  EXPECT_EQ(doc->PPDCreatePopupMenu("VPHueMaster", "USEMIXEDMEDIABidi", "Mixed Media", *again.items,
                                    again.defaultKeyword),
            popup);
  again.GiveDefault();
  EXPECT_TRUE(again.items->Empty());
  EXPECT_STREQ(popup->GetDefaultKeyword(), "ON");
}

TEST_F(ServerPopupsTest, RepeatedFetchesDoNotMultiplyPopups) {
  const struct {
    const char* what;
    std::string path;
    _PARSE_OPTIONS_ options;
    bool rollDown;
  } cases[] = {
      {"colour roll-down", mSample, 3, true},
      {"colour group is a plain group", PlainColourGroup(), 3, false},
      {"no colour group at all", PlainColourGroup(), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = ParsePath(c.path, c.options);
    ASSERT_NE(doc->GetTextConverter(), nullptr);
    const long before = doc->GetControls()->Size();
    // Each fetch makes the popups when the document has none; a fetch that
    // makes them again anyway must find them.
    for (int fetch = 0; fetch < 3; ++fetch) {
      QDXPPD::Options(fetch == 2 ? kDisplayVisibleParented : kDisplayAll);
      Fetch(*doc, true);
    }
    QDXPPD::Options(mSavedMode);
    EXPECT_EQ(doc->GetControls()->Size(), before + 2);
    EXPECT_EQ(ErrorCount(*doc, 29, "RGBSourceBidi"), c.rollDown ? 0 : 1);

    PPDXPopupControl* popup = doc->GetControls()->FindPopup("OutProfileBidi", true);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Current(popup), "Coated");
    if (c.rollDown) {
      EXPECT_STREQ(popup->GetParent()->Keyword(), "VPHueMaster");
    } else {
      // Outside the hierarchy: shown only in the modes that do not ask for
      // a parent, yet found by the fetch in every mode.
      EXPECT_EQ(popup->GetParent(), nullptr);
      StDisplayOptions parented(kDisplayVisibleParented);
      CNTL_TYPE type;
      EXPECT_EQ(doc->GetControls()->Find("OutProfileBidi", type, true), nullptr);
    }
  }
}

TEST_F(ServerPopupsTest, NothingIsMadeWithoutConverterGroupOrName) {
  auto withConverter = ParsePath(mSample);
  auto withoutConverter = ParsePath(WriteFile("*PPD-Adobe: \"4.3\"\n*PCFileName: \"VYHM550C.PPD\"\n"));
  ASSERT_EQ(withoutConverter->GetTextConverter(), nullptr);
  const struct {
    const char* what;
    QDXPPD* doc;
    const char* group;
    const char* keyword;
    const char* name;
  } cases[] = {
      {"no converter", withoutConverter.get(), "VPHueMaster", "ABidi", "A"},
      {"no group", withConverter.get(), nullptr, "ABidi", "A"},
      {"no display name", withConverter.get(), "VPHueMaster", "ABidi", nullptr},
      {"no keyword", withConverter.get(), "VPHueMaster", nullptr, "A"},
      {"keyword of a Boolean", withConverter.get(), "VPHueMaster", "*QDSeparations", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = c.doc->GetControls()->Size();
    Offer offer({"X", "Y"}, "X");
    EXPECT_EQ(c.doc->PPDCreatePopupMenu(c.group, c.keyword, c.name, *offer.items, offer.defaultKeyword), nullptr);
    EXPECT_EQ(offer.items->Size(), 2);
    EXPECT_EQ(c.doc->GetControls()->Size(), before);
  }
}

TEST_F(ServerPopupsTest, SavedServerPopupsComeBackAndAreFoundAgain) {
  auto doc = ParsePath(mSample);
  Fetch(*doc, true);
  PPDXPopupControl* made = doc->GetControls()->FindPopup("RGBSourceBidi", true);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->SetKeywordSelect("AppleRGB", true));
  Settings record;
  ASSERT_TRUE(doc->Save(record));

  auto rebuilt = Rebuild(record, mSample, mNames);
  ASSERT_TRUE(rebuilt->IsValidPPD());
  ExpectSameModel(Picture(*doc), Picture(*rebuilt));
  const long controls = rebuilt->GetControls()->Size();
  Fetch(*rebuilt, true);
  EXPECT_EQ(rebuilt->GetControls()->Size(), controls);
  PPDXPopupControl* back = rebuilt->GetControls()->FindPopup("RGBSourceBidi", true);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Current(back), "AppleRGB");
  EXPECT_STREQ(back->GetParent()->Keyword(), "VPHueMaster");
}

}  // namespace
}  // namespace persist_test
