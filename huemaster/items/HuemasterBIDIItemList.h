// The expert colour items as the print server offers them. Made on the
// feature loader's worker: it connects to the server, reads its colour-setting
// keywords, has them written into the PPD's colour group as "Bidi" popups,
// builds its items from that group and asks which device links exist.
#pragma once

#include <cstdint>
#include <string>

#include "HuemasterKeywords.h"
#include "HuemasterPPDItemList.h"

class ColrSession;
class DeviceLinkList;
class HuemasterPPDItem;
class Lodestar;
class PPDXControl;

class HuemasterBIDIItemList : public HuemasterPPDItemList {
 public:
  // The whole server exchange runs here; see isValid and getHuemasterErr.
  HuemasterBIDIItemList(QDXPPD* ppd, const char* server, ProgressHandler* handler, bool deviceLinks);
  // Over a document alone: no server, an invalid list.
  explicit HuemasterBIDIItemList(QDXPPD* ppd);
  // Disconnects from the server.
  ~HuemasterBIDIItemList() override;

  HuemasterItem* findByKeyword(const char* keyword) override;
  // The keyword without a trailing "Bidi"; the empty text for one shorter
  // than five characters. The answer lives until the next call.
  const char* Keyword(const char* keyword) override;
  bool initialize() override;
  // A non-zero code is stored and reported to the handler; 0 is ignored.
  void setHuemasterErr(unsigned long code) override;

  // Replaces the address and answers setLodestarServerName().
  uint32_t setServerName(const char* server);
  // Resolves the address and makes (or retargets) the client; 3 or 11 on failure.
  uint32_t setLodestarServerName();
  // The server exchange; a colour error code.
  uint32_t getLodestarData();
  // Reads the colour settings again and updates the PPD popups, without
  // rebuilding the items; the device links are asked again for the new
  // choices. 0, or the read's error with the popups and links left as they were.
  uint32_t refreshLodestarData();
  void verifyHuemasterKeywords(QDXPPD* ppd, bool& hasExpertPopups, bool& hasServerPopups);
  bool compareBidiWithPPD() { return true; }
  // The plain PPD control of an expert row, or null.
  PPDXControl* getIndexPPDControl(int row) const;
  bool itemIsAvailable(const char* keyword);

  void InitializeDeviceLinks();
  uint32_t GetRGBProfileDeviceLinks(HuemasterPPDItem* source, HuemasterPPDItem* output, ColrSession* colr);
  uint32_t GetCMYKSimulationDeviceLinks(HuemasterPPDItem* simulation, HuemasterPPDItem* output, ColrSession* colr);
  // The link name (owned by the list) for the items' current choices, or null.
  CFStringRef RGBDeviceLinkExists(HuemasterPPDItem* source, HuemasterPPDItem* output);
  CFStringRef CMYKDeviceLinkExists(HuemasterPPDItem* simulation, HuemasterPPDItem* output);

  bool isDeviceLinkEnabled() const { return mDeviceLinks; }
  const char* GetDeviceName() const { return mDeviceName; }
  const char* GetServerName() const { return mServer; }
  Lodestar* GetLodestar() const { return mLodestar; }
  DeviceLinkList* GetDeviceLinkList() const { return mDeviceLinkList; }

 private:
  uint32_t initHuemasterFeatures();
  uint32_t setDeviceName();
  uint32_t getHuemasterData();
  void transferToPPD();
  bool connectionIntact() const;
  uint32_t getDeviceLinks(HuemasterPPDItem* a, HuemasterPPDItem* b, ColrSession* colr, int type);
  // A progress report; true when the exchange is to end (the handler was cancelled).
  bool progressEnds(unsigned long code, uint32_t& err);

  char* mServer = nullptr;        // owned
  Lodestar* mLodestar = nullptr;  // owned
  char mDeviceName[256] = {};
  PPDXControl** mControls = nullptr;  // owned array of kControlCount, the document's controls
  bool mDeviceLinks = false;
  DeviceLinkList* mDeviceLinkList = nullptr;  // owned
  std::string mKeyword;                       // Keyword()'s answer

  static constexpr int kControlCount = kLastExpertRow + 1;
};
