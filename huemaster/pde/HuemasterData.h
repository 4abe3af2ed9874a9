// The colour pane's data model over the current printer's PPD document: the
// check of the structure the pane needs, the colour mode in its two
// numberings, the saved colour mode and the printer's server address, the
// feature loader that owns the colour items, and what the plug-in writes
// into the job (colour mode, PostScript-injection entries) and the summary.
// Main thread only.
#pragma once

#include <cstdint>

#include "CString.h"
#include "CoreFoundation.h"
#include "PMPrinting.h"

class ExpertColorFeatures;
class HuemasterPPDItemList;
class HuemasterPaneItemList;
class HuemasterProgressHandler;
class PPDXPopupControl;
class PPDXRollDown;
class PrintSettingsTicket;
class QDXJobTicket;
class QDXPPD;
class QDXVantrelPrinterPList;

// The scroll pane of the print property page that holds the colour group.
inline constexpr const char* kVyrelPrintScrollPane = "QDPPVyrelPrint";

class HuemasterData {
 public:
  // Selects the colour-mode popup's choice.
  enum ColorModeValues { kStandardColorMode = 0, kGrayscaleColorMode = 1, kExpertColorMode = 2 };
  // The colour-mode value kept for the summary and the ticket.
  enum : int32_t { kColorModeUnknown = -1, kColorModeStandard = 1, kColorModeExpert = 2, kColorModeGrayscale = 3 };

  // The job ticket is not used. With a document that passes VerifyPPD the
  // loader is made, which starts the first build of the expert items.
  HuemasterData(PMPrintSession session, QDXPPD* document, QDXJobTicket& ticket, bool twoWay, const char* server);
  // Deletes the loader (which waits for its worker) and the address list.
  ~HuemasterData();
  HuemasterData(const HuemasterData&) = delete;
  HuemasterData& operator=(const HuemasterData&) = delete;

  bool Valid() const { return mValid; }

  bool VerifyPPD(QDXPPD& document);
  bool VerifyPPDControls(PPDXRollDown* rollDown);
  bool VerifyColorModeControl(PPDXPopupControl* popup);

  void SetColorMode(ColorModeValues mode);
  void SetColorModeValue(CFStringRef name, int value);
  void GetColorModeValue(int& value) const { value = mColorModeValue; }
  // The current choice's keyword into a 256-byte buffer; its position, or 0.
  long GetColorModeValueKeyword(char* buffer);
  void SetPrintModeTitle(CFStringRef title);
  CFStringRef GetPrintModeTitle() const { return mPrintModeTitle; }

  OSStatus RestoreSettingsFromJobTicket(PrintSettingsTicket* ticket);
  bool ResetVantrelPrinterList();
  // Owned by the address list; null when the printer is not listed.
  CFStringRef GetVantrelPrinterAddress(CFStringRef printer, bool* twoWay);

  long UpdateSettings(QDXPPD* document, bool twoWay, const char* server, bool refresh);
  void AddProgressHandler(HuemasterProgressHandler* handler, bool async);

  ExpertColorFeatures* GetExpertColorFeatures() const { return mLoader; }
  // Null while the loader's worker runs.
  HuemasterPPDItemList* GetExpertColorFeaturesList() const;
  HuemasterPaneItemList* GetHuemasterPaneItemList() const;
  unsigned long GetHuemasterErr() const;
  const char* GetStandardColorKeyword() const { return Text(mStandardKeyword); }
  const char* GetGrayscaleColorKeyword() const { return Text(mGrayscaleKeyword); }
  const char* GetExpertColorKeyword() const { return Text(mExpertKeyword); }
  const char* GetDefaultColorKeyword() const { return Text(mDefaultKeyword); }
  const char* GetStandardColorText() const { return Text(mStandardText); }
  const char* GetGrayscaleColorText() const { return Text(mGrayscaleText); }
  const char* GetExpertColorText() const { return Text(mExpertText); }
  bool ExpertColorDefinedInPPD() const { return !mExpertKeyword.Empty(); }
  CFStringRef GetCurrentPrinterName() const { return mPrinterName; }
  QDXPPD* GetPPD() const { return mDocument; }
  PPDXRollDown* GetColorRollDown() const { return mRollDown; }
  PPDXPopupControl* GetColorModeControl() const { return mColorModeControl; }

  PPDXPopupControl* GetColorSeparationPPDControl() const { return mSeparationControl; }
  PPDXPopupControl* GetBrightnessPPDControl() const { return mBrightnessControl; }
  PPDXPopupControl* GetImageSmoothingPPDControl() const { return mImageSmoothingControl; }
  PPDXPopupControl* GetColorSubstPPDControl() const { return mColorSubstControl; }
  long GetSeparation() const;
  long GetBrightNess() const;
  long GetImageSmoothing() const;
  long GetSubstColor() const;

  // ---- Job output and summary ----
  // The colour mode under the bundle identifier followed by ".ColorMode";
  // nothing (0) while the mode is unknown.
  OSStatus SaveSettingsToJobTicket(PrintSettingsTicket* ticket, CFStringRef client);
  // Every PostScript entry, in order: the keywords whose own code the print
  // system leaves out (-9), the feature code (81), the separations code
  // (11). Waits for a running worker first, so the job has its expert items.
  OSStatus OutPostscriptData(QDXJobTicket& ticket);
  OSStatus SupressApplePostscript(QDXJobTicket& ticket);
  // One line per call: the colour mode, each pane item, each expert item,
  // then false, after which the next call starts again.
  bool GetSummaryLine(CFMutableStringRef title, CFMutableStringRef value, bool& flag);
  bool ReportColorMode(CFMutableStringRef title, CFMutableStringRef value);
  bool ReportColorSeparation(CFMutableStringRef title, CFMutableStringRef value);
  bool ReportColorBrightness(CFMutableStringRef title, CFMutableStringRef value);
  bool ReportImageSmoothing(CFMutableStringRef title, CFMutableStringRef value);
  bool ReportColorSubst(CFMutableStringRef title, CFMutableStringRef value);

  bool SetVantrelPrinterAddress(CFStringRef printer, CString* address, bool twoWay);
  void SetIPAddressEnabled(bool on);

 private:
  // The empty text for a keyword that is not set.
  static const char* Text(const CString& s) { return s.Empty() ? "" : static_cast<const char*>(s); }
  void WaitForLoader();
  bool AddExpertKeywords(QDXJobTicket& ticket);
  bool AddExpertPostScript(QDXJobTicket& ticket);
  static bool ReportPopup(PPDXPopupControl* popup, CFMutableStringRef title, CFMutableStringRef value);

  QDXPPD* mDocument = nullptr;
  PPDXRollDown* mRollDown = nullptr;
  PPDXPopupControl* mColorModeControl = nullptr;
  CString mStandardKeyword, mStandardText;
  CString mGrayscaleKeyword, mGrayscaleText;
  CString mExpertKeyword, mExpertText;
  CString mDefaultKeyword, mDefaultText;
  PPDXPopupControl* mSeparationControl = nullptr;
  PPDXPopupControl* mBrightnessControl = nullptr;
  PPDXPopupControl* mImageSmoothingControl = nullptr;
  PPDXPopupControl* mColorSubstControl = nullptr;
  ExpertColorFeatures* mLoader = nullptr;
  CFStringRef mPrinterName = nullptr;  // not owned
  CFStringRef mServerAddress = nullptr;  // owned by the address list
  QDXVantrelPrinterPList* mAddressList = nullptr;
  bool mValid = false;
  CFStringRef mColorModeValueName = nullptr;
  CFStringRef mPrintModeTitle = nullptr;
  int32_t mColorModeValue = kColorModeUnknown;
  // 0 colour-mode line, 1 pane items, 2 expert items; per data model, since
  // the host asks one extension for its lines in one series.
  int mSummaryPhase = 0;
};
