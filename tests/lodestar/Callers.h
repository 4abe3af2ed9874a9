// The two exchanges the plug-ins make through the server client, call for
// call in their order: the status plug-in's query of the first device, and
// the colour plug-in's read of the colour-setting keywords into the PPD.
// Shared by the tests and the benchmark.
#pragma once

#include <cstring>

#include "HueMasterSession.h"
#include "Localization.h"
#include "Lodestar.h"
#include "LodestarText.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"
#include "ServerInfo.h"

namespace lodestartest {

struct StatusQuery {
  bool connected = false;
  int trays = 0;
  int toners = 0;
  char status[256] = "";
  char alert[256] = "";
};

// One refresh of the status pane.
inline StatusQuery QueryStatus(const char* address) {
  StatusQuery out;
  Lodestar client(address, 0);
  if (!client.ConnectToServer(false, false)) return out;
  out.connected = true;
  client.GetLanguages();
  client.GetEncodings();
  ServerInfo* info = client.GetServerInfoObject();
  if (info) {
    info->GetPrettyNames();
    if (info->CountPrettyNames() > 0) {
      Localization* l = client.GetLocalizationObject();
      if (l) {
        l->OpenSession(0);
        l->CacheStrings();
      }
      ServerDevice* device = info->FetchDeviceInfo(0);
      if (device && !device->IsLoaded()) {
        device->GetMessages(out.status, out.alert);
        device->FetchTrayInfo();
        for (auto it = device->TrayInfoBegin(); it != device->TrayInfoEnd(); ++it) ++out.trays;
        device->FetchColorInfo();
        for (auto it = device->ColorInfoBegin(); it != device->ColorInfoEnd(); ++it) ++out.toners;
      }
    }
  }
  return out;
}

// The colour plug-in's error codes of the exchange.
enum ExchangeError { kExchangeOK = 0, kNotConnected = 4, kNoColourFeature = 6, kNoDeviceNames = 12,
                     kNoServerInfo = 13, kNoColourSession = 14 };

// The colour-setting read on an existing session, as the colour plug-in
// makes it for a fetch and for the sheet's Update.
inline int ReadColourSettings(Lodestar& client, const char* device) {
  HueMasterSession* session = client.GetHueMasterObject(nullptr);
  if (!session) return kNoColourSession;
  session->OpenSession(device);
  if (Localization* l = client.GetLocalizationObject()) {
    l->OpenSession(0);
    l->CacheStrings();
  }
  session->GetColorSettings();
  if (Localization* l = client.GetLocalizationObject()) l->CloseSession();
  session->CloseSession();
  return kExchangeOK;
}

// Creates the server popups when the colour group has none yet, else reconciles them.
inline void CarryIntoPPD(Lodestar& client, QDXPPD* ppd) {
  HueMasterSession* session = client.GetHueMasterObject(nullptr);
  if (!ppd || !session) return;
  bool hasServerPopups = false;
  PPDXControls* controls = ppd->GetControls();
  for (PPDXPopupControl* p = controls ? controls->FirstPopupControl() : nullptr; p; p = controls->NextPopupControl()) {
    const char* k = p->Keyword();
    size_t n = k ? std::strlen(k) : 0;
    if (n > 4 && std::strcmp(k + n - 4, "Bidi") == 0) hasServerPopups = true;
  }
  if (hasServerPopups)
    StResyncHuemasterToPPDManager resync(session, ppd);
  else
    StHueMasterToPPDManager create(session, ppd);
}

// One fetch of the colour plug-in's worker: connect, check the colour
// feature, name the first device, take the server's encoding and locale,
// read the keywords and carry them into the document.
inline int ExchangeColourKeywords(Lodestar& client, QDXPPD* ppd, char (&device)[256]) {
  if (!client.ConnectToServer(false, false)) return kNotConnected;
  ServerFeatures* features = client.GetFeaturesObject();
  if (features && features->GetFeatureCount() > 0 && !features->SupportsHueMaster()) return kNoColourFeature;
  ServerInfo* info = client.GetServerInfoObject();
  if (!info) return kNoServerInfo;
  info->GetPrettyNames();
  if (info->CountPrettyNames() < 1) return kNoDeviceNames;
  lodestartext::CopyBounded(device, info->GetPrettyNameIndex(0));
  client.GetEncodings();
  client.GetLanguages();
  int err = ReadColourSettings(client, device);
  if (err) return err;
  CarryIntoPPD(client, ppd);
  return kExchangeOK;
}

}  // namespace lodestartest
