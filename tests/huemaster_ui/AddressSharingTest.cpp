// The colour pane and its data model sharing the printer-address list with
// the status plug-in, which stores addresses with two-way off while the
// colour pane's objects hold the list.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CString.h"
#include "PaneFixture.h"

using namespace hmui;

namespace {

const CFStringRef kPrinter = CFSTR("Vyrel HM550");

// What the status plug-in does when its user enters an address.
void StatusPaneStores(const char* address) {
  QDXVantrelPrinterPList list;
  CFStringRef a = CFStringCreateWithCString(nullptr, address, kCFStringEncodingUTF8);
  EXPECT_TRUE(list.Add(CFSTR("vyrel hm550"), a, false));
  EXPECT_TRUE(list.Save());
  CFRelease(a);
}

// "address/on" or "address/off" for a printer, as a fresh reader finds it.
std::string Stored(CFStringRef printer) {
  QDXVantrelPrinterPList list;
  CFStringRef address = list.Find(printer);
  if (!address) return "<unlisted>";
  char text[256];
  CFStringGetCString(address, text, sizeof text, kCFStringEncodingUTF8);
  return std::string(text) + (list.getIPEnabled(printer) ? "/on" : "/off");
}

}  // namespace

class AddressSharing : public PaneTest {};

// The colour pane was shown before the status plug-in stored a new address:
// switching two-way communication keeps that address, the printers the user
// listed elsewhere stay, and the next Show presents the new address.
TEST_F(AddressSharing, TwoWaySwitchAfterTheStatusPaneStoredAnAddressKeepsIt) {
  ListPrinter("127.0.0.1", false);
  {
    QDXVantrelPrinterPList other;
    ASSERT_TRUE(other.Add(CFSTR("Office"), CFSTR("office.local"), true));
    ASSERT_TRUE(other.Save());
  }
  Build();
  ShowPane();
  ASSERT_NE(pane->GetHostName(), nullptr);
  EXPECT_STREQ(pane->GetHostName(), "127.0.0.1");

  StatusPaneStores("status.local");
  data->SetIPAddressEnabled(true);  // what the pane does on 'IPcb'
  EXPECT_EQ(Stored(kPrinter), "status.local/on");
  data->SetIPAddressEnabled(false);
  EXPECT_EQ(Stored(kPrinter), "status.local/off");
  EXPECT_EQ(Stored(CFSTR("Office")), "office.local/on");

  pane->Hide();
  ShowPane();
  ASSERT_NE(pane->GetHostName(), nullptr);
  EXPECT_STREQ(pane->GetHostName(), "status.local");
  EXPECT_FALSE(pane->BIDIEnabled());
}

// Each side's address entry, in either order: the later one is the printer's
// address with the flag its plug-in stores (the status plug-in two-way off),
// and a printer the other side added meanwhile stays.
TEST_F(AddressSharing, AddressesEnteredOnBothSidesLastOneWinsNothingElseLost) {
  for (bool statusFirst : {true, false}) {
    ListPrinter("127.0.0.1", true);
    MakeModel();
    data->ResetVantrelPrinterList();  // as the pane's Show does
    bool twoWay = false;
    CFStringRef address = data->GetVantrelPrinterAddress(kPrinter, &twoWay);
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(twoWay);
    CString colour("colour.local");
    if (statusFirst) StatusPaneStores("status.local");
    {
      QDXVantrelPrinterPList other;  // the status plug-in's list, another printer
      ASSERT_TRUE(other.Add(CFSTR("Office"), CFSTR("office.local"), false));
      ASSERT_TRUE(other.Save());
    }
    EXPECT_TRUE(data->SetVantrelPrinterAddress(nullptr, &colour, true));
    if (!statusFirst) StatusPaneStores("status.local");
    EXPECT_EQ(Stored(kPrinter), statusFirst ? "colour.local/on" : "status.local/off") << statusFirst;
    EXPECT_EQ(Stored(CFSTR("Office")), "office.local/off") << statusFirst;
    data.reset();
    document.reset();
    std::remove((std::string(std::getenv("HOME")) + "/Library/Preferences/QDX.VantrelPrinter.plist").c_str());
  }
}
