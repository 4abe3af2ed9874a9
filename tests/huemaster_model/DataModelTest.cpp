// The data model over a PPD: which documents it accepts, the colour mode in
// both numberings, the colour mode saved in the print-settings ticket and
// read back, and the printer's server address from the address list.
#include <cstring>

#include "BundleIdentity.h"
#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "JobTicket.h"
#include "ModelFixture.h"
#include "PPDXPopupControl.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"

using namespace hmtest;

// The tests make the PPD before the model, so the model, which holds the document by raw pointer,
// is destroyed first. Members are built in declaration order, so the home exists before the
// session opens.
class HuemasterDataModel : public ::testing::Test {
 protected:
  // Both ticket objects end when this returns, so the model handed back must not lean on them
  // later. Two-way is off and no server address is given, which leaves the PPD as the source of
  // the features.
  std::unique_ptr<HuemasterData> Model(QDXPPD* document) {
    PrintSettingsTicket settings(session.session);
    QDXJobTicket unused(&settings, nullptr);
    return std::make_unique<HuemasterData>(session.session, document, unused, false, nullptr);
  }

  TempHome home;
  Session session;
};

TEST_F(HuemasterDataModel, OnlyADocumentWithTheColourGroupAndAUsableColourModeIsAccepted) {
  struct Case {
    const char* ppd;
    bool valid;
    const char* grayscale;  // keyword of the grayscale choice
    bool expert;            // an expert choice exists
    // Left at 0 by every row but the last, and compared just for declined documents. A model can
    // therefore be invalid with error 0, so callers must ask Valid() and not rely on the error
    // code.
    unsigned long error = 0;
  };
  const Case cases[] = {
      {"ppd/VyrelHM550.ppd", true, "Grayscale", true},
      {"ppd/HueExtrasGray.ppd", true, "GRAY", false},    // the "VPColor" roll-down
      {"ppd/HueNoColorGroup.ppd", false, "", false},     // neither roll-down
      {"ppd/HueColorModeNoGray.ppd", false, "", true},   // a required choice missing
      {"ppd/HueColorModeUnknown.ppd", false, "Grayscale", false},  // a choice of no known keyword
      {"ppd/HueNoExpertOptions.ppd", false, "Grayscale", false, 6},  // nothing for the loader
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppd);
    auto ppd = LoadPPD(c.ppd);
    // The file itself has to parse, so that a declined model is down to its options and not to an
    // unreadable PPD.
    ASSERT_TRUE(ppd->IsValidPPD());
    auto data = Model(ppd.get());
    EXPECT_EQ(data->Valid(), c.valid);
    // Asked of declined documents too: the one with an unknown choice still reports "Grayscale",
    // and the one without a gray choice still reports its expert choice.
    EXPECT_STREQ(data->GetGrayscaleColorKeyword(), c.grayscale);
    EXPECT_EQ(data->ExpertColorDefinedInPPD(), c.expert);
    if (c.valid) {
      EXPECT_STREQ(data->GetStandardColorKeyword(), "CMYK");
      ASSERT_NE(data->GetExpertColorFeatures(), nullptr);
      EXPECT_NE(data->GetHuemasterPaneItemList(), nullptr);
    } else {
      // Declined: no items.
      EXPECT_EQ(data->GetExpertColorFeaturesList(), nullptr);
      EXPECT_EQ(data->GetHuemasterPaneItemList(), nullptr);
      EXPECT_EQ(data->GetHuemasterErr(), c.error);
    }
  }
  auto none = LoadPPD("ppd/HueNoColorGroup.ppd");
  // The static check gives 6 for the same document whose model kept error 0 above. A null document
  // has its own code, 2.
  EXPECT_EQ(ExpertColorFeatures::verifyExpertColor(none.get()), 6u);
  EXPECT_EQ(ExpertColorFeatures::verifyExpertColor(nullptr), 2u);
  PrintSettingsTicket settings(session.session);
  QDXJobTicket unused(&settings, nullptr);
  EXPECT_FALSE(HuemasterData(session.session, nullptr, unused, false, nullptr).Valid());
}

TEST_F(HuemasterDataModel, TheColourModeSelectsItsChoiceAndReadsItBack) {
  struct Case {
    const char* ppd;
    HuemasterData::ColorModeValues mode;
    const char* keyword;
    // One-based place of the choice in the colour mode popup, which is also what reading the mode
    // back returns.
    long position;
  };
  // The place depends on the document: grayscale is 3 in the first PPD and 2 in the second. Asking
  // the second for expert mode falls back to its standard choice, CMYK at 3.
  const Case cases[] = {
      {"ppd/VyrelHM550.ppd", HuemasterData::kStandardColorMode, "CMYK", 2},
      {"ppd/VyrelHM550.ppd", HuemasterData::kGrayscaleColorMode, "Grayscale", 3},
      {"ppd/VyrelHM550.ppd", HuemasterData::kExpertColorMode, "Expert", 4},
      {"ppd/HueExtrasGray.ppd", HuemasterData::kGrayscaleColorMode, "GRAY", 2},
      {"ppd/HueExtrasGray.ppd", HuemasterData::kExpertColorMode, "CMYK", 3},  // no expert choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ppd) + " " + c.keyword);
    auto ppd = LoadPPD(c.ppd);
    auto data = Model(ppd.get());
    char keyword[256] = "untouched";
    data->SetColorMode(c.mode);
    EXPECT_EQ(data->GetColorModeValueKeyword(keyword), c.position);
    EXPECT_STREQ(keyword, c.keyword);
  }
  auto ppd = LoadPPD(kSamplePrinter);
  auto data = Model(ppd.get());
  data->GetColorModeControl()->SetValue(9);  // nothing chosen
  char keyword[256] = "untouched";
  // A result of 0 means the buffer was not written, so a caller must test the result before it
  // uses the keyword.
  EXPECT_EQ(data->GetColorModeValueKeyword(keyword), 0);
  EXPECT_STREQ(keyword, "untouched");
}

TEST_F(HuemasterDataModel, TheColourModeValueIsSavedInTheTicketAndReadBackByTheNextModel) {
  auto ppd = LoadPPD(kSamplePrinter);
  PrintSettingsTicket settings(session.session);
  CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
  {
    // This model is destroyed at the end of the block, before the ticket is read, so the 3 found
    // later can come from the ticket alone.
    auto data = Model(ppd.get());
    int value = 0;
    data->GetColorModeValue(value);
    EXPECT_EQ(value, -1);
    // Never chosen: nothing stored.
    EXPECT_EQ(data->SaveSettingsToJobTicket(&settings, GetBundleID()), noErr);
    // The save above succeeds even with nothing to store, so its result alone does not tell
    // whether the key exists.
    long stored = 0;
    EXPECT_NE(settings.GetInt(key, stored), noErr);

    data->SetColorModeValue(nullptr, 2);  // a null name changes nothing
    data->GetColorModeValue(value);
    EXPECT_EQ(value, -1);
    data->SetColorModeValue(CFSTR("Grayscale"), 3);
    EXPECT_EQ(data->SaveSettingsToJobTicket(&settings, GetBundleID()), noErr);
  }
  long stored = 0;
  ASSERT_EQ(settings.GetInt(key, stored), noErr);
  EXPECT_EQ(stored, 3);
  CFStringRef client = nullptr;
  // Starts as true so that the false expected below has to be written by the call.
  Boolean locked = true;
  ASSERT_EQ(PMTicketGetItemInfo(session.settings, key, &client, &locked), noErr);
  EXPECT_TRUE(CFEqual(client, GetBundleID()));
  EXPECT_FALSE(locked);

  // This model opens a ticket of its own on the same session, so the value has passed through the
  // session's settings. Starting from 0, which is neither -1 nor 3, shows that it was really read.
  auto next = Model(ppd.get());
  int value = 0;
  next->GetColorModeValue(value);
  EXPECT_EQ(value, 3);
  CFRelease(key);
}

TEST_F(HuemasterDataModel, TheServerAddressComesFromTheAddressListAndOnlyAListedPrinterIsUpdated) {
  auto ppd = LoadPPD(kSamplePrinter);
  {
    // The list is saved and closed before the model is made, so the model has to find the printer
    // in what was stored.
    QDXVantrelPrinterPList list;
    ASSERT_TRUE(list.Add(CFSTR("Vyrel HM550"), CFSTR("10.0.0.7"), true));
    ASSERT_TRUE(list.Save());
  }
  auto data = Model(ppd.get());
  bool twoWay = false;
  EXPECT_EQ(Text(data->GetVantrelPrinterAddress(data->GetCurrentPrinterName(), &twoWay)), "10.0.0.7");
  EXPECT_TRUE(twoWay);
  EXPECT_EQ(data->GetVantrelPrinterAddress(CFSTR("Elsewhere"), &twoWay), nullptr);

  // Changes the two-way flag of the current printer, which is in the list. The next lookup ignores
  // the address and looks at the flag, which still holds true from before.
  data->SetIPAddressEnabled(false);
  ASSERT_TRUE(data->ResetVantrelPrinterList());
  data->GetVantrelPrinterAddress(data->GetCurrentPrinterName(), &twoWay);
  EXPECT_FALSE(twoWay);

  CString address("printserver.local");
  // Unlike the flag switch, setting an address adds a printer that was not listed, here with
  // two-way on.
  EXPECT_TRUE(data->SetVantrelPrinterAddress(CFSTR("Second"), &address, true));
  ASSERT_TRUE(data->ResetVantrelPrinterList());
  EXPECT_EQ(Text(data->GetVantrelPrinterAddress(CFSTR("Second"), &twoWay)), "printserver.local");
  EXPECT_TRUE(twoWay);
}

TEST_F(HuemasterDataModel, SwitchingTwoWayForAnUnlistedPrinterWritesNoList) {
  auto ppd = LoadPPD(kSamplePrinter);
  auto data = Model(ppd.get());
  // No list was saved in this test, so the current printer has no entry whose flag could change.
  // The switch must not create one, since it would have no address.
  data->SetIPAddressEnabled(true);
  QDXVantrelPrinterPList list;
  // Starts as true, so the lookup has to write false for the test to pass.
  bool found = true;
  list.Exists(CFSTR("Vyrel HM550"), found);
  EXPECT_FALSE(found);
}
