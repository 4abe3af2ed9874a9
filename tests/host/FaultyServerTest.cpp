// Both plug-ins in the stand-in Print dialog on the sample printer, with two-way
// communication on, against a print server that misbehaves: it refuses, fails
// calls, answers too late, closes mid-answer, answers garbage or dies during
// the run. Each run ends on its own in a bounded time with one alert per failed
// exchange, the colour job falls back to the PPD's own expert items, and the
// status pane still refreshes.
#include <chrono>
#include <thread>

#include "HostFixture.h"

namespace hosttest {
namespace {

// The client gives up on an answer after this long.
const std::string kClientTimeout = "VT10_TIMEOUT_MS=1000";
// Generous: a whole run of the slowest case takes about ten seconds.
constexpr auto kRunBound = std::chrono::seconds(20);

// The colour fetch fails: its alert is answered, two-way communication goes
// off and the fetch from the PPD ends in a second 'QDFe'. Then the status
// pane's query and a Refresh, each with its own alert.
const char* const kBothFail =
    "wait QDFe 20\npress front ok\nwait QDFe 20\n"
    "pane Trayscope\nwait QDFe 20\npress front ok\n"
    "click dialog cUpd 1000\nwait QDFe 20\npress front ok\n";
// Only the colour calls fail: the status pane answers with no alert at all.
const char* const kColourFails =
    "wait QDFe 20\npress front ok\nwait QDFe 20\n"
    "pane Trayscope\nwait QDFe 20\nclick dialog cUpd 1000\nwait QDFe 20\n";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class FaultyServerTest : public HostTest {
 protected:
  // The sample server's description with a Faults dictionary added.
  std::string FaultyServer(const std::string& faults) {
    std::string text = ReadFile(Sample("servers/vyrel-sample-server.plist"));
    size_t end = text.rfind("</dict>");
    EXPECT_NE(end, std::string::npos);
    text.insert(end, "<key>Faults</key><dict>" + faults + "</dict>\n");
    std::string path = mDir + "/faulty-" + std::to_string(++mServers) + ".plist";
    WriteFile(path, text);
    return path;
  }

  // Both plug-ins, the script, Print; the time the run took.
  Result Job(const std::string& script, int port, std::chrono::duration<double>* took = nullptr,
             std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--printer", kPrinter, "--ppd", Sample("ppd/VyrelHM550.ppd"), "--plugins",
                                  QDX_BUNDLES, "--commit"};
    if (!script.empty()) args.insert(args.end(), {"--script", Script(script)});
    args.insert(args.end(), more.begin(), more.end());
    auto start = std::chrono::steady_clock::now();
    Result r = Dialog(args, port, {kClientTimeout});
    if (took) *took = std::chrono::steady_clock::now() - start;
    return r;
  }

  // The injection file of a job with two-way communication off: the PPD's
  // own expert items, which a failed fetch falls back to.
  std::string PPDOnlyInjectionFile() {
    PlaceAddressList(false);
    Result r = Job("", 0);
    EXPECT_EQ(r.status, 0) << r.err;
    PlaceAddressList(true);
    std::string path = InjectionPath(r.out);
    EXPECT_FALSE(path.empty()) << r.out;
    return ReadFile(path);
  }

  // What every faulty run must show.
  void ExpectSound(const Result& r, const std::string& fallback) {
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
      EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Huemaster: Sync 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Trayscope: Sync 0"), std::string::npos) << r.out;
    // The colour summary lists the pane's and the PPD's expert items.
    EXPECT_NE(r.out.find("Huemaster (GetSummaryText 0, 26 lines)"), std::string::npos) << r.out;
    std::string path = InjectionPath(r.out);
    ASSERT_FALSE(path.empty()) << r.out;
    EXPECT_EQ(ReadFile(path), fallback);
    EXPECT_EQ(TicketItem(r.out, kBundleID + ".ColorMode"), "1") << r.out;
  }

  int mServers = 0;
};

TEST_F(FaultyServerTest, EachFaultEndsInAlertsAndThePPDsItemsAndTheOtherPlugInGoesOn) {
  const std::string fallback = PPDOnlyInjectionFile();
  struct Case {
    const char* name;
    std::string faults;
    bool statusFails;  // the status query meets the fault too
  } cases[] = {
      {"refused", "<key>RefuseConnections</key><true/>", true},
      {"every call fails", "<key>Fail</key><dict><key>*</key><integer>5</integer></dict>", true},
      // Past the client's timeout; the connect itself waits too, within its own.
      {"answers too late", "<key>Delay</key><dict><key>*</key><integer>2500</integer></dict>", true},
      {"closes mid-answer", "<key>CloseMidAnswer</key><array><string>*</string></array>", true},
      {"answers garbage", "<key>Garbage</key><array><string>*</string></array>", true},
      // The colour session alone: the status pane must not notice.
      {"colour calls fail", "<key>Fail</key><dict><key>CLDF_openSession</key><integer>5</integer></dict>", false},
  };
  PlaceAddressList(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(FaultyServer(c.faults), mDir);
    ASSERT_NE(server.Port(), 0);
    std::string pictures = mDir + "/pictures-" + std::to_string(mServers);
    std::chrono::duration<double> took{};
    // Each `press front ok` fails the run (status 3) unless an alert is up.
    Result r = Job(c.statusFails ? kBothFail : kColourFails, server.Port(), &took, {"--snapshot", pictures});
    ExpectSound(r, fallback);
    EXPECT_LT(took, kRunBound);
    // Every alert that came up is pictured, so none came up unasked.
    EXPECT_EQ(Count(r.out, pictures + "/sheet-"), c.statusFails ? 3u : 1u) << r.out;
    if (c.statusFails)
      EXPECT_NE(r.out.find("Trayscope (GetSummaryText 0, 0 lines)"), std::string::npos) << r.out;
    else
      EXPECT_NE(r.out.find("Trayscope (GetSummaryText 0, 11 lines)"), std::string::npos) << r.out;
  }
}

// The server dies while the colour fetch is under way (each answer is slow
// enough that the fetch is still running): the fetch ends with its alert and
// the PPD's items, and the status queries find no server.
TEST_F(FaultyServerTest, AServerKilledMidRunEndsEveryExchange) {
  const std::string fallback = PPDOnlyInjectionFile();
  PlaceAddressList(true);
  Server server(FaultyServer("<key>Delay</key><dict><key>*</key><integer>300</integer></dict>"), mDir);
  ASSERT_NE(server.Port(), 0);
  std::thread killer([&server] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.Kill();
  });
  std::chrono::duration<double> took{};
  std::string pictures = mDir + "/pictures";
  Result r = Job(kBothFail, server.Port(), &took, {"--snapshot", pictures});
  killer.join();
  ExpectSound(r, fallback);
  EXPECT_LT(took, kRunBound);
  EXPECT_EQ(Count(r.out, pictures + "/sheet-"), 3u) << r.out;
}

// Print while a fetch from a server that does not answer is still running
// (the colour pane shown again asks the server anew): the job waits for the
// fetch, which fails, and carries the PPD's expert items rather than none.
TEST_F(FaultyServerTest, AJobDuringAFailingFetchCarriesThePPDsItems) {
  const std::string fallback = PPDOnlyInjectionFile();
  PlaceAddressList(true);
  Server server(FaultyServer("<key>Delay</key><dict><key>*</key><integer>2500</integer></dict>"), mDir);
  ASSERT_NE(server.Port(), 0);
  std::chrono::duration<double> took{};
  Result r = Job("wait QDFe 20\npress front ok\nwait QDFe 20\npane Trayscope\npane Huemaster\n", server.Port(), &took);
  ExpectSound(r, fallback);
  EXPECT_LT(took, kRunBound);
}

}  // namespace
}  // namespace hosttest
