#include "HuemasterBIDIItemList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "DeviceLinkList.h"
#include "HostAddress.h"
#include "HueMasterSession.h"
#include "HuemasterBIDIItem.h"
#include "HuemasterErrors.h"
#include "HuemasterText.h"
#include "Localization.h"
#include "Lodestar.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "ProgressHandler.h"
#include "QDXPPD.h"
#include "ServerInfo.h"

namespace {
// Progress codes of the exchange's steps, in order.
constexpr unsigned long kConnectStep = 1;
constexpr unsigned long kFeaturesStep = 2;
constexpr unsigned long kSettingsStep = 3;
constexpr unsigned long kTransferStep = 4;
constexpr unsigned long kDoneStep = 5;

// Closes a session on every way out of the scope that opened it.
class SessionCloser {
 public:
  explicit SessionCloser(SessionBasedClass* session) : mSession(session) {}
  ~SessionCloser() {
    if (mSession) mSession->CloseSession();
  }
  SessionCloser(const SessionCloser&) = delete;
  SessionCloser& operator=(const SessionCloser&) = delete;

 private:
  SessionBasedClass* mSession;
};

// Every choice keyword of an item, in order. Taken whole first, so that two
// walks over choices never share one choice cursor.
std::vector<std::string> ChoiceKeywords(HuemasterPPDItem* item) {
  std::vector<std::string> keywords;
  for (const char* k = item->getFirstKeyword(nullptr, nullptr); k; k = item->getNextKeyword(nullptr, nullptr))
    keywords.emplace_back(k);
  return keywords;
}
}  // namespace

HuemasterBIDIItemList::HuemasterBIDIItemList(QDXPPD* ppd, const char* server, ProgressHandler* handler,
                                             bool deviceLinks)
    : HuemasterPPDItemList(ppd, false, handler), mDeviceLinks(deviceLinks) {
  if (!ppd || !server) return;
  mControls = new (std::nothrow) PPDXControl*[kControlCount]();
  if (!mControls) {
    setHuemasterErr(kHuemasterMemoryErr);
    return;
  }
  uint32_t err = setServerName(server);
  if (err == 0)
    mValid = initialize();
  else
    setHuemasterErr(err);
}

HuemasterBIDIItemList::HuemasterBIDIItemList(QDXPPD* ppd) : HuemasterPPDItemList(ppd, false, nullptr) {}

HuemasterBIDIItemList::~HuemasterBIDIItemList() {
  delete mDeviceLinkList;
  delete mLodestar;
  std::free(mServer);
  delete[] mControls;
}

HuemasterItem* HuemasterBIDIItemList::findByKeyword(const char* keyword) {
  return HuemasterPPDItemList::findByKeyword(keyword);
}

const char* HuemasterBIDIItemList::Keyword(const char* keyword) {
  mKeyword.clear();
  if (keyword && std::strlen(keyword) >= 5) {
    mKeyword = keyword;
    if (isBidiKeyword(keyword)) mKeyword.resize(mKeyword.size() - 4);
  }
  return mKeyword.c_str();
}

void HuemasterBIDIItemList::setHuemasterErr(unsigned long code) {
  if (code == 0) return;
  mHuemasterErr = static_cast<uint32_t>(code);
  reportError(code, 0, nullptr);
}

uint32_t HuemasterBIDIItemList::setServerName(const char* server) {
  // Copied before the old copy goes: the text given may be that copy.
  char* copy = server ? strdup(server) : nullptr;
  std::free(mServer);
  mServer = copy;
  return setLodestarServerName();
}

uint32_t HuemasterBIDIItemList::setLodestarServerName() {
  if (!mServer) return kHuemasterServerNameErr;
  const char* address = mServer;
  char resolved[256] = {};
  // A host name is looked up here; one that does not resolve goes to the client as it is.
  if (InetToAddr(mServer) == 0xFFFFFFFFu && ResolveHostToAddrString(mServer, resolved)) address = resolved;
  if (!mLodestar)
    mLodestar = new (std::nothrow) Lodestar(address, 0);
  else
    mLodestar->SetTargetServer(address);
  return mLodestar ? kHuemasterNoErr : kHuemasterLodestarInitErr;
}

bool HuemasterBIDIItemList::progressEnds(unsigned long code, uint32_t& err) {
  long status = updateProgress(code, nullptr);
  if (status == 0) return false;
  err = static_cast<uint32_t>(status);
  return true;
}

bool HuemasterBIDIItemList::initialize() {
  initializeProgress();
  // A cancel before the exchange, or after it, is the user's own: no error to show.
  if (startProgress(kTransferStep, nullptr) != 0) return false;
  if (!mControls) {
    setHuemasterErr(kHuemasterMemoryErr);
    return false;
  }
  for (int row = 0; row < kControlCount; ++row) mControls[row] = nullptr;

  uint32_t err = getLodestarData();
  if (err != 0) {
    setHuemasterErr(err);
    return false;
  }
  if (updateProgress(kTransferStep, nullptr) != 0) return false;

  uint32_t groupErr = kHuemasterNoErr;
  PPDXControls* controls = findColourControls(groupErr);
  if (!controls) {
    // Reported once: every report reaches the pane.
    setHuemasterErr(kHuemasterNotSupportedErr);
    return false;
  }
  bool made = false;
  for (PPDXPopupControl* popup : popupsOf(controls)) {
    const char* keyword = popup->Keyword();
    int row = ExpertColorKeywords::findHuemasterKeywordIdx(Keyword(keyword));
    if (row <= 0) continue;
    if (isBidiKeyword(keyword)) {
      if (!appendItem(new (std::nothrow) HuemasterBIDIItem(popup), row)) return false;
      made = true;
      continue;
    }
    // The custom RGB rows are offered from the PPD itself beside the server's items.
    if (row >= kRGBOtherGammaRow && row <= kRGBOtherPhosRow) {
      if (!appendItem(new (std::nothrow) HuemasterPPDItem(popup), row)) return false;
      made = true;
    }
    mControls[row] = popup;
  }

  if (!compareBidiWithPPD()) {
    setHuemasterErr(kHuemasterBidiPPDErr);
    return false;
  }
  if (mDeviceLinks) InitializeDeviceLinks();
  endProgress(kDoneStep, nullptr);

  mHasItems = made;
  if (!mHasItems) setHuemasterErr(kHuemasterNotSupportedErr);
  return mHasItems;
}

uint32_t HuemasterBIDIItemList::initHuemasterFeatures() {
  // A feature list that is empty or could not be read counts as offering the colour feature.
  if (ServerFeatures* features = mLodestar->GetFeaturesObject())
    if (features->GetFeatureCount() > 0 && !features->SupportsHueMaster()) return kHuemasterNotSupportedErr;
  uint32_t err = setDeviceName();
  if (err != 0) return err;
  // For their effect on the localization session's locale and encoding.
  mLodestar->GetEncodings();
  mLodestar->GetLanguages();
  return kHuemasterNoErr;
}

uint32_t HuemasterBIDIItemList::setDeviceName() {
  ServerInfo* info = mLodestar->GetServerInfoObject();
  if (!info) return kHuemasterVantrelFeaturesErr;
  info->GetPrettyNames();
  if (info->CountPrettyNames() < 1) return kHuemasterDeviceErr;
  huemastertext::CopyBounded(mDeviceName, sizeof mDeviceName, info->GetPrettyNameIndex(0));
  return kHuemasterNoErr;
}

bool HuemasterBIDIItemList::connectionIntact() const {
  // A local check of the framework's connection record; nothing is sent.
  return mLodestar && mLodestar->GetServerHandle() && INIT_handleIsValid(mLodestar->GetServerHandle(), 0) == 0;
}

uint32_t HuemasterBIDIItemList::getHuemasterData() {
  if (!mLodestar) return kHuemasterLodestarInitErr;
  HueMasterSession* session = mLodestar->GetHueMasterObject(nullptr);
  if (!session) return kHuemasterSesssionErr;
  // A session that did not open has no settings to give: say so rather than
  // build a list without the server's options.
  if (session->OpenSession(mDeviceName) != 0 || !session->IsSessionOpen()) return kHuemasterSesssionErr;
  SessionCloser closeSettings(session);

  Localization* localization = mLodestar->GetLocalizationObject();
  if (localization) {
    localization->OpenSession(0);
    localization->CacheStrings();
  }
  SessionCloser closeLocalization(localization);
  session->GetColorSettings();
  // A read that failed part way keeps its first failing status, and an
  // answer may have broken the connection; either way the settings are not whole.
  if (session->LastError() != 0 || !connectionIntact()) return kHuemasterSesssionErr;
  return kHuemasterNoErr;
}

void HuemasterBIDIItemList::transferToPPD() {
  HueMasterSession* session = mLodestar ? mLodestar->GetHueMasterObject(nullptr) : nullptr;
  if (!session || !mPPD) return;
  bool hasExpertPopups = false, hasServerPopups = false;
  verifyHuemasterKeywords(mPPD, hasExpertPopups, hasServerPopups);
  if (!hasServerPopups)
    StHueMasterToPPDManager(session, mPPD);
  else
    StResyncHuemasterToPPDManager(session, mPPD);
}

uint32_t HuemasterBIDIItemList::getLodestarData() {
  if (!mLodestar) return kHuemasterLodestarInitErr;
  uint32_t err = kHuemasterNoErr;

  if (progressEnds(kConnectStep, err)) return err;
  if (!mLodestar->ConnectToServer(false, false)) return kHuemasterConnErr;

  if (progressEnds(kFeaturesStep, err)) return err;
  err = initHuemasterFeatures();
  if (err != 0) return err;

  if (progressEnds(kSettingsStep, err)) return err;
  err = getHuemasterData();
  if (err != 0) return err;

  if (progressEnds(kTransferStep, err)) return err;
  transferToPPD();
  return kHuemasterNoErr;
}

uint32_t HuemasterBIDIItemList::refreshLodestarData() {
  // A read that did not come back whole would rebuild the popups from part of
  // the server's settings, and lose the choices made in them: they stay as
  // they were, and so do the device links.
  uint32_t err = getHuemasterData();
  if (err != kHuemasterNoErr) return err;
  transferToPPD();
  // The popups' choices may have changed: the links go by choice position.
  if (mDeviceLinks && count() > 0) InitializeDeviceLinks();
  return kHuemasterNoErr;
}

void HuemasterBIDIItemList::verifyHuemasterKeywords(QDXPPD*, bool& hasExpertPopups, bool& hasServerPopups) {
  // A check, not a build: it neither raises an error nor touches has-items.
  uint32_t groupErr = kHuemasterNoErr;
  PPDXControls* controls = findColourControls(groupErr);
  if (!controls) return;
  bool expert = false, server = false;
  for (PPDXPopupControl* popup : popupsOf(controls)) {
    const char* keyword = popup->Keyword();
    if (isBidiKeyword(keyword)) {
      server = true;
      expert = true;
    } else if (ExpertColorKeywords::findHuemasterKeywordIdx(keyword) > 0) {
      expert = true;
    }
  }
  hasExpertPopups = expert;
  hasServerPopups = server;
}

PPDXControl* HuemasterBIDIItemList::getIndexPPDControl(int row) const {
  if (!mControls || row < 0 || row >= kControlCount) return nullptr;
  return mControls[row];
}

bool HuemasterBIDIItemList::itemIsAvailable(const char* keyword) { return findByKeyword(Keyword(keyword)) != nullptr; }

void HuemasterBIDIItemList::InitializeDeviceLinks() {
  // Links are by choice position: a list of earlier choices would be wrong.
  delete mDeviceLinkList;
  mDeviceLinkList = nullptr;
  ColrSession* colr = mLodestar ? mLodestar->GetColrObject(nullptr) : nullptr;
  if (!colr) return;
  if (colr->OpenSession(mDeviceName) != 0) return;
  SessionCloser closeColr(colr);

  auto* source = dynamic_cast<HuemasterPPDItem*>(findByKeyword(gHuemasterKeywords[kRGBOverrideRow]));
  auto* simulation = dynamic_cast<HuemasterPPDItem*>(findByKeyword(gHuemasterKeywords[kSimulationRow]));
  auto* output = dynamic_cast<HuemasterPPDItem*>(findByKeyword(gHuemasterKeywords[kOutProfileRow]));
  if (!source || !output) return;

  mDeviceLinkList = new (std::nothrow) DeviceLinkList();
  if (!mDeviceLinkList) return;
  GetRGBProfileDeviceLinks(source, output, colr);
  GetCMYKSimulationDeviceLinks(simulation, output, colr);
}

uint32_t HuemasterBIDIItemList::GetRGBProfileDeviceLinks(HuemasterPPDItem* source, HuemasterPPDItem* output,
                                                         ColrSession* colr) {
  return getDeviceLinks(source, output, colr, kRGBDeviceLink);
}

uint32_t HuemasterBIDIItemList::GetCMYKSimulationDeviceLinks(HuemasterPPDItem* simulation,
                                                             HuemasterPPDItem* output, ColrSession* colr) {
  return getDeviceLinks(simulation, output, colr, kCMYKDeviceLink);
}

uint32_t HuemasterBIDIItemList::getDeviceLinks(HuemasterPPDItem* a, HuemasterPPDItem* b, ColrSession* colr,
                                               int type) {
  if (!a || !b || !a->getPPDXControl() || !b->getPPDXControl() || !colr) return kHuemasterParamErr;
  std::vector<std::string> firsts = ChoiceKeywords(a);
  std::vector<std::string> seconds = ChoiceKeywords(b);
  if (firsts.empty()) return kHuemasterParamErr;
  if (!mDeviceLinkList) return kHuemasterNoErr;
  for (size_t i = 0; i < firsts.size(); ++i) {
    for (size_t j = 0; j < seconds.size(); ++j) {
      char name[256] = {};
      CFStringRef localized = nullptr;
      if (!colr->GetDeviceLinkNameByKeywords(firsts[i].c_str(), seconds[j].c_str(), name, &localized)) continue;
      // Without a localized text the server's own name stands (server texts are Mac Roman).
      if (!localized) localized = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingMacRoman);
      auto* link = new (std::nothrow) DeviceLinkItem(static_cast<int>(i + 1), static_cast<int>(j + 1), type, localized);
      if (!link) {
        if (localized) CFRelease(localized);
        return kHuemasterMemoryErr;
      }
      mDeviceLinkList->add(link);
    }
  }
  return kHuemasterNoErr;
}

CFStringRef HuemasterBIDIItemList::RGBDeviceLinkExists(HuemasterPPDItem* source, HuemasterPPDItem* output) {
  if (!mDeviceLinkList || !source || !output) return nullptr;
  return mDeviceLinkList->getDeviceLink(static_cast<int>(source->getValue()), static_cast<int>(output->getValue()),
                                        kRGBDeviceLink);
}

CFStringRef HuemasterBIDIItemList::CMYKDeviceLinkExists(HuemasterPPDItem* simulation, HuemasterPPDItem* output) {
  if (!mDeviceLinkList || !simulation || !output || !simulation->getPPDXControl() || !output->getPPDXControl())
    return nullptr;
  return mDeviceLinkList->getDeviceLink(static_cast<int>(simulation->getValue()),
                                        static_cast<int>(output->getValue()), kCMYKDeviceLink);
}
