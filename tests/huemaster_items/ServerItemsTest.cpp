// Colour items from the sample colour server run in-process: the exchange
// and its progress, the server popups and plain rows, the dynamic-option
// snippet, the device links, and every server fault ending in an error code.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../lodestar/LodestarFixture.h"
#include "DeviceLinkList.h"
#include "HuemasterBIDIItem.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterErrors.h"
#include "HuemasterItemsFixture.h"
#include "Lodestar.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "PSStringEscape.h"

using hmtest::RecordingHandler;
using hmtest::Report;
using hmtest::Str;

namespace {

using Link = std::tuple<int, int, int, std::string>;  // type, first, second, name

class ServerItemsTest : public lodestartest::LodestarTest {
 protected:
  void SetUp() override { ServeSample(lodestartest::kColorServer); }
  // The list goes first, while the server it talks to is still up. The timeout is a variable of
  // the whole process and would otherwise carry over into later tests.
  void TearDown() override {
    list.reset();
    LodestarTest::TearDown();
    unsetenv("VT10_TIMEOUT_MS");
  }

  // A fresh printer (the sample one unless another is given) and a server-backed list over it.
  HuemasterBIDIItemList* Build(const char* address = "127.0.0.1", bool links = true,
                               std::unique_ptr<QDXPPD> printer = nullptr) {
    // The old list is destroyed before the document and the handler it was built on are replaced.
    list.reset();
    doc = printer ? std::move(printer) : hmtest::SamplePrinter();
    handler = std::make_unique<RecordingHandler>();
    // The constructor runs the whole exchange with the server. Faults and changed choices must be
    // set up before this line, and the result can be read right after it.
    list = std::make_unique<HuemasterBIDIItemList>(doc.get(), address, handler.get(), links);
    return list.get();
  }

  // Looks for the plain keyword, without the "Bidi" ending, and passes over items that are not
  // server items. A miss fails the test and returns null.
  HuemasterBIDIItem* ServerItem(const char* keyword) {
    for (HuemasterItem* i = list->firstItem(); i; i = i->nextItem())
      if (auto* b = dynamic_cast<HuemasterBIDIItem*>(i); b && Str(b->getFeatureKeyword()) == keyword) return b;
    ADD_FAILURE() << "no server item " << keyword;
    return nullptr;
  }

  // Collected as a set because the order of the links does not matter. Missing and empty link
  // lists both give an empty set, so tests that care ask GetDeviceLinkList() directly.
  std::set<Link> Links() const {
    std::set<Link> out;
    DeviceLinkList* links = list->GetDeviceLinkList();
    for (LinkElement_Dual* e = links ? links->first() : nullptr; e; e = e->next()) {
      auto* l = static_cast<DeviceLinkItem*>(e);
      out.insert({l->getType(), l->getFirst(), l->getSecond(), hmtest::Text(l->getName())});
    }
    return out;
  }

  // Changes the choices the server offers for one keyword from now on.
  void EditChoices(const char* keyword, const std::function<void(std::vector<std::string>&)>& edit) {
    // Changes the server's description alone. A list already built keeps its choices until
    // refreshLodestarData() or a new Build().
    server->EditDescription([&](vyrelsim::Description& d) {
      for (auto& k : d.colorSettings)
        if (k.keyword == keyword) edit(k.values);
    });
  }

  static std::string Snippet(HuemasterItem* item) {
    // The first pass gives the negated length, so n is positive when there is code and 0 when
    // there is none; the string then stays empty.
    int n = -item->getFeaturePostScript(nullptr, 0);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) item->getFeaturePostScript(reinterpret_cast<unsigned char*>(s.data()), n);
    return s;
  }

  // The list is declared last of the three and so destroyed first, ahead of the handler and
  // document it points to.
  std::unique_ptr<QDXPPD> doc;
  std::unique_ptr<RecordingHandler> handler;
  std::unique_ptr<HuemasterBIDIItemList> list;
};

}  // namespace

TEST_F(ServerItemsTest, TheServerExchangeBuildsServerItemsAndThePlainRows) {
  Build();
  ASSERT_TRUE(list->isValid());
  EXPECT_EQ(kHuemasterNoErr, list->getHuemasterErr());
  EXPECT_STREQ(lodestartest::kColorDevice, list->GetDeviceName());
  // A full exchange reports its start with code 4, five updates and its end with code 5; the
  // repeated update 4 is expected too. There is no 'r' report among them.
  EXPECT_EQ((std::vector<Report>{{'i', 0, 0}, {'s', 4, 0}, {'u', 1, 0}, {'u', 2, 0}, {'u', 3, 0}, {'u', 4, 0},
                                 {'u', 4, 0}, {'e', 5, 0}}),
            handler->reports());

  // One server item per expert keyword, and the plain custom-RGB rows beside them.
  std::vector<int> serverRows, plainRows;
  // The row of each item goes into one of two groups, depending on whether the server or just the
  // PPD supplies its choices.
  for (HuemasterItem* i = list->firstItem(); i; i = i->nextItem()) {
    auto* b = dynamic_cast<HuemasterBIDIItem*>(i);
    (b ? serverRows : plainRows).push_back(i->getIndex());
    if (b) {
      EXPECT_EQ(std::string(b->getFeatureKeyword()) + "Bidi", b->getBidiFeatureKeyword());
      EXPECT_EQ(ExpertColorKeywords::findHuemasterKeywordIdx(b->getFeatureKeyword()), b->getIndex());
    }
  }
  // Counting both groups together shows that every expert row has exactly one item, so a row
  // served by the server has no plain item as well.
  std::multiset<int> all(serverRows.begin(), serverRows.end());
  for (int row = 1; row <= kLastExpertRow; ++row) EXPECT_EQ(1u, all.count(row)) << row;
  EXPECT_EQ((std::vector<int>{14, 15, 16}), plainRows);

  HuemasterBIDIItem* out = ServerItem("*QDOutProfile");
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(4, out->getIndex());
  EXPECT_STREQ("*QDOutProfileBidi", out->getBidiFeatureKeyword());
  EXPECT_TRUE(out->isSpecialBidiKeyword());
  EXPECT_EQ(5, out->itemCount());
  // The default is checked by its keyword because its position depends on the order in which the
  // server lists the choices.
  EXPECT_STREQ("QDOutProfileDEF", out->getNthKeyword(static_cast<int>(out->getDefaultValue())));

  // The plain popups by row: every expert row, whether or not it is an item.
  for (int row = 1; row <= kLastExpertRow; ++row)
    EXPECT_EQ(doc->GetControls()->FindPopup(gHuemasterKeywords[row], true), list->getIndexPPDControl(row)) << row;
  // Rows 19 and 24 are in the keyword table but are not expert rows, so they have no popup here.
  for (int row : {-1, 0, 19, 24}) EXPECT_EQ(nullptr, list->getIndexPPDControl(row)) << row;

  // Keywords as the list's items answer to them.
  EXPECT_STREQ("*QDOutProfile", list->Keyword("*QDOutProfileBidi"));
  EXPECT_STREQ("*QDOutProfile", list->Keyword("*QDOutProfile"));
  // Removing the ending from "Bidi" leaves nothing. The answer is an empty string and not null, as
  // it is for a null keyword.
  EXPECT_STREQ("", list->Keyword("Bidi"));
  EXPECT_STREQ("", list->Keyword(nullptr));
  EXPECT_TRUE(list->itemIsAvailable("*QDSpotColorsBidi"));
  // The ending is not enough: the keyword under it has to belong to one of the list's items, and
  // the colour mode does not.
  EXPECT_FALSE(list->itemIsAvailable("*QDColorModeBidi"));
  // Both flags start false, so the true values must come from the call, which here gets no
  // document of its own.
  bool expert = false, server = false;
  list->verifyHuemasterKeywords(nullptr, expert, server);
  EXPECT_TRUE(expert);
  EXPECT_TRUE(server);
}

TEST_F(ServerItemsTest, RowsOneToFourWriteTheDynamicOptionSnippetAndTheOthersTheirPopupsCode) {
  Build();
  ASSERT_TRUE(list->isValid());
  HuemasterBIDIItem* rgb = ServerItem("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  // The choice is picked by keyword, as its position is up to the server.
  rgb->setValue(rgb->getValueByKeyword("SRGB"));
  const std::string expected =
      "%%BeginFeature: *QDRGBOverride SRGB\n"
      " /VRVsetDynamicOption where\n"
      "        { pop (*QDRGBOverride) (SRGB) VRVsetDynamicOption } if\n"
      "%%EndFeature\n";
  // The snippet names the plain keyword, not the one with the "Bidi" ending.
  EXPECT_EQ(expected, Snippet(rgb));

  // Negated for no buffer and for one too small (left unfilled); the length for an exact fit.
  const int n = static_cast<int>(expected.size());
  std::vector<unsigned char> buffer(expected.size() + 2, 0xAA);
  EXPECT_EQ(-n, rgb->getBidiPostScript(nullptr, 0));
  // A buffer that is too small gives the negated length, so the sign tells whether the buffer was
  // filled. A plain PPD item's getFeaturePostScript gives the positive length in the same case.
  EXPECT_EQ(-n, rgb->getBidiPostScript(buffer.data(), n - 1));
  for (unsigned char b : buffer) ASSERT_EQ(0xAA, b);
  EXPECT_EQ(n, rgb->getBidiPostScript(buffer.data(), n));
  EXPECT_EQ(expected, std::string(buffer.begin(), buffer.begin() + n));
  EXPECT_EQ(0xAA, buffer[expected.size()]);

  // No current choice, no snippet.
  rgb->setValue(0);
  EXPECT_EQ(0, rgb->getBidiPostScript(nullptr, 0));

  // Row 7 goes through its popup like any PPD option.
  HuemasterBIDIItem* spot = ServerItem("*QDSpotColors");
  ASSERT_NE(nullptr, spot);
  EXPECT_FALSE(spot->isSpecialBidiKeyword());
  PPDXControl* popup = spot->getPPDXControl();
  std::string own(static_cast<size_t>(popup->PostScript(nullptr)), '\0');
  popup->PostScript(reinterpret_cast<unsigned char*>(own.data()));
  // For rows after the fourth the item passes on its popup's own feature block, and the check
  // below shows that this block carries the "Bidi" keyword.
  EXPECT_EQ(own, Snippet(spot));
  EXPECT_EQ(0u, own.find("%%BeginFeature: *QDSpotColorsBidi "));
}

TEST_F(ServerItemsTest, AValueWithPostScriptSpecialCharactersIsEscapedInsideTheString) {
  const std::string odd = "A(B\\C\nD)\rE";
  // The choice is added to the server's list before Build(), so it arrives the way any server
  // value does.
  EditChoices("*QDRGBOverride", [&](std::vector<std::string>& values) { values.push_back(odd); });
  Build();
  ASSERT_TRUE(list->isValid());
  HuemasterBIDIItem* rgb = ServerItem("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  uint32_t position = rgb->getValueByKeyword(odd.c_str());
  // 0 would mean that the value was not found, and setting it would clear the selection instead.
  ASSERT_NE(0u, position);
  rgb->setValue(position);
  // The value appears twice under different rules. In the %% comment line the line feed and the
  // carriage return become spaces, because a line break there would end the comment and leave the
  // rest to be read as PostScript. Inside the parentheses each special byte is escaped, so the
  // string still stands for the original bytes.
  EXPECT_EQ(
      "%%BeginFeature: *QDRGBOverride A(B\\C D) E\n"
      " /VRVsetDynamicOption where\n"
      "        { pop (*QDRGBOverride) (A\\(B\\\\C\\012D\\)\\015E) VRVsetDynamicOption } if\n"
      "%%EndFeature\n",
      Snippet(rgb));
}

TEST(PSStringEscapeTest, SpecialBytesAreEscapedAndABoundedCopyStopsAtAWholeEscape) {
  struct Case {
    std::string in, out;
  };
  // Bytes above 127 pass through unchanged: the two UTF-8 bytes of the accented letter stay as
  // they are.
  for (const Case& c : {Case{"plain", "plain"}, Case{"(x)", "\\(x\\)"}, Case{"a\\b", "a\\\\b"},
                        Case{"l\nf", "l\\012f"}, Case{"c\rr", "c\\015r"}, Case{"", ""},
                        Case{"caf\xC3\xA9", "caf\xC3\xA9"}}) {
    EXPECT_EQ(c.out, EscapePSString(c.in.c_str())) << c.in;
    char buffer[64];
    // The bounded form takes the input's length and must agree with the form that returns a
    // string.
    EXPECT_EQ(static_cast<int>(c.out.size()), EscapePSString(buffer, sizeof buffer, c.in.data(), c.in.size()));
    EXPECT_EQ(c.out, buffer);
  }
  EXPECT_EQ("", EscapePSString(nullptr));
  // Room for "a" and part of "\012": the escape is left out whole.
  char small[4] = "xyz";
  // "a", the four bytes of the escape and the terminator would need 6 bytes, and there are 4. The
  // copy ends at the escape and does not go on to "b".
  EXPECT_EQ(1, EscapePSString(small, sizeof small, "a\nb", 3));
  EXPECT_STREQ("a", small);
  // A null buffer gives 0 whatever size is passed with it.
  EXPECT_EQ(0, EscapePSString(nullptr, 10, "a", 1));
  char one[1] = {'x'};
  // A single byte has room for the terminator alone, so nothing is copied but the result is still
  // a valid string.
  EXPECT_EQ(0, EscapePSString(one, 1, "abc", 3));
  EXPECT_EQ('\0', one[0]);
}

TEST_F(ServerItemsTest, DeviceLinksAreFoundForEveryPairOfChoicesByPosition) {
  Build();
  ASSERT_TRUE(list->isValid());
  ASSERT_TRUE(list->isDeviceLinkEnabled());
  // Each entry holds the link's kind, the position of the source choice, the position of the
  // output choice and the link's name. {kRGBDeviceLink, 3, 5} is the third RGB source with the
  // fifth output profile.
  const std::set<Link> expected = {
      {kRGBDeviceLink, 3, 5, "sRGB to Glossy Paper"},  // SRGB, GLOSSY (localized by the server)
      {kRGBDeviceLink, 3, 4, "sRGB to Coated"},
      {kRGBDeviceLink, 5, 5, "Adobe RGB to Glossy"},
      {kCMYKDeviceLink, 4, 3, "SWOP to Plain"},
      {kCMYKDeviceLink, 6, 5, "ISO Coated v2 on Glossy Paper"},
      {kCMYKDeviceLink, 7, 4, "GRACoL to Coated"},
  };
  EXPECT_EQ(expected, Links());

  HuemasterBIDIItem* rgb = ServerItem("*QDRGBOverride");
  HuemasterBIDIItem* sim = ServerItem("*QDSimulation");
  HuemasterBIDIItem* out = ServerItem("*QDOutProfile");
  ASSERT_TRUE(rgb && sim && out);
  rgb->setValue(3);
  out->setValue(5);
  sim->setValue(6);
  // The lookup goes by what the two items have selected at that moment: 3 and 5 lead to the first
  // link in the set. The name is not released here, as opposed to strings that are handed over to
  // the caller.
  EXPECT_EQ("sRGB to Glossy Paper", hmtest::Text(list->RGBDeviceLinkExists(rgb, out)));
  EXPECT_EQ("ISO Coated v2 on Glossy Paper", hmtest::Text(list->CMYKDeviceLinkExists(sim, out)));
  // No link in the set joins RGB source 3 with output 3, so the lookup must now answer null.
  out->setValue(3);
  EXPECT_EQ(nullptr, list->RGBDeviceLinkExists(rgb, out));
  EXPECT_EQ(nullptr, list->RGBDeviceLinkExists(nullptr, out));
  EXPECT_EQ(nullptr, list->CMYKDeviceLinkExists(sim, nullptr));

  // Missing items or items without a control are refused.
  HuemasterPPDItem bare(nullptr);
  EXPECT_EQ(kHuemasterParamErr, list->GetRGBProfileDeviceLinks(nullptr, out, nullptr));
  EXPECT_EQ(kHuemasterParamErr, list->GetCMYKSimulationDeviceLinks(&bare, out, nullptr));

  // Without device links wanted there is no list at all.
  Build("127.0.0.1", false);
  ASSERT_TRUE(list->isValid());
  EXPECT_EQ(nullptr, list->GetDeviceLinkList());
  // The items are looked up again because Build() destroyed the earlier list and its items with
  // it.
  EXPECT_EQ(nullptr, list->RGBDeviceLinkExists(ServerItem("*QDRGBOverride"), ServerItem("*QDOutProfile")));
}

TEST_F(ServerItemsTest, EveryPairOfSourceAndOutputChoicesIsAskedOnceWithPositionsFromOne) {
  EditChoices("*QDRGBOverride", [](std::vector<std::string>& values) { values = {"SRGB", "ADOBERGB"}; });
  EditChoices("*QDOutProfile", [](std::vector<std::string>& values) { values = {"PLAIN", "COATED", "GLOSSY"}; });
  server->EditDescription([](vyrelsim::Description& d) {
    // erase returns the iterator after the removed element, so the loop steps forward itself only
    // when it keeps one.
    for (auto it = d.colorSettings.begin(); it != d.colorSettings.end();)
      it = it->keyword == "*QDSimulation" ? d.colorSettings.erase(it) : it + 1;
  });
  Build();
  ASSERT_TRUE(list->isValid());
  // Two descriptions mapped per pair, six pairs; no simulation item, so no CMYK pairs.
  EXPECT_EQ(12, Count("ICCM_mapDescriptionToProfile"));
  // The positions follow the shortened lists: SRGB is now 1 and COATED 2, where the sample server
  // has them at 3 and 4.
  EXPECT_EQ((std::set<Link>{{kRGBDeviceLink, 1, 2, "sRGB to Coated"},
                            {kRGBDeviceLink, 1, 3, "sRGB to Glossy Paper"},
                            {kRGBDeviceLink, 2, 3, "Adobe RGB to Glossy"}}),
            Links());
}

TEST_F(ServerItemsTest, RefreshRebuildsThePopupsAndTheDeviceLinksForTheNewChoices) {
  Build();
  ASSERT_TRUE(list->isValid());
  HuemasterBIDIItem* rgb = ServerItem("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  // This choice is about to be withdrawn by the server, so the refresh also has to cope with a
  // selection that no longer exists.
  rgb->setValue(rgb->getValueByKeyword("ADOBERGB"));
  size_t itemsBefore = static_cast<size_t>(list->count());

  // The server now lists SRGB first and no longer offers ADOBERGB.
  EditChoices("*QDRGBOverride", [](std::vector<std::string>& values) {
    values = {"SRGB", "QDRGBOverrideDEF", "NONE", "OTHER"};
  });
  // 0 stands for success.
  EXPECT_EQ(0u, list->refreshLodestarData());
  EXPECT_EQ(itemsBefore, static_cast<size_t>(list->count()));
  // Pointers to items that callers hold remain good over a refresh, although the popup below has
  // been rebuilt.
  EXPECT_EQ(rgb, ServerItem("*QDRGBOverride"));  // the same item over the rebuilt popup
  EXPECT_EQ(4, rgb->itemCount());
  // SRGB was at position 3 and is now first, so a position kept from before the refresh would mean
  // another choice.
  EXPECT_EQ(1u, rgb->getValueByKeyword("SRGB"));
  EXPECT_TRUE(list->hasItems());

  std::set<Link> rgbLinks;
  for (const Link& l : Links())
    if (std::get<0>(l) == kRGBDeviceLink) rgbLinks.insert(l);
  // The output list did not change, so GLOSSY and COATED keep positions 5 and 4. The Adobe RGB
  // link is gone along with its source choice.
  EXPECT_EQ((std::set<Link>{{kRGBDeviceLink, 1, 5, "sRGB to Glossy Paper"}, {kRGBDeviceLink, 1, 4, "sRGB to Coated"}}),
            rgbLinks);
}

TEST_F(ServerItemsTest, ASnapshotRestoresByKeywordAfterTheServersChoicesMoved) {
  Build();
  ASSERT_TRUE(list->isValid());
  HuemasterBIDIItem* rgb = ServerItem("*QDRGBOverride");
  ASSERT_NE(nullptr, rgb);
  rgb->setValue(rgb->getValueByKeyword("EBU"));
  // The snapshot is taken while EBU is selected and before the server's order changes.
  ASSERT_TRUE(list->saveSettings());
  EditChoices("*QDRGBOverride", [](std::vector<std::string>& values) { values = {"EBU", "SRGB", "QDRGBOverrideDEF"}; });
  list->refreshLodestarData();
  // Selects SRGB in the new list, so that the restore has something to undo.
  rgb->setValue(2);
  ASSERT_TRUE(list->restoreSettings());
  EXPECT_STREQ("EBU", rgb->getValueKeyword());
  // EBU is now the first choice. A snapshot by position would have brought back whatever stood at
  // the old number.
  EXPECT_EQ(1u, rgb->getValue());
}

TEST_F(ServerItemsTest, AddressesAndTheClient) {
  // No document or no address: nothing is asked, the list stays invalid without an error.
  doc = hmtest::SamplePrinter();
  HuemasterBIDIItemList noAddress(doc.get(), nullptr, nullptr, true);
  EXPECT_FALSE(noAddress.isValid());
  EXPECT_EQ(kHuemasterNoErr, noAddress.getHuemasterErr());
  // The missing address is an error when it is set directly, although the constructor given no
  // address stays silent.
  EXPECT_EQ(kHuemasterServerNameErr, noAddress.setServerName(nullptr));
  EXPECT_EQ(nullptr, noAddress.GetLodestar());
  HuemasterBIDIItemList noDocument(nullptr, "127.0.0.1", nullptr, true);
  EXPECT_FALSE(noDocument.isValid());
  HuemasterBIDIItemList documentOnly(doc.get());
  EXPECT_FALSE(documentOnly.isValid());
  // Checked before the first Build() of this test: none of the three lists above has contacted the
  // server.
  EXPECT_EQ(0, server->AcceptedConnections());

  // A host name is resolved for the client; one that does not resolve is passed on unchanged.
  Build("localhost");
  EXPECT_TRUE(list->isValid());
  EXPECT_STREQ("127.0.0.1", list->GetLodestar()->GetTargetServer());
  // The resolved address goes to the client, while the list keeps the name as it was given.
  EXPECT_STREQ("localhost", list->GetServerName());
  // Names under .invalid are reserved and do not resolve, so the test does not depend on the
  // network.
  Build("no-such-host.invalid");
  EXPECT_FALSE(list->isValid());
  EXPECT_EQ(kHuemasterConnErr, list->getHuemasterErr());
  EXPECT_STREQ("no-such-host.invalid", list->GetLodestar()->GetTargetServer());
}

TEST_F(ServerItemsTest, AServerWithoutTheColourFeatureIsNotSupportedButAnUnreadableFeatureListIsAccepted) {
  ServeSample(lodestartest::kStatusServer);
  Build();
  EXPECT_FALSE(list->isValid());
  EXPECT_EQ(kHuemasterNotSupportedErr, list->getHuemasterErr());
  // The error is reported to the handler exactly once, not again by each step that gives up.
  EXPECT_EQ((std::vector<unsigned long>{kHuemasterNotSupportedErr}), handler->errors());

  // With no features listed at all, the server counts as not having said what it supports, and the
  // exchange goes on. The same holds below when the call itself fails; only a list that can be
  // read and lacks the colour feature is refused.
  ServeSample(lodestartest::kColorServer, [](vyrelsim::Description& d) { d.features.clear(); });
  Build();
  EXPECT_TRUE(list->isValid());

  ServeSample(lodestartest::kColorServer);
  server->SetFailCall("FEAT_getFeatureList", 14);
  Build();
  EXPECT_TRUE(list->isValid());
}

TEST_F(ServerItemsTest, EveryServerFaultEndsInAnErrorCodeAndTheNextFetchWorks) {
  // The stalled calls below are delayed by 1000 ms, well past this limit of 300 ms, so they end as
  // timeouts. TearDown removes the setting.
  setenv("VT10_TIMEOUT_MS", "300", 1);
  struct Case {
    const char* what;
    // Sets the fault on the running server; it applies from the next exchange on.
    std::function<void(vyrelsim::Server&)> arm;
    uint32_t error;
  };
  // The expected code shows how far the exchange got: no connection gives kHuemasterConnErr, no
  // device name kHuemasterDeviceErr, and trouble while the settings are read
  // kHuemasterSesssionErr.
  const Case cases[] = {
      {"refused", [](vyrelsim::Server& s) { s.SetRefuseConnections(true); }, kHuemasterConnErr},
      {"connect fails", [](vyrelsim::Server& s) { s.SetFailCall("INIT_connect", 14); }, kHuemasterConnErr},
      {"every call fails", [](vyrelsim::Server& s) { s.SetFailCall("*", 14); }, kHuemasterConnErr},
      {"no device names", [](vyrelsim::Server& s) { s.SetFailCall("DEV_getPrettyDeviceNameList", 14); },
       kHuemasterDeviceErr},
      {"garbage device names", [](vyrelsim::Server& s) { s.SetGarbageAnswer("DEV_getPrettyDeviceNameList", true); },
       kHuemasterDeviceErr},
      {"settings session fails", [](vyrelsim::Server& s) { s.SetFailCall("CLDF_openSession", 14); },
       kHuemasterSesssionErr},
      {"settings session closes mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("CLDF_openSession", true); },
       kHuemasterSesssionErr},
      {"settings session stalls", [](vyrelsim::Server& s) { s.SetDelayCall("CLDF_openSession", 1000); },
       kHuemasterSesssionErr},
      {"settings session garbage", [](vyrelsim::Server& s) { s.SetGarbageAnswer("CLDF_openSession", true); },
       kHuemasterSesssionErr},
      // Faults part way through the read of the settings: what was read is not the server's whole answer.
      {"values fail", [](vyrelsim::Server& s) { s.SetFailCall("CLDF_getNextValue", 14); }, kHuemasterSesssionErr},
      {"default fails", [](vyrelsim::Server& s) { s.SetFailCall("CLDF_getDefaultValue", 14); },
       kHuemasterSesssionErr},
      {"values close mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("CLDF_getNextValue", true); },
       kHuemasterSesssionErr},
      {"keywords garbage", [](vyrelsim::Server& s) { s.SetGarbageAnswer("CLDF_setNextKey", true); },
       kHuemasterSesssionErr},
      {"keyword stalls", [](vyrelsim::Server& s) { s.SetDelayCall("CLDF_getCurrentKey", 1000); },
       kHuemasterSesssionErr},
      {"localization closes mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("LOCL_openSession", true); },
       kHuemasterSesssionErr},
  };
  for (const Case& c : cases) {
    // Armed before Build(), since the list fetches its data while it is being constructed.
    c.arm(*server);
    Build();
    EXPECT_FALSE(list->isValid()) << c.what;
    EXPECT_EQ(c.error, list->getHuemasterErr()) << c.what;
    // The handler hears of the same error that the list keeps, and hears of it once.
    EXPECT_EQ((std::vector<unsigned long>{c.error}), handler->errors()) << c.what;
    server->ClearFaults();
    // Refused connections are switched off by a call of their own, next to clearing the other
    // faults.
    server->SetRefuseConnections(false);
    // A new list on the same server must work at once, so a fault leaves nothing behind that
    // blocks the next fetch.
    Build();
    EXPECT_TRUE(list->isValid()) << c.what << " (after)";
    EXPECT_TRUE(handler->errors().empty()) << c.what << " (after)";
  }
}

TEST_F(ServerItemsTest, AColourManagementSessionThatFailsLeavesNoDeviceLinksButTheItems) {
  server->SetFailCall("COLR_openSession", 14);
  Build();
  // The device links are an extra: without the colour-management session the list is still valid
  // and keeps its items.
  EXPECT_TRUE(list->isValid());
  EXPECT_EQ(nullptr, list->GetDeviceLinkList());
  // No link is asked for once the session has failed to open.
  EXPECT_EQ(0, Count("ICCM_doesDeviceLinkProfileExist"));
}

TEST_F(ServerItemsTest, EverySessionOpenedIsClosed) {
  Build();
  ASSERT_TRUE(list->isValid());
  for (const char* kind : {"CLDF", "COLR"}) {
    // The number of sessions opened must equal the number closed. The check below rules out that
    // both are 0.
    EXPECT_EQ(Count(std::string(kind) + "_openSession"), Count(std::string(kind) + "_closeSession")) << kind;
    EXPECT_GE(Count(std::string(kind) + "_openSession"), 1) << kind;
  }
  // A colour-management session is closed also when the lookups cannot be made.
  server->ClearRequestLog();
  // Without the RGB source there is no item to build link pairs from, so the session is opened but
  // no link list comes out of it.
  server->EditDescription([](vyrelsim::Description& d) {
    for (auto it = d.colorSettings.begin(); it != d.colorSettings.end();)
      it = it->keyword == "*QDRGBOverride" ? d.colorSettings.erase(it) : it + 1;
  });
  Build();
  ASSERT_TRUE(list->isValid());
  EXPECT_EQ(nullptr, list->GetDeviceLinkList());
  EXPECT_EQ(1, Count("COLR_openSession"));
  EXPECT_EQ(1, Count("COLR_closeSession"));
}

TEST_F(ServerItemsTest, ACancelledHandlerEndsTheExchange) {
  doc = hmtest::SamplePrinter();
  handler = std::make_unique<RecordingHandler>();
  // Cancelled before the list exists, so the constructor meets the cancel before its first contact
  // with the server.
  handler->user_cancel();
  list = std::make_unique<HuemasterBIDIItemList>(doc.get(), "127.0.0.1", handler.get(), true);
  // Before the exchange: nothing is asked, and no error is raised for the user's own cancel.
  EXPECT_FALSE(list->isValid());
  EXPECT_EQ(kHuemasterNoErr, list->getHuemasterErr());
  EXPECT_EQ(0, server->AcceptedConnections());

  // Within it: the next report ends the exchange with the cancel as its error.
  struct CancelAfterConnect : RecordingHandler {
    long updateImp(unsigned long code, void* data, int value) override {
      // The cancel is set during report 2 but this method still returns the recorder's 0, so it is
      // the cancelled state of the handler, not this result, that ends the exchange.
      if (code == 2) user_cancel();
      return RecordingHandler::updateImp(code, data, value);
    }
  } midway;
  list = std::make_unique<HuemasterBIDIItemList>(doc.get(), "127.0.0.1", &midway, true);
  EXPECT_FALSE(list->isValid());
  EXPECT_EQ(kHuemasterUserCancelErr, list->getHuemasterErr());
  // A cancel during the exchange is reported as an error, in contrast to the one made beforehand.
  EXPECT_EQ((std::vector<unsigned long>{kHuemasterUserCancelErr}), midway.errors());
  // Nothing further is asked after the cancel: the settings session is never opened.
  EXPECT_EQ(0, Count("CLDF_openSession"));
}

TEST_F(ServerItemsTest, ALongDeviceNameIsCutToItsFieldAtAWholeCharacter) {
  // The name is plain ASCII, so every byte is a whole character and the cut falls at the limit
  // itself: 255 of the 300 characters remain.
  const std::string longName(300, 'D');
  ServeSample(lodestartest::kColorServer, [&](vyrelsim::Description& d) { d.devices[0].prettyName = longName; });
  Build();
  EXPECT_EQ(longName.substr(0, 255), Str(list->GetDeviceName()));
}

TEST_F(ServerItemsTest, AServerAddressHandedBackIsKept) {
  Build();
  ASSERT_TRUE(list->isValid());
  // The argument points into the list's own stored name. Clearing or overwriting that name before
  // reading the argument would lose the address.
  EXPECT_EQ(kHuemasterNoErr, list->setServerName(list->GetServerName()));
  EXPECT_STREQ("127.0.0.1", list->GetServerName());
  EXPECT_STREQ("127.0.0.1", list->GetLodestar()->GetTargetServer());
}

TEST_F(ServerItemsTest, APrinterWithoutAColourGroupIsReportedOnceAndAKeywordCheckRaisesNothing) {
  Build("127.0.0.1", true, hmtest::FixturePrinter("no-colour-group.ppd"));
  // The server itself works here; it is the printer's PPD that lacks the colour group.
  EXPECT_FALSE(list->isValid());
  EXPECT_EQ(kHuemasterNotSupportedErr, list->getHuemasterErr());
  // The missing group comes up at more than one step, yet the handler gets a single report.
  EXPECT_EQ((std::vector<unsigned long>{kHuemasterNotSupportedErr}), handler->errors());

  // Without a colour group the flags stay as the caller set them, and nothing is reported.
  const size_t reports = handler->reports().size();
  // Both starting values are tried, as a call that always wrote false, or always true, would pass
  // with one of them.
  for (bool preset : {false, true}) {
    bool expert = preset, server = preset;
    list->verifyHuemasterKeywords(doc.get(), expert, server);
    EXPECT_EQ(preset, expert);
    EXPECT_EQ(preset, server);
  }
  // Neither of the two checks added a report of any kind.
  EXPECT_EQ(reports, handler->reports().size());
  EXPECT_EQ(kHuemasterNotSupportedErr, list->getHuemasterErr());
}

TEST_F(ServerItemsTest, AnUpdateWhoseReadFailsKeepsThePopupsTheChoicesAndTheLinks) {
  // Keeps the client from waiting long for an answer that is broken off.
  setenv("VT10_TIMEOUT_MS", "300", 1);
  struct Case {
    const char* what;
    std::function<void(vyrelsim::Server&)> arm;
  };
  const Case cases[] = {
      {"settings session refused", [](vyrelsim::Server& s) { s.SetFailCall("CLDF_openSession", 14); }},
      {"values fail part way", [](vyrelsim::Server& s) { s.SetFailCall("CLDF_getNextValue", 14); }},
      {"connection closes mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("CLDF_getNextValue", true); }},
  };
  for (const Case& c : cases) {
    // Clears the fault of the previous round, so that the new list is built from a complete
    // exchange.
    server->ClearFaults();
    Build();
    ASSERT_TRUE(list->isValid()) << c.what;
    HuemasterItem* rgb = list->findByKeyword("*QDRGBOverride");
    auto* source = dynamic_cast<HuemasterPPDItem*>(rgb);
    auto* output = dynamic_cast<HuemasterPPDItem*>(list->findByKeyword("*QDOutProfile"));
    ASSERT_TRUE(source && output) << c.what;
    // Chosen by keyword so that the pair SRGB and GLOSSY, which has a device link, is selected
    // whatever its positions are.
    source->setValue(source->getValueByKeyword("SRGB"));
    output->setValue(output->getValueByKeyword("GLOSSY"));
    const int choices = rgb->itemCount();
    // Keeps the address of the link list, so that a rebuilt list with the same contents would
    // still be noticed below.
    DeviceLinkList* links = list->GetDeviceLinkList();

    c.arm(*server);
    // An update that cannot read everything changes nothing: partly read values must not replace
    // choices that are complete.
    EXPECT_EQ(kHuemasterSesssionErr, list->refreshLodestarData()) << c.what;
    EXPECT_EQ(choices, rgb->itemCount()) << c.what;
    EXPECT_STREQ("SRGB", rgb->getValueKeyword()) << c.what;
    EXPECT_STREQ("GLOSSY", output->getValueKeyword()) << c.what;
    EXPECT_EQ(links, list->GetDeviceLinkList()) << c.what;
    // The lookup works on the items' current positions, so it succeeds only when the popups, the
    // selections and the links still fit together.
    EXPECT_EQ("sRGB to Glossy Paper", hmtest::Text(list->RGBDeviceLinkExists(source, output))) << c.what;
  }
}
