// The server's colour-setting keywords, and their transfer into a parsed PPD
// as "Bidi" popups of the colour roll-down.
#include <cstring>
#include <memory>

#include "CString.h"
#include "HueMasterSession.h"
#include "Localization.h"
#include "LodestarFixture.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"

using namespace lodestartest;

namespace {

// The URL reference made here is released only after the document has been constructed from it. A
// path that gives no URL is passed on as null, so callers judge the outcome by IsValidPPD(). The
// null test before the release is needed because CFRelease must not be given null.
std::unique_ptr<QDXPPD> ParsePPD(const std::string& path) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  return doc;
}

// The check is an EXPECT because a function that returns a value cannot use ASSERT. A document
// that failed to parse is therefore still returned, with the failure recorded.
std::unique_ptr<QDXPPD> SamplePrinter() {
  auto doc = ParsePPD(std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd");
  EXPECT_TRUE(doc->IsValidPPD());
  return doc;
}

// The list keeps the order of the session's map, and the order tests rely on that; sorting here
// would hide what they check.
std::vector<std::string> Keywords(const HueMasterSession* s) {
  std::vector<std::string> out;
  for (auto it = s->KeywordObjectBegin(); it != s->KeywordObjectEnd(); ++it) out.push_back(it->first);
  return out;
}

std::vector<std::string> Values(const KeywordContainer* k) {
  std::vector<std::string> out;
  for (auto it = k->FirstSetting(); it != k->EndSetting(); ++it) out.push_back((*it)->GetValue());
  return out;
}

// Walks the settings in the same order as Values(), so entry i of one list belongs to entry i of
// the other.
std::vector<std::string> DisplayNames(const KeywordContainer* k) {
  std::vector<std::string> out;
  for (auto it = k->FirstSetting(); it != k->EndSetting(); ++it) out.push_back(Text((*it)->GetDisplayName()));
  return out;
}

// Choice keywords and local names of a popup.
std::vector<std::string> Choices(PPDXPopupControl* p, bool names = false) {
  // FirstItem() and NextItem() take no position, so the popup holds it itself; do not start a
  // second walk over the same popup inside this one. An item without a keyword still yields an
  // empty string, which keeps the positions right.
  std::vector<std::string> out;
  for (_PopupItem* i = p->FirstItem(); i; i = p->NextItem())
    out.push_back(names ? Text(i->mLocalName) : std::string(i->mKeyword ? static_cast<const char*>(*i->mKeyword) : ""));
  return out;
}

// The keywords of the last `n` controls added to the document.
std::vector<std::string> LastControls(QDXPPD* doc, size_t n) {
  std::vector<std::string> all;
  const PointerList& list = doc->GetControls()->AllControls();
  for (ConstPointerListItr it = list.Begin(); it != list.End(); ++it)
    all.push_back(static_cast<const PPDXControl*>(*it)->Keyword());
  // The minimum keeps the start inside the vector: asking for more controls than the document has
  // returns all of them.
  return {all.end() - static_cast<long>(std::min(n, all.size())), all.end()};
}

// A default of std::nullopt describes a keyword for which the server reports no default, which is
// different from an empty default text.
vyrelsim::ColorKeyword Keyword(const char* keyword, std::optional<std::string> def,
                               std::vector<std::string> values) {
  return vyrelsim::ColorKeyword{keyword, std::move(def), std::move(values)};
}

// SetUp serves the plain sample before each test. A test that needs other settings calls
// ServeSample again before its first ReadSettings(), because that is where the client connects.
class ColorSettingsTest : public LodestarTest {
 protected:
  void SetUp() override { ServeSample(kColorServer); }

  // The read as the colour plug-in makes it: locale and encoding from the
  // server, then both sessions opened, the settings read, both closed.
  HueMasterSession* ReadSettings() {
    // An existing client is kept, so a second call reads into the same session object. The tests
    // for repeated reads and for reconciling depend on this.
    if (!client) Connect();
    // This comes before the localization session is opened, because the first fetch sets the
    // current encoding and the open sends that encoding to the server.
    client->GetEncodings();
    client->GetLanguages();
    HueMasterSession* session = client->GetHueMasterObject(nullptr);
    EXPECT_NE(nullptr, session);
    if (!session) return nullptr;
    session->OpenSession(kColorDevice);
    Localization* l = client->GetLocalizationObject();
    // The texts are cached before the settings are read, and this session stays open until the
    // read has ended. The tests look at the names only after both sessions are closed, so the
    // containers must hold what they need by then.
    l->OpenSession(0);
    l->CacheStrings();
    session->GetColorSettings();
    l->CloseSession();
    session->CloseSession();
    return session;
  }
};

TEST_F(ColorSettingsTest, EveryKeywordIsReadWithItsLocalizedNameDefaultAndValues) {
  HueMasterSession* s = ReadSettings();
  ASSERT_NE(nullptr, s);
  EXPECT_FALSE(s->IsSessionOpen());
  std::vector<std::string> keywords = Keywords(s);
  ASSERT_EQ(19u, keywords.size());  // eighteen colour keywords and the mixed-media default
  // The map sorts by bytes: '*' is 0x2A and 'U' is 0x55, so the starred keywords come before
  // USEMIXEDMEDIA although the server's own order differs.
  EXPECT_EQ("*QDBlkOverprint", keywords.front());
  EXPECT_EQ("USEMIXEDMEDIA", keywords.back());
  EXPECT_TRUE(std::is_sorted(keywords.begin(), keywords.end()));

  KeywordContainer* rgb = s->GetKeywordObject("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  EXPECT_EQ("RGB Source", Text(rgb->GetLocalizedName()));
  EXPECT_STREQ("QDRGBOverrideDEF", rgb->GetDefaultItem());
  EXPECT_EQ((std::vector<std::string>{"QDRGBOverrideDEF", "NONE", "SRGB", "APPLERGB", "ADOBERGB", "EBU", "OTHER"}),
            Values(rgb));
  EXPECT_EQ((std::vector<std::string>{"Printer's Default", "None", "sRGB (PC)", "Apple Standard", "Adobe RGB (1998)",
                                      "EBU", "Custom"}),
            DisplayNames(rgb));
  // The third setting has the value SRGB and shows as "sRGB (PC)", while its description is the
  // untranslated SRGB.
  EXPECT_STREQ("SRGB", (*(rgb->FirstSetting() + 2))->GetDescription());
  EXPECT_EQ(7, rgb->GetSettingsCount());

  KeywordContainer* mixed = s->GetKeywordObject("USEMIXEDMEDIA");
  ASSERT_NE(nullptr, mixed);
  // The mixed-media entry is a container like the others, but it carries only a default. With no
  // text for it, the localized name falls back to the keyword.
  EXPECT_STREQ("False", mixed->GetDefaultItem());
  EXPECT_EQ(0, mixed->GetSettingsCount());
  EXPECT_EQ("USEMIXEDMEDIA", Text(mixed->GetLocalizedName()));
  EXPECT_EQ(nullptr, s->GetKeywordObject("*Missing"));
}

TEST_F(ColorSettingsTest, UntranslatedKeywordsAndValuesShowThemselvesAndAMissingDefaultIsEmpty) {
  ServeSample(kColorServer, [](vyrelsim::Description& d) {
    d.colorSettings = {Keyword("*QDPlain", std::nullopt, {"V1", "NONE"})};
    d.mixedMediaDefault.reset();
  });
  HueMasterSession* s = ReadSettings();
  ASSERT_EQ((std::vector<std::string>{"*QDPlain"}), Keywords(s));
  KeywordContainer* k = s->GetKeywordObject("*QDPlain");
  EXPECT_EQ("*QDPlain", Text(k->GetLocalizedName()));
  // A missing default reads as an empty string, not as null, and the popup made below takes it
  // over in the same form.
  EXPECT_STREQ("", k->GetDefaultItem());
  // "NONE" has texts only in other keywords' contexts.
  EXPECT_EQ((std::vector<std::string>{"V1", "NONE"}), DisplayNames(k));

  auto doc = SamplePrinter();
  // The constructor does the whole transfer, so the document can be examined while the object is
  // still in scope. It is declared after the document and so is destroyed before it.
  StHueMasterToPPDManager transfer(s, doc.get());
  PPDXPopupControl* popup = doc->GetControls()->FindPopup("*QDPlainBidi", true);
  ASSERT_NE(nullptr, popup);
  EXPECT_STREQ("", popup->GetDefaultKeyword());
  EXPECT_STREQ("*QDPlain", popup->UserName());
}

TEST_F(ColorSettingsTest, KeywordsComeOutOfTheMapAndIntoThePPDInByteOrder) {
  ServeSample(kColorServer, [](vyrelsim::Description& d) {
    // The keywords are served out of order, so the sorted result cannot come from the order in
    // which they arrived.
    d.colorSettings = {Keyword("*B", "b", {"b"}), Keyword("*A", "a", {"a"}), Keyword("*AB", "ab", {"ab"})};
    d.mixedMediaDefault.reset();
  });
  HueMasterSession* s = ReadSettings();
  EXPECT_EQ((std::vector<std::string>{"*A", "*AB", "*B"}), Keywords(s));
  auto doc = SamplePrinter();
  StHueMasterToPPDManager transfer(s, doc.get());
  // The order follows the server keywords, not the finished control keywords. Sorted with the
  // suffix, "*ABBidi" would come before "*ABidi", since 'B' (0x42) is lower than 'i' (0x69) at the
  // fourth character.
  EXPECT_EQ((std::vector<std::string>{"*ABidi", "*ABBidi", "*BBidi"}), LastControls(doc.get(), 3));
}

TEST_F(ColorSettingsTest, AServerWithOnlyAMixedMediaDefaultGivesOnePopupWithoutChoices) {
  ServeSample(kColorServer, [](vyrelsim::Description& d) { d.colorSettings.clear(); });
  HueMasterSession* s = ReadSettings();
  ASSERT_EQ((std::vector<std::string>{"USEMIXEDMEDIA"}), Keywords(s));
  auto doc = SamplePrinter();
  long before = doc->GetControls()->Size();
  StHueMasterToPPDManager transfer(s, doc.get());
  // A keyword without any values still gets its popup, and the default is stored although no item
  // matches it.
  EXPECT_EQ(before + 1, doc->GetControls()->Size());
  PPDXPopupControl* popup = doc->GetControls()->FindPopup("USEMIXEDMEDIABidi", true);
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(0, popup->ItemCount());
  EXPECT_STREQ("False", popup->GetDefaultKeyword());
}

TEST_F(ColorSettingsTest, ReadingAgainReplacesEachContainerAndKeepsKeywordsNoLongerReported) {
  HueMasterSession* s = ReadSettings();
  // This pointer is kept only to compare addresses. The next read puts a new container in its
  // place, so a container pointer must not be followed across a read.
  KeywordContainer* before = s->GetKeywordObject("*QDOutProfile");
  server->EditDescription([](vyrelsim::Description& d) {
    d.colorSettings.erase(d.colorSettings.begin());  // *QDRGBOverride
    for (auto& k : d.colorSettings)
      if (k.keyword == "*QDOutProfile") k.values.push_back("MATTE");
  });
  ReadSettings();
  // The count stays at 19 because a read adds or replaces entries but does not remove the one the
  // server has dropped.
  EXPECT_EQ(19u, Keywords(s).size());
  KeywordContainer* after = s->GetKeywordObject("*QDOutProfile");
  ASSERT_NE(nullptr, after);
  EXPECT_NE(before, after);
  // The profile had five values in the first read, and the added "MATTE" makes six. The dropped
  // *QDRGBOverride below still has the seven from the first read.
  EXPECT_EQ(6, after->GetSettingsCount());
  EXPECT_EQ(7, s->GetKeywordObject("*QDRGBOverride")->GetSettingsCount());
}

TEST_F(ColorSettingsTest, AFailedOpenLeavesTheSessionClosedAndReadsNothing) {
  Connect();
  server->SetFailCall("CLDF_openSession", 10);
  HueMasterSession* s = client->GetHueMasterObject(nullptr);
  // The status the server gives for the failed call comes back unchanged as the result of
  // OpenSession.
  EXPECT_EQ(10, s->OpenSession(kColorDevice));
  EXPECT_FALSE(s->IsSessionOpen());
  s->GetColorSettings();
  EXPECT_TRUE(Keywords(s).empty());
  // Closing a session that is not open succeeds and sends nothing, so callers may close without
  // checking whether the open worked.
  EXPECT_EQ(0, s->CloseSession());
  EXPECT_EQ(0, Count("CLDF_closeSession"));
  // An unknown device is refused by the server the same way.
  server->ClearFaults();
  EXPECT_NE(0, s->OpenSession("No Such Device"));
  // The session keeps the name it was asked to open even when the open fails, so a name alone does
  // not mean an open session.
  EXPECT_STREQ("No Such Device", s->GetSessionName());
}

TEST_F(ColorSettingsTest, ServerTextsAndCountsAreBoundedByTheFieldsAndLoops) {
  std::string longKeyword = "*" + std::string(299, 'K');
  std::string longDefault(300, 'D');
  ServeSample(kColorServer, [&](vyrelsim::Description& d) {
    d.colorSettings.clear();
    std::vector<std::string> values;
    for (int i = 0; i < 300; ++i) values.push_back(std::string("V").append(std::to_string(i)));
    // The long keyword goes in first so that it falls within the keywords that are read; with the
    // 300 that follow, the server offers 301.
    d.colorSettings.push_back(Keyword(longKeyword.c_str(), longDefault, values));
    // Starting at 1000 gives each name four digits, from *K1000 to *K1299, so no two are equal and
    // none replaces another in the map.
    for (int i = 0; i < 300; ++i) d.colorSettings.push_back(Keyword(std::string("*K").append(std::to_string(1000 + i)).c_str(), "x", {"x"}));
    d.mixedMediaDefault.reset();
  });
  HueMasterSession* s = ReadSettings();
  std::vector<std::string> keywords = Keywords(s);
  EXPECT_EQ(static_cast<size_t>(kMaxColorKeywords), keywords.size());
  // The map is keyed by the cut text, the star and 254 letters, so a lookup has to use the cut
  // keyword too.
  KeywordContainer* k = s->GetKeywordObject(longKeyword.substr(0, 255).c_str());
  ASSERT_NE(nullptr, k);
  EXPECT_EQ(255u, std::strlen(k->GetKeyword()));
  EXPECT_EQ(longDefault.substr(0, 255), k->GetDefaultItem());
  EXPECT_EQ(kMaxKeywordValues, k->GetSettingsCount());

  // The control keyword has no limit of its own.
  auto doc = SamplePrinter();
  StHueMasterToPPDManager transfer(s, doc.get());
  // The suffix is added after the cut, giving 255 + 4 = 259 characters.
  EXPECT_NE(nullptr, doc->GetControls()->FindPopup((longKeyword.substr(0, 255) + "Bidi").c_str(), true));
}

TEST_F(ColorSettingsTest, ServerKeywordsBecomeBidiPopupsOfTheColourRollDown) {
  HueMasterSession* s = ReadSettings();
  auto doc = SamplePrinter();
  long before = doc->GetControls()->Size();
  StHueMasterToPPDManager transfer(s, doc.get());
  EXPECT_EQ(before + 19, doc->GetControls()->Size());

  PPDXPopupControl* out = doc->GetControls()->FindPopup("*QDOutProfileBidi", true);
  ASSERT_NE(nullptr, out);
  // The cast gives null if the parent is some other kind of control, and the ASSERT then stops the
  // test before the pointer is used.
  auto* rollDown = dynamic_cast<PPDXRollDown*>(out->GetParent());
  ASSERT_NE(nullptr, rollDown);
  EXPECT_STREQ("VPHueMaster", rollDown->Keyword());
  // The same popup object is reached through the document's list and through the roll-down's own
  // list; it is not a copy.
  EXPECT_EQ(out, rollDown->Controls()->FindPopup("*QDOutProfileBidi", true));
  EXPECT_STREQ("Output Profile", out->UserName());
  EXPECT_EQ((std::vector<std::string>{"DEFAULT_MEDIA", "QDOutProfileDEF", "PLAIN", "COATED", "GLOSSY"}), Choices(out));
  EXPECT_EQ((std::vector<std::string>{"Use Media Defined Profile", "Server Default", "Plain Paper", "Coated Paper",
                                      "Glossy Paper"}),
            Choices(out, true));
  EXPECT_STREQ("QDOutProfileDEF", out->GetDefaultKeyword());
  // Item values count from 1: QDOutProfileDEF is the second choice, so selecting the default gives
  // 2.
  EXPECT_EQ(2, out->GetValue());
  // The PPD's own option is left as it was.
  PPDXPopupControl* own = doc->GetControls()->FindPopup("*QDOutProfile", true);
  ASSERT_NE(nullptr, own);
  EXPECT_NE(out, own);
  EXPECT_EQ(nullptr, doc->GetControls()->FindPopup("*QDOutProfileBidiBidi", false));
}

TEST_F(ColorSettingsTest, AReconcileRebuildsThePopupsFromTheServersNewChoices) {
  HueMasterSession* s = ReadSettings();
  auto doc = SamplePrinter();
  StHueMasterToPPDManager transfer(s, doc.get());
  PPDXPopupControl* out = doc->GetControls()->FindPopup("*QDOutProfileBidi", true);
  ASSERT_NE(nullptr, out);
  // COATED is the fourth item here and differs from the default, so a reconcile that merely reset
  // the popup would be noticed.
  ASSERT_TRUE(out->SetKeywordSelect("COATED", true));
  long count = doc->GetControls()->Size();

  server->EditDescription([](vyrelsim::Description& d) {
    for (auto& k : d.colorSettings)
      if (k.keyword == "*QDOutProfile") {
        k.values = {"PLAIN", "COATED", "MATTE"};
        k.defaultValue = "PLAIN";
      }
    // A keyword the document has no popup for yet is not added by a reconcile.
    d.colorSettings.push_back(Keyword("*QDNewOption", "A", {"A", "B"}));
  });
  // The reconcile works from what the session holds, so the changed description has to be read
  // again first.
  ReadSettings();
  StResyncHuemasterToPPDManager resync(s, doc.get());
  EXPECT_EQ(count, doc->GetControls()->Size());
  // The popup object stays the same and only its contents are rebuilt, so pointers to it remain
  // usable after a reconcile.
  EXPECT_EQ(out, doc->GetControls()->FindPopup("*QDOutProfileBidi", true));
  EXPECT_EQ((std::vector<std::string>{"PLAIN", "COATED", "MATTE"}), Choices(out));
  EXPECT_STREQ("PLAIN", out->GetDefaultKeyword());
  // COATED has moved from position 4 to position 2, so the selection is carried over by keyword
  // and not by number.
  EXPECT_EQ(2, out->GetValue());  // the user's choice is kept
  EXPECT_EQ(nullptr, doc->GetControls()->FindPopup("*QDNewOptionBidi", true));
}

TEST_F(ColorSettingsTest, ATransferTheDocumentRefusesLeavesItUnchanged) {
  HueMasterSession* s = ReadSettings();
  // A document without a text converter makes no popups.
  QDXPPD empty(3);
  StHueMasterToPPDManager none(s, &empty);
  // A document built without a file may have no control list at all, which counts as no controls.
  EXPECT_EQ(0, empty.GetControls() ? empty.GetControls()->Size() : 0);

  // A server keyword whose control keyword is taken by an on/off option.
  server->EditDescription([](vyrelsim::Description& d) {
    d.colorSettings = {Keyword("*QDSpotColors", "ON", {"ON", "OFF"})};
  });
  ReadSettings();
  auto doc = ParsePPD(std::string(QDX_TEST_DIR) + "/fixtures/bidi-boolean.ppd");
  ASSERT_TRUE(doc->IsValidPPD());
  long count = doc->GetControls()->Size();
  // Both managers run before the controls are counted. The session holds 19 keywords,
  // *QDSpotColors among them, so 19 - 1 = 18 popups are added by the create and none by the
  // reconcile.
  StHueMasterToPPDManager transfer(s, doc.get());
  StResyncHuemasterToPPDManager resync(s, doc.get());
  EXPECT_EQ(nullptr, doc->GetControls()->FindPopup("*QDSpotColorsBidi", true));
  EXPECT_NE(nullptr, doc->GetControls()->FindBoolean("*QDSpotColorsBidi", true));
  // Only the keywords that are not taken (the other server keywords kept from
  // the first read, and the mixed-media default) were added.
  EXPECT_EQ(count + 18, doc->GetControls()->Size());
}

TEST_F(ColorSettingsTest, AUserInterfaceNameIsCutToWholeCharactersOf255Bytes) {
  std::string longName(300, 'n');
  ServeSample(kColorServer, [&](vyrelsim::Description& d) {
    d.colorSettings = {Keyword("*QDLong", "A", {"A"})};
    d.localization.push_back({std::nullopt, "*QDLong", longName, ""});
    d.mixedMediaDefault.reset();
  });
  HueMasterSession* s = ReadSettings();
  auto doc = SamplePrinter();
  StHueMasterToPPDManager transfer(s, doc.get());
  PPDXPopupControl* popup = doc->GetControls()->FindPopup("*QDLongBidi", true);
  ASSERT_NE(nullptr, popup);
  // Each 'n' takes one byte, so the 300 letters are cut to exactly 255 characters.
  EXPECT_EQ(longName.substr(0, 255), popup->UserName());
}

}  // namespace
