/*
 * Plays a printing dialog for plug-in panes: it loads bundles from a folder, runs a script of
 * input against them, and can report the resulting ticket and picture the windows. Run makes the
 * session and the window, loads the plug-ins and then lets the script drive itself: QueueNext
 * queues a step, AfterStep checks it and queues the next. This chain runs inside the event loop,
 * so it can go on while a plug-in sits in a modal loop. A set mFailure stops the chain and becomes
 * the exit status. Plug-ins are dropped before the window and session they were given.
 */
#include "PrintDialog.h"

#include "InputFile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace printdialog {

namespace fs = std::filesystem;

namespace {

// The client the dialog sets its own ticket items for.
const CFStringRef kHostClient = CFSTR("com.vantrel.print.dialog");
// MakeSession stores the PPD path as text under both of these keys.
constexpr const char* kCompiledPPDKey = "com.apple.print.PrinterInfo.PMCompiledPPD";
constexpr const char* kDescriptionFileKey = "com.apple.print.PrinterInfo.PMDescriptionFile";
// ReportTicket takes a string item whose key starts with this as the path of an injection file.
constexpr const char* kInjectionKeyHead = "QDX.PSData.";

// The dialog window: room for the largest pane below a strip for the pane popup.
constexpr short kPaneTop = 40, kPaneLeft = 20;
const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
// Less the left margin on both sides this leaves 565 - 40 = 525 across, and 280 - 40 = 240 below
// the popup strip, the limits InitializeAll sets for a new pane.
constexpr short kWindowWidth = 565, kWindowHeight = 280;

// Empty for null and for text that cannot be converted, so callers can print the result without a
// test. The buffer has room for the longest UTF-8 this length can give plus the closing NUL, and
// is then cut back to the bytes written.
std::string Text(CFStringRef s) {
  if (!s) return "";
  CFIndex length = CFStringGetLength(s);
  std::string buffer(size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1, '\0');
  if (!CFStringGetCString(s, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) return "";
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// The caller owns the result and must release it. Bytes that are not UTF-8 give null, which
// MakeSession reports for a printer name or a path.
CFStringRef NewString(const std::string& text) {
  return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// `b`. The casts keep bytes above 127 from reaching tolower as negative numbers.
bool Same(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strings are quoted, so an empty one differs from the (none) of a null pointer, and data shows
// only its length. Types not handled here fall back on CFCopyDescription.
std::string Describe(CFTypeRef value) {
  if (!value) return "(none)";
  CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    std::string quoted(1, '"');
    quoted += Text(static_cast<CFStringRef>(value));
    quoted += '"';
    return quoted;
  }
  if (type == CFBooleanGetTypeID()) return value == kCFBooleanTrue ? "true" : "false";
  if (type == CFNumberGetTypeID()) {
    double number = 0;
    // Goes through a double and the stream's default six digits: 12 prints as 12, 1234567 as
    // 1.23457e+06.
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
    std::ostringstream text;
    text << number;
    return text.str();
  }
  if (type == CFDataGetTypeID()) return "data, " + std::to_string(CFDataGetLength(static_cast<CFDataRef>(value))) + " bytes";
  CFStringRef description = CFCopyDescription(value);
  std::string text = Text(description);
  if (description) CFRelease(description);
  return text;
}

// The result becomes part of a picture's file name, so a byte that is not a letter or digit turns
// into an underscore: "Log In" gives Log_In, and a slash cannot lead into another folder. The nib
// name is preferred, the title is the fallback, and a window with neither is called "window".
std::string WindowName(WindowRef window) {
  std::string name = Text(QDXGetWindowNibName(window));
  if (name.empty()) {
    CFStringRef title = nullptr;
    if (CopyWindowTitleAsCFString(window, &title) == noErr && title) {
      name = Text(title);
      CFRelease(title);
    }
  }
  std::string safe;
  for (char c : name) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return safe.empty() ? "window" : safe;
}

// Seconds on the steady clock, which a change of the system time does not move; only the
// difference between two readings has a meaning.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a plug-in has put into its user pane.
UInt16 PaneControls(ControlRef userPane) {
  UInt16 count = 0;
  if (!userPane || CountSubControls(userPane, &count) != noErr) return 0;
  return count;
}

// The injection file's entries as text: site numbers and their bytes.
void ListEntries(const std::string& contents, std::ostream& out) {
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(contents.data()),
                                CFIndex(contents.size()));
  CFPropertyListRef list =
      data ? CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr) : nullptr;
  if (data) CFRelease(data);
  if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) {
    out << "  (not a list of entries)\n";
    if (list) CFRelease(list);
    return;
  }
  CFArrayRef entries = static_cast<CFArrayRef>(list);
  // Entries come in pairs, site then bytes. Testing i + 1 leaves out a last site without bytes:
  // five elements give two entries.
  for (CFIndex i = 0; i + 1 < CFArrayGetCount(entries); i += 2) {
    CFTypeRef site = CFArrayGetValueAtIndex(entries, i);
    CFTypeRef bytes = CFArrayGetValueAtIndex(entries, i + 1);
    out << "  [" << Describe(site) << "] ";
    if (bytes && CFGetTypeID(bytes) == CFDataGetTypeID()) {
      CFDataRef d = static_cast<CFDataRef>(bytes);
      std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), size_t(CFDataGetLength(d)));
      // Lines after the first are indented by four spaces, and a newline at the very end is left
      // alone. Moving `at` past the newline just put in keeps the search from finding it again.
      size_t at = 0;
      while ((at = text.find('\n', at)) != std::string::npos && at + 1 < text.size()) text.replace(at++, 1, "\n    ");
      out << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    } else {
      out << Describe(bytes) << "\n";
    }
  }
  CFRelease(list);
}

}  // namespace

PrintDialog::PrintDialog(const Options& options, std::ostream& out, std::ostream& err)
    : mOptions(options), mOut(out), mErr(err) {}

// The plug-ins go first, since they may still use the window and the session while they terminate.
// Both handlers carry `this` and call mCommandProc, so they are removed before it is disposed of.
// After CloseDialog the list is empty and the loop does nothing.
PrintDialog::~PrintDialog() {
  for (PlugIn& plugIn : mPlugIns) Drop(plugIn);
  mPlugIns.clear();
  if (mCommandHandler) RemoveEventHandler(mCommandHandler);
  if (mWindowCommandHandler) RemoveEventHandler(mWindowCommandHandler);
  if (mCommandProc) DisposeEventHandlerUPP(mCommandProc);
  if (mWindow) DisposeWindow(mWindow);
  FreeSession();
}

// ---- Session and window ----

bool PrintDialog::MakeSession(const std::string& printer, const std::string& ppd, std::string& why) {
  // Run calls this for the first printer, and the Reinit and Reopen steps for another. The path is
  // made absolute and proved readable before anything changes, so an unreadable PPD leaves the
  // current printer in place. mPrinter and mPPD change only at the end, on success.
  std::error_code error;
  fs::path path = fs::absolute(ppd, error);
  std::string problem = error ? error.message() : "";
  if (error || !ReadRegularFile(path.string(), nullptr, problem)) {
    why = "cannot read the PPD file " + ppd + ": " + problem;
    return false;
  }
  if (!mSession) {
    if (PMCreateSession(&mSession) != noErr ||
        PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &mSettings) != noErr ||
        PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrinterInfoTicket"), &mInfo) != noErr) {
      why = "cannot make the print session";
      return false;
    }
    // The session gets each ticket's handle as a number under the ticket's key, so code that is
    // given only the session can look the tickets up.
    for (auto [key, ticket] : {std::pair{kPMPrintSettingsTicketKey, mSettings}, std::pair{kPMPrinterInfoTicketKey, mInfo}}) {
      SInt32 handle = PMTicketGetHandle(ticket);
      CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
      CFStringRef name = NewString(key);
      PMSessionSetDataInSession(mSession, name, number);
      CFRelease(name);
      CFRelease(number);
    }
  }
  // A new printer: its own printer-information items; the print settings stay.
  CFStringRef name = NewString(printer);
  CFStringRef file = NewString(path.string());
  if (!name || !file) {
    if (name) CFRelease(name);
    if (file) CFRelease(file);
    why = !name ? "the printer name is not UTF-8 text" : "the PPD file's path " + ppd + " is not UTF-8 text";
    return false;
  }
  CFStringRef uri = CFSTR("socket://127.0.0.1/");
  PMPrinter printerRef = PMPrinterCreate(name, file, uri);
  bool ok = printerRef && PMSessionSetCurrentPrinter(mSession, printerRef) == noErr;
  CFStringRef compiledKey = NewString(kCompiledPPDKey), fileKey = NewString(kDescriptionFileKey);
  ok = ok && PMTicketSetItem(mInfo, kHostClient, compiledKey, file, false) == noErr &&
       PMTicketSetItem(mInfo, kHostClient, fileKey, file, false) == noErr;
  CFRelease(compiledKey);
  CFRelease(fileKey);
  CFRelease(name);
  CFRelease(file);
  // The old printer is let go only after the session has been offered the new one. The new
  // reference is kept even when `ok` is false, so the next call or FreeSession releases it.
  if (mPrinterRef) PMRelease(mPrinterRef);
  mPrinterRef = printerRef;
  if (!ok) {
    why = "cannot set up the printer " + printer;
    return false;
  }
  mPrinter = printer;
  mPPD = path.string();
  return true;
}

// Tests each pointer, so it also copes with a session that was only partly made, and clears it, so
// a second call does nothing.
void PrintDialog::FreeSession() {
  if (mSession) PMRelease(mSession);
  mSession = nullptr;
  if (mPrinterRef) PMRelease(mPrinterRef);
  mPrinterRef = nullptr;
  if (mSettings) PMTicketReleaseAndClear(&mSettings);
  if (mInfo) PMTicketReleaseAndClear(&mInfo);
}

bool PrintDialog::MakeWindow() {
  // The order is top, left, bottom, right, which gives 60, 60, 340, 625.
  Rect bounds{60, 60, short(60 + kWindowHeight), short(60 + kWindowWidth)};
  if (CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute | kWindowCompositingAttribute, &bounds,
                      &mWindow) != noErr) {
    mErr << "print-dialog: cannot make the dialog window\n";
    return false;
  }
  SetWindowTitleWithCFString(mWindow, CFSTR("Print"));
  ControlRef root = nullptr;
  CreateRootControl(mWindow, &root);
  ShowWindow(mWindow);
  // One callback serves the application's handler and the window's, so the destructor disposes of
  // it once, after removing both.
  mCommandProc = NewEventHandlerUPP(&PrintDialog::CommandSeen);
  InstallApplicationEventHandler(mCommandProc, 1, kCommandEvents, this, &mCommandHandler);
  WatchCommandsFirst();
  return true;
}

// A command to the dialog window is counted before the plug-ins' handlers
// run: one that opens a modal alert (a failed fetch's 'QDFe') would otherwise
// count only once the alert is gone, and a `wait` for it, running inside the
// alert's loop, could never see it. The handler that ran last on a target
// runs first, so it is installed again whenever a plug-in may have added its
// own; commands to other windows are counted by the application's handler.
void PrintDialog::WatchCommandsFirst() {
  if (!mWindow || !mCommandProc) return;
  // The old handler goes before the new one comes, so the window has one at most and a command is
  // not watched twice there.
  if (mWindowCommandHandler) RemoveEventHandler(mWindowCommandHandler);
  mWindowCommandHandler = nullptr;
  InstallWindowEventHandler(mWindow, mCommandProc, 1, kCommandEvents, this, &mWindowCommandHandler);
}

// Static, so the object arrives as `self`. The counts it keeps by command ID are what WaitFor and
// SettleShownPane look at and set back to zero. Both returns say the event was not handled, so the
// plug-ins' own handlers still get the command.
OSStatus PrintDialog::CommandSeen(EventHandlerCallRef, EventRef event, void* self) {
  // Marked once counted: the application's handler sees it again afterwards.
  constexpr EventParamName kCounted = FourCC("QDXn");
  UInt32 counted = 0;
  if (GetEventParameter(event, kCounted, typeUInt32, nullptr, sizeof counted, nullptr, &counted) == noErr)
    return eventNotHandledErr;
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) ==
      noErr) {
    ++static_cast<PrintDialog*>(self)->mCommandsSeen[command.commandID];
    counted = 1;
    SetEventParameter(event, kCounted, typeUInt32, sizeof counted, &counted);
  }
  return eventNotHandledErr;  // only watching
}

// ---- Plug-ins ----

void PrintDialog::FindPlugIns() {
  // A directory is listed in no fixed order, so the paths are sorted. The order decides the
  // numbers given out in InitializeAll, which pane is shown first, and which of two equal names
  // FindPlugIn returns.
  std::vector<fs::path> bundles;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(mOptions.plugins, error))
    if (entry.path().extension() == ".plugin" && entry.is_directory(error)) bundles.push_back(entry.path());
  std::sort(bundles.begin(), bundles.end());
  for (const fs::path& path : bundles) {
    PlugIn plugIn;
    plugIn.name = path.stem().string();
    plugIn.path = fs::absolute(path, error).string();
    mPlugIns.push_back(plugIn);
  }
  // Loading waits until the list is complete, because Load hands out addresses inside the entries
  // and mShown later points at one; adding an entry afterwards might move them.
  for (PlugIn& plugIn : mPlugIns) Load(plugIn);
}

// Follows the Info.plist from the dialog-extension type to its first factory ID and from there to
// a function name, then opens the executable and asks that function for an instance. A failure is
// reported but the entry stays in the list; having no context, it is passed over by the later
// loops.
void PrintDialog::Load(PlugIn& p) {
  auto report = [&](const std::string& what) { mOut << p.name << ": " << what << "\n"; };
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(p.path.data()), CFIndex(p.path.size()), true);
  p.bundle = url ? CFBundleCreate(kCFAllocatorDefault, url) : nullptr;
  if (url) CFRelease(url);
  if (!p.bundle) return report("not loaded: not a bundle");
  CFRelease(p.bundle);  // the registry keeps every bundle

  CFDictionaryRef info = CFBundleGetInfoDictionary(p.bundle);
  if (!info || CFDictionaryGetCount(info) == 0) return report("not loaded: its Info.plist is missing or cannot be read");
  CFTypeRef types = CFBundleGetValueForInfoDictionaryKey(p.bundle, kCFPlugInTypesKey);
  CFTypeRef factories = CFBundleGetValueForInfoDictionaryKey(p.bundle, kCFPlugInFactoriesKey);
  CFTypeRef ids = nullptr;
  // The property list may hold a value of another type under these keys, so the type is tested
  // before each cast.
  if (types && CFGetTypeID(types) == CFDictionaryGetTypeID())
    ids = CFDictionaryGetValue(static_cast<CFDictionaryRef>(types), CFSTR(kPDEPlugInTypeIDString));
  if (!ids || CFGetTypeID(ids) != CFArrayGetTypeID() || CFArrayGetCount(static_cast<CFArrayRef>(ids)) < 1)
    return report("not loaded: no printing-dialog extension in its CFPlugInTypes");
  CFTypeRef factoryID = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(ids), 0);
  CFTypeRef function = nullptr;
  if (factories && CFGetTypeID(factories) == CFDictionaryGetTypeID() && factoryID)
    function = CFDictionaryGetValue(static_cast<CFDictionaryRef>(factories), factoryID);
  if (!function || CFGetTypeID(function) != CFStringGetTypeID())
    return report("not loaded: CFPlugInFactories names no function for its factory");
  std::string functionName = Text(static_cast<CFStringRef>(function));

  CFURLRef executable = CFBundleCopyExecutableURL(p.bundle);
  char path[4096] = {0};
  bool havePath = executable && CFURLGetFileSystemRepresentation(executable, true, reinterpret_cast<UInt8*>(path),
                                                                 sizeof path);
  if (executable) CFRelease(executable);
  if (!havePath) return report("not loaded: its Info.plist names no executable");
  // dlopen would wait for ever on a FIFO.
  std::string why;
  if (!ReadRegularFile(path, nullptr, why)) return report(std::string("not loaded: its executable ") + path + ": " + why);
  // RTLD_NOW makes an unresolved symbol fail here, where dlerror can be reported, and not at some
  // later call. RTLD_LOCAL keeps equal symbol names in different plug-ins apart.
  p.module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!p.module) return report(std::string("not loaded: ") + dlerror());
  p.factoryFunction = reinterpret_cast<CFPlugInFactoryFunction>(dlsym(p.module, functionName.c_str()));
  if (!p.factoryFunction) return report("not loaded: it exports no " + functionName);

  CFUUIDRef type = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEPlugInTypeIDString));
  // The instance comes with a reference of its own, which Drop gives back after those on the
  // extension.
  p.factory = static_cast<IUnknownVTbl**>(p.factoryFunction(kCFAllocatorDefault, type));
  CFRelease(type);
  if (!p.factory) return report("not loaded: its factory " + functionName + " gave no instance");

  CFUUIDRef interfaceID = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEInterfaceIDString));
  void* extension = nullptr;
  HRESULT found = (*p.factory)->QueryInterface(p.factory, CFUUIDGetUUIDBytes(interfaceID), &extension);
  CFRelease(interfaceID);
  p.extension = static_cast<PDEInterfaceObject*>(extension);
  // Either sign of failure counts: S_OK with a null pointer is refused too and prints as
  // 0x00000000, ten characters and a NUL in the sixteen bytes.
  if (found != S_OK || !p.extension) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%08X", static_cast<unsigned>(found));
    report(std::string("not loaded: no dialog-extension interface (") + status + ")");
    return Drop(p);
  }
  OSStatus status = p.extension->table->Retain(p.extension);
  // Set before the status is looked at, so Drop gives back a second reference after an error from
  // Retain as well.
  p.retained = true;
  if (status != noErr) {
    report("not loaded: Retain " + std::to_string(status));
    return Drop(p);
  }
  status = p.extension->table->Prologue(&p.context, &p.creator, &p.kind, &p.title, &p.maxWidth, &p.maxHeight);
  if (status != noErr || !p.context) {
    report("not loaded: Prologue " + std::to_string(status));
    // Cleared so that Drop does not call Terminate after a failed Prologue; the references are
    // still given back.
    p.context = nullptr;
    return Drop(p);
  }
  report("loaded (" + functionName + "), pane \"" + Text(p.title) + "\" " + std::to_string(p.maxWidth) + " x " +
         std::to_string(p.maxHeight) + ", creator " + CodeText(p.creator) + ", kind " + Text(p.kind));
}

// Takes an entry at any stage of loading: what it releases it first tests for null and then
// clears, so one that failed halfway or was dropped before can be passed in. Terminate comes
// first, while the user pane and the interface still exist.
void PrintDialog::Drop(PlugIn& p) {
  if (p.context) {
    OSStatus status = p.extension->table->Terminate(p.context, noErr);
    mOut << p.name << ": Terminate " << status << "\n";
    p.context = nullptr;
  }
  if (p.userPane) DisposeControl(p.userPane);
  p.userPane = nullptr;
  if (p.extension) {
    // One reference came with QueryInterface, one more with Retain.
    PDEInterfaceObject* second = p.extension;
    // Release takes the address of a pointer and may clear it. The function and a copy of the
    // pointer are therefore fetched first, since the second call can no longer count on
    // p.extension.
    auto release = p.extension->table->Release;
    if (p.retained) release(&p.extension);
    release(&second);
    p.extension = nullptr;
  }
  p.retained = false;
  if (p.factory) (*p.factory)->Release(p.factory);
  p.factory = nullptr;
  if (p.kind) CFRelease(p.kind);
  p.kind = nullptr;
  // Only forgotten, not released, unlike the kind above.
  p.title = nullptr;
  p.initialized = false;
  // The module stays mapped: the platform may still hold its callbacks.
}

void PrintDialog::InitializeAll() {
  ControlRef root = nullptr;
  GetRootControl(mWindow, &root);
  PDERef ref = 0;
  for (PlugIn& p : mPlugIns) {
    // The number is the entry's place in the list, from 1, and counts entries that did not load:
    // with the second of three broken, the others get 1 and 3.
    ++ref;
    if (!p.context) continue;
    // A plug-in that names no size gets 525 x 200, and one that asks for more is held to 525 x
    // 240. The default gives the rectangle 40, 20, 240, 545 (top, left, bottom, right).
    UInt32 width = std::min<UInt32>(p.maxWidth ? p.maxWidth : 525, kWindowWidth - 2 * kPaneLeft);
    UInt32 height = std::min<UInt32>(p.maxHeight ? p.maxHeight : 200, kWindowHeight - kPaneTop);
    Rect bounds{kPaneTop, kPaneLeft, short(kPaneTop + height), short(kPaneLeft + width)};
    CreateUserPaneControl(mWindow, &bounds, kControlSupportsEmbedding, &p.userPane);
    if (p.userPane) {
      if (root) EmbedControl(p.userPane, root);
      // Stays hidden until ShowPane, which keeps one pane visible at a time.
      HideControl(p.userPane);
    }
    PDEFlags flags = 0;
    OSStatus status = p.extension->table->Initialize(p.context, &flags, ref, p.userPane, mSession);
    // A refusal costs the plug-in its pane but not its context, so Commit and Reinitialize still
    // call it and Drop still terminates it.
    p.initialized = status == noErr;
    if (p.initialized)
      mOut << p.name << ": Initialize 0\n";
    else
      mOut << p.name << ": declined the printer (Initialize " << status << "), no pane\n";
  }
  // A pane may have grown its user pane to hold what it placed: the window
  // grows to the largest.
  short width = kWindowWidth, height = kWindowHeight;
  // The left margin is kept on the right and below too. A pane still ending at 545 needs 565 and
  // leaves the width alone; one grown to 600 makes the window 620 wide.
  for (PlugIn& p : mPlugIns) {
    Rect bounds{0, 0, 0, 0};
    if (!p.initialized || !p.userPane || !GetControlBounds(p.userPane, &bounds)) continue;
    width = std::max<short>(width, short(bounds.right + kPaneLeft));
    height = std::max<short>(height, short(bounds.bottom + kPaneLeft));
  }
  SizeWindow(mWindow, width, height, false);
}

// Either the bundle's name or the pane's title will do, in any letter case, and the first match in
// list order wins. Null means that no initialized plug-in has the name.
PlugIn* PrintDialog::FindPlugIn(const std::string& name) {
  for (PlugIn& p : mPlugIns)
    if (p.initialized && (Same(p.name, name) || Same(Text(p.title), name))) return &p;
  return nullptr;
}

// Null closes the current pane and shows none. Close reaches the old plug-in before its pane is
// hidden, and Open reaches the new one after its pane is shown. mShown points into mPlugIns, so it
// has to be null before that list is cleared.
void PrintDialog::ShowPane(PlugIn* p) {
  if (p == mShown) return;
  if (mShown) {
    OSStatus status = mShown->extension->table->Close(mShown->context);
    mOut << mShown->name << ": Close " << status << "\n";
    if (mShown->userPane) HideControl(mShown->userPane);
  }
  mShown = p;
  if (p) {
    if (p->userPane) ShowControl(p->userPane);
    OSStatus status = p->extension->table->Open(p->context);
    mOut << p->name << ": Open " << status << "\n";
  }
  WatchCommandsFirst();
}

// Sync with false has the plug-ins store their settings. All of them do so before the first
// summary is asked for and the ticket is listed, so the report shows the final state.
void PrintDialog::Commit() {
  for (PlugIn& p : mPlugIns) {
    if (!p.context) continue;
    OSStatus status = p.extension->table->Sync(p.context, mSession, false);
    mOut << p.name << ": Sync " << status << "\n";
  }
  mOut << "Summary:\n";
  for (PlugIn& p : mPlugIns) {
    if (!p.context) continue;
    CFArrayRef titles = nullptr, values = nullptr;
    OSStatus status = p.extension->table->GetSummaryText(p.context, &titles, &values);
    // Either array may be missing or shorter than the other; 3 titles with 2 values give 2 lines,
    // and a missing array gives none.
    CFIndex lines = titles && values ? std::min(CFArrayGetCount(titles), CFArrayGetCount(values)) : 0;
    mOut << "  " << p.name << " (GetSummaryText " << status << ", " << lines << " lines)\n";
    for (CFIndex i = 0; i < lines; ++i)
      mOut << "    " << Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(titles, i))) << ": "
           << Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, i))) << "\n";
    if (titles) CFRelease(titles);
    if (values) CFRelease(values);
  }
  ReportTicket();
}

void PrintDialog::ReportTicket() {
  mOut << "Print settings ticket:\n";
  CFArrayRef keys = PMTicketCopyKeys(mSettings);
  // Kept until the loop is over, so the contents of the files do not break up the listing of the
  // ticket.
  std::vector<std::pair<std::string, std::string>> injections;
  for (CFIndex i = 0; keys && i < CFArrayGetCount(keys); ++i) {
    CFStringRef key = static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys, i));
    CFTypeRef value = nullptr;
    CFStringRef client = nullptr;
    Boolean locked = false;
    PMTicketGetItem(mSettings, kPMTopLevel, kPMTopLevel, key, &value);
    PMTicketGetItemInfo(mSettings, key, &client, &locked);
    std::string name = Text(key);
    mOut << "  " << name << " = " << Describe(value) << " (client " << Text(client) << (locked ? ", locked" : "")
         << ")\n";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind(kInjectionKeyHead, 0) == 0 && value && CFGetTypeID(value) == CFStringGetTypeID())
      injections.emplace_back(name, Text(static_cast<CFStringRef>(value)));
  }
  if (keys) CFRelease(keys);
  for (const auto& [key, path] : injections) {
    mOut << "Injection file " << key << ": " << path << "\n";
    std::string text, why;
    if (!ReadRegularFile(path, &text, why)) {
      mOut << "  (cannot read it: " << why << ")\n";
      continue;
    }
    mOut << text << (text.empty() || text.back() != '\n' ? "\n" : "") << "End of injection file; its entries:\n";
    ListEntries(text, mOut);
  }
}

// The order matters: ShowPane sets mShown to null before its entry goes, and Commit needs the
// contexts that Drop ends. Session, tickets and window stay, so Reopen can load the plug-ins
// afresh with the settings just stored.
void PrintDialog::CloseDialog(bool commit) {
  ShowPane(nullptr);
  if (commit) Commit();
  for (PlugIn& p : mPlugIns) Drop(p);
  mPlugIns.clear();
}

// Sync with true has the loaded plug-ins set themselves up again from the session, without being
// closed or loaded anew. The line printed for each shows what its pane holds afterwards.
void PrintDialog::Reinitialize() {
  for (PlugIn& p : mPlugIns) {
    if (!p.context) continue;
    OSStatus status = p.extension->table->Sync(p.context, mSession, true);
    mOut << p.name << ": Sync with reinitialize " << status << " (parent pane "
         << (p.userPane && IsControlVisible(p.userPane) ? "visible" : "hidden") << ", " << PaneControls(p.userPane)
         << " controls in it)\n";
  }
}

// Stores the settings, closes everything, changes the printer if the step names one, and loads the
// plug-ins again; without a name the present printer stays. False means that Fail has already been
// called.
bool PrintDialog::Reopen(const Step& step) {
  std::string why;
  // The new printer's PPD is checked before the dialog goes.
  if (!step.name.empty() && !ReadRegularFile(step.file, nullptr, why)) {
    Fail(step, "cannot read the PPD file " + step.file + ": " + why, 2);
    return false;
  }
  CloseDialog(true);
  // The printer changes only after CloseDialog, so the old plug-ins store and terminate under the
  // printer that was current until then.
  if (!step.name.empty() && !MakeSession(step.name, step.file, why)) {
    Fail(step, why, 2);
    return false;
  }
  mOut << "Reopened for " << mPrinter << "\n";
  LoadAndShowFirstPane();
  return true;
}

// ---- Script ----

ScriptedInput::Target PrintDialog::WindowOf(const std::string& name) {
  if (name == "dialog") return ScriptedInput::Target(mWindow);
  if (name == "front") return ScriptedInput::FrontWindow();
  return ScriptedInput::Target(name.c_str());
}

// The first failure wins: later ones neither print nor change the status. Once mFailure is set,
// QueueNext queues nothing more and the loop in Run ends.
void PrintDialog::Fail(const Step& step, const std::string& why, int status) {
  if (mFailure) return;
  mErr << mOptions.script << ":" << step.line << ": " << step.text << ": " << why << "\n";
  mFailure = status;
}

// mNext moves on before the step is queued, so a later call cannot queue the same one again. Steps
// go in singly, each queued after the one before it has been checked.
void PrintDialog::QueueNext() {
  if (mFailure || !mSteps || mNext >= mSteps->size()) return;
  QueueStep((*mSteps)[mNext++]);
}

// The callbacks hold references to `step`, so the caller's list must stay unchanged until they
// have run or been cleared. Old failures are wiped first, so what AfterStep finds belongs to this
// step.
void PrintDialog::QueueStep(const Step& step) {
  ScriptedInput::ClearFailures();
  WatchCommandsFirst();
  ControlID id{step.signature, step.id};
  switch (step.kind) {
    case StepKind::Click:
      ScriptedInput::Click(WindowOf(step.window), id);
      break;
    case StepKind::Pick:
      ScriptedInput::PickPopupItem(WindowOf(step.window), id, step.item);
      break;
    case StepKind::Type:
      ScriptedInput::TypeText(WindowOf(step.window), id, step.name.c_str());
      break;
    case StepKind::Press:
      ScriptedInput::PressButton(WindowOf(step.window), step.command);
      break;
    case StepKind::Wait: {
      // Time runs from the moment the step is queued, and each retry is handed the same deadline.
      double deadline = Now() + step.seconds;
      ScriptedInput::Call([this, &step, deadline] { WaitFor(step, deadline); });
      return;
    }
    default:
      // The dialog's own steps also run as callbacks, inside the event loop. When HostStep returns
      // false the failure is already noted, and leaving out AfterStep ends the chain.
      ScriptedInput::Call([this, &step] {
        if (HostStep(step)) AfterStep(step);
      });
      return;
  }
  // Queued after the input, so the check and the next step follow it.
  ScriptedInput::Call([this, &step] { AfterStep(step); });
}

// A pane that starts work of its own when shown (a fetch, a status query) is
// pictured once that work has finished: the dialog pumps until a window has
// handled the completion command 'QDFe' and no other has followed for a
// moment (a failed fetch is followed by one from the PPD, which must not end
// the next pane's wait), or until nothing has happened for half a second (the
// Loads and initializes every plug-in of the folder and shows the first pane
// that took the printer, as the dialog opens.
void PrintDialog::LoadAndShowFirstPane() {
  // Used by Run and again by Reopen, which has emptied the list before. If no plug-in took the
  // printer, nothing is shown and mShown stays null.
  FindPlugIns();
  InitializeAll();
  for (PlugIn& p : mPlugIns)
    if (p.initialized) {
      ShowPane(&p);
      break;
    }
}

// pane started nothing), five seconds at most.
void PrintDialog::SettleShownPane() {
  constexpr UInt32 kWorkDone = FourCC("QDFe");
  int& seen = mCommandsSeen[kWorkDone];
  // Zeroed here so that an earlier pane's report does not count for this one, and again at the end
  // so that this one's does not count later.
  seen = 0;
  const double deadline = Now() + 5.0;
  double lastActivity = Now(), lastDone = 0;
  while (Now() < deadline) {
    int before = seen;
    if (ScriptedInput::Pump() > 0)
      lastActivity = Now();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (seen > before) lastDone = Now();
    // A report at 0.2 s ends the wait at about 0.5 s, and a second one at 0.4 s moves that to 0.7
    // s. Without a report, events that keep coming can hold the loop until the deadline.
    if (seen == 0 ? Now() - lastActivity >= 0.5 : Now() - lastDone >= 0.3) break;
  }
  ScriptedInput::Pump();
  seen = 0;
}

// Taking the count also zeroes it: a command counted before the wait began satisfies it, but two
// such commands satisfy only one wait. The count is looked at before the clock, so a command found
// in the last round still passes.
void PrintDialog::WaitFor(const Step& step, double deadline) {
  int& seen = mCommandsSeen[step.command];
  if (seen > 0) {
    seen = 0;
    return AfterStep(step);
  }
  if (Now() > deadline) return Fail(step, "no command '" + CodeText(step.command) + "' within the time");
  // Look again after the events posted meanwhile have been delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ScriptedInput::Call([this, &step, deadline] { WaitFor(step, deadline); });
}

// Why the user could not reach the dialog's own controls (its pane menu, its
// printer menu, its Print button) now, or null: a modal loop takes all input,
// and a sheet on the dialog window takes that window's.
const char* PrintDialog::DialogBlocked() const {
  if (ScriptedInput::ModalDepth() > 0) return "a modal dialog is up";
  WindowRef front = FrontWindow();
  // Climbs from the front window through its sheet parents: a sheet on a sheet of the dialog is
  // found in the second round. A front window that is not a sheet ends the search with null, and
  // the limit of 64 ends it if the parents should form a ring.
  for (int depth = 0; front && front != mWindow && depth < 64; ++depth) {
    WindowRef parent = nullptr;
    if (GetSheetWindowParent(front, &parent) != noErr) return nullptr;
    front = parent;
    if (front == mWindow) return "a sheet is open on the dialog";
  }
  return nullptr;
}

// Steps that change the pane or the printer are refused while the dialog is out of reach; a
// Snapshot is not, so a sheet can be pictured. True lets AfterStep go on, false means that Fail
// has been called.
bool PrintDialog::HostStep(const Step& step) {
  if (step.kind == StepKind::Pane || step.kind == StepKind::Reinit || step.kind == StepKind::Reopen) {
    if (const char* blocked = DialogBlocked()) {
      Fail(step, std::string("refused: ") + blocked);
      return false;
    }
  }
  switch (step.kind) {
    case StepKind::Pane: {
      if (Same(step.name, "none")) {
        ShowPane(nullptr);
        return true;
      }
      PlugIn* p = FindPlugIn(step.name);
      if (!p) {
        Fail(step, "no plug-in with a pane named " + step.name);
        return false;
      }
      ShowPane(p);
      return true;
    }
    case StepKind::Snapshot: {
      // The front window may be a sheet or an alert; when there is none, the dialog itself is
      // pictured.
      WindowRef front = FrontWindow();
      Snapshot(front ? front : mWindow, step.name);
      return true;
    }
    case StepKind::Reinit: {
      std::string why;
      // The session moves to the new printer first, so that the plug-ins find it there when
      // Reinitialize calls Sync.
      if (!step.name.empty() && !MakeSession(step.name, step.file, why)) {
        Fail(step, why, 2);
        return false;
      }
      Reinitialize();
      return true;
    }
    case StepKind::Reopen:
      return Reopen(step);
    default:
      return true;
  }
}

// Of several input failures the first is reported. A new front window is pictured before the next
// step is queued, since that step may close it.
void PrintDialog::AfterStep(const Step& step) {
  std::vector<std::string> failures = ScriptedInput::Failures();
  if (!failures.empty()) {
    ScriptedInput::ClearFailures();
    return Fail(step, failures.front());
  }
  NoteFrontWindow();
  QueueNext();
}

// Pictures another window once when it comes to the front. mLastFront also records the dialog, so
// a sheet that closes and is later back in front gets a new picture under the next number:
// sheet-1-Log_In, then sheet-2-Log_In.
void PrintDialog::NoteFrontWindow() {
  WindowRef front = FrontWindow();
  if (front && front != mWindow && front != mLastFront && IsWindowVisible(front))
    Snapshot(front, "sheet-" + std::to_string(++mPictures) + "-" + WindowName(front));
  mLastFront = front;
}

// Does nothing without a picture folder. A failure here does not stop the script; it sets
// mPictureFailed, which turns an otherwise successful run into exit status 2.
void PrintDialog::Snapshot(WindowRef window, const std::string& name) {
  if (mOptions.snapshots.empty() || !window) return;
  std::string path = (fs::path(mOptions.snapshots) / (name + ".png")).string();
  std::string why;
  if (!ReplaceableFile(path, why)) {
    mErr << "print-dialog: cannot write " << path << ": " << why << "\n";
    mPictureFailed = true;
    return;
  }
  // Written beside the old picture and renamed over it: a reader never sees
  // half a picture, and what stands at the name is replaced, never followed.
  std::string temporary = path + ".XXXXXX";
  // Creates the file under a name not yet in use and writes that name into `temporary`. It lies in
  // the same folder because a rename must stay within one file system.
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    mErr << "print-dialog: cannot write " << path << ": " << std::strerror(errno) << "\n";
    mPictureFailed = true;
    return;
  }
  // The renderer is given the path, so the descriptor is not needed.
  close(fd);
  OSStatus status = ScriptedInput::RenderWindowToPNG(window, temporary.c_str());
  if (status == noErr && std::rename(temporary.c_str(), path.c_str()) == 0) {
    // The mask can only be read by setting it, so it is put back at once. mkstemp gives access to
    // the owner alone; with a mask of 022 the picture ends up as 0644.
    mode_t mask = umask(0);  // as a newly created file would have it
    umask(mask);
    chmod(path.c_str(), 0666 & ~mask);
    mOut << "Picture: " << path << "\n";
  } else {
    std::remove(temporary.c_str());
    mErr << "print-dialog: cannot write " << path << " (" << status << ")\n";
    mPictureFailed = true;
  }
}

// ---- The whole run ----

int PrintDialog::Run(const std::vector<Step>& steps) {
  // Returns 2 when a folder, the printer or a picture fails, 1 when the window cannot be made, 3
  // when something blocks the Print button, the status noted by Fail for a failed step, and 0
  // otherwise.
  std::error_code error;
  if (!fs::is_directory(mOptions.plugins, error)) {
    mErr << "print-dialog: the plug-ins folder " << mOptions.plugins
         << (fs::exists(mOptions.plugins, error) ? " is not a folder\n" : " does not exist\n");
    return 2;
  }
  if (!mOptions.snapshots.empty()) {
    fs::create_directories(mOptions.snapshots, error);
    // Judged by what is there afterwards, so a folder that already existed passes.
    if (!fs::is_directory(mOptions.snapshots, error)) {
      mErr << "print-dialog: cannot make the picture folder " << mOptions.snapshots << "\n";
      return 2;
    }
  }
  std::string why;
  if (!MakeSession(mOptions.printer, mOptions.ppd, why)) {
    mErr << "print-dialog: " << why << "\n";
    return 2;
  }
  if (!MakeWindow()) return 1;
  mOut << "Print dialog for " << mPrinter << " (" << mPPD << ")\n";

  LoadAndShowFirstPane();
  // The script is queued before the first pump: an alert the first pane
  // brings up at once (a server that refuses) waits for the script's answer
  // instead of giving up in a loop with nothing to run.
  mSteps = &steps;
  mNext = 0;
  QueueNext();
  ScriptedInput::Pump();
  while (!mFailure && (ScriptedInput::Pending() > 0 || mNext < steps.size())) {
    // AfterStep normally queues the next step from inside Pump; this starts the chain again when
    // nothing is pending although steps remain.
    if (ScriptedInput::Pump() == 0 && ScriptedInput::Pending() == 0 && mNext < steps.size()) QueueNext();
  }
  // A failure can leave callbacks queued that refer to steps; they are dropped so that the pump
  // below does not run them.
  ScriptedInput::Clear();
  ScriptedInput::Pump();

  if (!mFailure && !mOptions.snapshots.empty()) {
    // Each pane is shown in turn for its picture, then the one the script left open comes back, or
    // none if it left none.
    PlugIn* shown = mShown;
    for (PlugIn& p : mPlugIns) {
      if (!p.initialized) continue;
      ShowPane(&p);
      SettleShownPane();
      Snapshot(mWindow, "pane-" + p.name);
    }
    ShowPane(shown);
  }
  bool commit = mOptions.commit && !mFailure;
  // Asked only when printing is wanted, so a script that does not print may end with a sheet open.
  if (const char* blocked = commit ? DialogBlocked() : nullptr) {
    // Print is a button of the dialog window, out of reach behind a sheet.
    mErr << "print-dialog: cannot print: " << blocked << " (the script leaves it open)\n";
    mFailure = 3;
    commit = false;
  }
  // Reached after a failed script too, so the plug-ins are still closed and terminated; only the
  // commit is left out.
  CloseDialog(commit);
  ScriptedInput::Pump();
  // A picture asked for and not written is no success either.
  return mFailure ? mFailure : mPictureFailed ? 2 : 0;
}

}  // namespace printdialog
