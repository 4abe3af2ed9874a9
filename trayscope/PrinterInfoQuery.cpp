// The status query, on the worker thread: the server's first device, its
// messages, trays and colorants, gathered into the pending results and
// handed over to the display in one step at the end.
#include <cstring>
#include <memory>

#include "Localization.h"
#include "Lodestar.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "ServerInfo.h"

bool UI_PrinterInfo::Cancelled() const { return mProgress && mProgress->isCancelled(); }

void UI_PrinterInfo::DumpTrayInfo(TrayInfo* tray, int index) {
  if (!tray || index < 0 || index >= kMaxTrayRows) return;
  int level = GetTrayLevel(tray->GetCurrentLevel(), tray->GetMaxLevel());
  mPending.trays[size_t(index)] =
      std::make_unique<PDE_TrayInfo>(tray->GetTrayName(), tray->GetMediaName(), index + 1, level);
}

void UI_PrinterInfo::DumpColorInfo(DeviceColorInfo* colorant, int index) {
  if (!colorant || index < 0 || index >= kMaxTonerBars) return;
  CFStringRef name = colorant->GetColorName();
  mPending.toners[size_t(index)] =
      std::make_unique<PDE_TonerInfo>(GetLocalizedColorName(name),
                                      GetTonerLevel(colorant->GetCurrentLevel(), colorant->GetMaxCapacity()),
                                      GetColorIntensity(name));
}

bool UI_PrinterInfo::QueryLodestar(char* address, UI_PrinterInfo* info) {
  UI_PrinterInfo* self = info ? info : this;
  PrinterStatus& out = self->mPending;
  out.Clear();
  // Even a query cancelled before it began tries the connection, its first
  // server call: whether the server can be reached is what the user is told.

  char target[kServerAddressSize];
  std::strncpy(target, address ? address : "", sizeof target - 1);
  target[sizeof target - 1] = 0;
  auto client = std::make_unique<Lodestar>(target, 0);
  if (!client->ConnectToServer(false, false)) {
    client.reset();
    if (!self->Cancelled()) self->Publish();
    return false;
  }
  PrinterInfoProgressHandler* progress = self->mProgress;
  out.connected = true;
  // From here on a cancel ends the connection, and with it the query's
  // remaining calls; each step below also looks before asking further.
  // A query cancelled by now has reached the server and asks nothing more.
  if (progress && !progress->SetLiveConnection(client->GetServerHandle())) return true;
  // A call that timed out, or an answer cut short or unreadable, leaves the
  // connection broken: the query stops there and counts as not reaching the server.
  VT_HANDLE handle = client->GetServerHandle();
  auto broken = [&] { return INIT_handleIsValid(handle, 0) != VT_OK; };
  auto stopped = [&] { return self->Cancelled() || broken(); };

  if (progress) progress->updateProgress(kStatusCodeProcessing, nullptr, 0);
  if (!stopped()) client->GetLanguages();
  if (!stopped()) client->GetEncodings();
  ServerInfo* server = stopped() ? nullptr : client->GetServerInfoObject();
  if (server && !stopped() && server->GetPrettyNames() && server->CountPrettyNames() > 0 && !stopped()) {
    if (Localization* localization = client->GetLocalizationObject()) {
      localization->OpenSession(0);
      if (!stopped()) localization->CacheStrings();
    }
    ServerDevice* device = stopped() ? nullptr : server->FetchDeviceInfo(0);
    if (device && !device->IsLoaded() && !stopped()) {
      device->GetMessages(out.statusText, out.alertText);
      out.statusText[kStatusTextSize - 1] = 0;
      out.alertText[kStatusTextSize - 1] = 0;
      if (!stopped()) {
        device->FetchTrayInfo();
        out.trayCount = 0;
        for (auto it = device->TrayInfoBegin(); it != device->TrayInfoEnd() && out.trayCount < kMaxTrayRows; ++it) {
          self->DumpTrayInfo(*it, out.trayCount);
          ++out.trayCount;
        }
      }
      if (!stopped()) {
        device->FetchColorInfo();
        out.tonerCount = 0;
        // Room for seven: a server reporting more shows its first seven.
        for (auto it = device->ColorInfoBegin(); it != device->ColorInfoEnd() && out.tonerCount < kMaxTonerBars;
             ++it) {
          self->DumpColorInfo(*it, out.tonerCount);
          ++out.tonerCount;
        }
      }
    }
  }
  if (progress) progress->SetLiveConnection(nullptr);
  bool cancelled = self->Cancelled();
  bool failed = !cancelled && broken();
  client.reset();
  // A query given up on hands nothing over; one that failed hands over only
  // that the server was not reached, not what it gathered before the failure.
  if (failed) out.Clear();
  if (!cancelled) self->Publish();
  return !failed;
}
