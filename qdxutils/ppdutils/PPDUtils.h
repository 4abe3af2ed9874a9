// The current printer's PPD: finding its file through the print session,
// parsing it into a document checked against the plug-in's supported-printer
// list, and small lookups in a document.
#pragma once

#include "CoreFoundation.h"
#include "FSRef.h"
#include "PMPrinting.h"

class QDXPPD;
class PPDXPopupControl;
class PPDXScrollPane;

// Options of a fresh parse: keep orphans and hidden elements.
inline constexpr unsigned long kSetupParseOptions = 3;

// `url` is a new URL (the caller releases it) or null; -43 when it names no file.
OSStatus GetPPDFile(PMPrintSession session, CFURLRef& url, FSRef& file);
// A new document (the caller owns it) or null; see the check in the source.
QDXPPD* SetupPPD(PMPrintSession session, CFStringRef bundleIdentifier);
bool GetScrollPane(QDXPPD& document, const char* pageKeyword, PPDXScrollPane*& pane);
bool GetPPDPopupItemDisplayNameAsCFString(PPDXPopupControl* popup, long position, CFMutableStringRef out);

CFStringRef GetCurrentPrinterName(PMPrintSession session);  // not retained
CFStringRef CopyPrinterConnectionType(PMPrintSession session);
bool isUSBPrinterConnection(PMPrintSession session);
bool isAppleTalkPrinterConnection(PMPrintSession session);
bool isIPPrinterConnection(PMPrintSession session);

// A process-wide registry of shared documents under the Gestalt selector 'QDPd'.
bool InstallSharedPPDManager(QDXPPD* document);
QDXPPD* GetSharedPPDManager();
void ReleasePPDManager();
