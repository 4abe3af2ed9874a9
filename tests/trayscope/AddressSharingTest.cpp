// The status plug-in's data model sharing the printer-address list with the
// colour plug-in, whose list objects stay open while the status pane saves.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CString.h"
#include "PDEData.h"
#include "PropertyListFile.h"
#include "TrayscopeFixture.h"

using namespace traytest;

namespace {

class AddressSharing : public TrayscopeTest {};

std::vector<std::string> Triple(const char* a, const char* b, const char* c) { return {a, b, c}; }

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The status pane stores its address with two-way off; the colour plug-in's
// open list then switches two-way on again and keeps that address; a printer
// the colour plug-in added meanwhile stays; the next Show finds the address.
TEST_F(AddressSharing, StatusAddressAndColourFlagBothKept) {
  TempHome home("127.0.0.1", true);
  Session session;
  PDEData data(session.session, nullptr, nullptr);
  ASSERT_TRUE(data.Valid());
  QDXVantrelPrinterPList colour;  // the colour pane, shown before
  ASSERT_TRUE(colour.Add(CFSTR("Office"), CFSTR("office.local"), true));
  ASSERT_TRUE(colour.Save());

  CString address("status.local");
  ASSERT_TRUE(data.SetVantrelPrinterAddress(nullptr, &address));
  const auto office = Triple("Office", "office.local", "true");
  EXPECT_EQ(home.Entries(), Join(Triple(kPrinter, "status.local", "false"), office));

  ASSERT_TRUE(colour.setIPEnabled(CFSTR("vyrel hm550"), true));
  ASSERT_TRUE(colour.Save());
  EXPECT_EQ(home.Entries(), Join(Triple(kPrinter, "status.local", "true"), office));

  ASSERT_TRUE(data.ResetVantrelPrinterList());
  CFStringRef stored = data.GetVantrelPrinterAddress(CFSTR("VYREL HM550"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(pdetest::Text(stored), "status.local");
}

// A damaged list: the status pane's save makes a whole list of what can be
// trusted and keeps the old file beside it; what is no file fails the save
// and stays as it was.
TEST_F(AddressSharing, DamagedOrUnwritableListsLoseNothing) {
  {
    TempHome home;
    std::filesystem::create_directories(std::filesystem::path(home.ListPath()).parent_path());
    const std::string damaged = "<plist version=\"1.0\"><array><string>Office</string><string>o</string>";
    std::ofstream(home.ListPath()) << damaged;
    Session session;
    PDEData data(session.session, nullptr, nullptr);
    CString address("status.local");
    ASSERT_TRUE(data.SetVantrelPrinterAddress(nullptr, &address));
    EXPECT_EQ(home.Entries(), Triple(kPrinter, "status.local", "false"));
    std::ifstream kept(home.ListPath() + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
  }
  {
    TempHome home("127.0.0.1", true);
    const std::string prefs = std::filesystem::path(home.ListPath()).parent_path();
    // A folder in the list's place: refused, and left as it is.
    std::filesystem::remove(home.ListPath());
    std::filesystem::create_directory(home.ListPath());
    Session session;
    PDEData data(session.session, nullptr, nullptr);
    CString address("status.local");
    EXPECT_FALSE(data.SetVantrelPrinterAddress(nullptr, &address));
    EXPECT_TRUE(std::filesystem::is_directory(home.ListPath()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefs), {}), 1);
  }
}

}  // namespace
