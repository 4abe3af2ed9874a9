// The PPD document of the maker's dialect: the parser of Adobe PPD 4.3 with
// the maker's keywords, the option hierarchy it builds (property pages, scroll
// panes, roll-downs, plain groups, controls), shortcuts, the keyword table and
// the constraint and requires tables.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "MacTypes.h"
#include "PPDX.h"
#include "PPDXTypes.h"
#include "PointerList.h"

class CString;
class ConstraintForest;
class ConstraintStringPool;
class ItemConstraintList;
class KeywordTo_PPDControl;
class PPDXControl;
class PPDXControls;
class PPDXGroup;
class PPDXGroups;
class PPDXPopupControl;
class PPDXProperties;
class PPDXProperty;
class PPDXRollDown;
class PPDXShortcuts;
struct SharedConstraintRec;

// Parse options: bit 0 keeps controls and group names without a place in the
// hierarchy, bit 1 keeps pages, group names and parents not marked visible.
typedef uint32_t _PARSE_OPTIONS_;

enum : _PARSE_OPTIONS_ {
  kParseOrphans = 0x1,
  kParseHidden = 0x2,
};

// Job-note extension level: which job-note flags a PPD may use (0: the first
// 9, 1: the first 12, 2: the first 15, anything else: all 23).
typedef int32_t _EXTENSIONS_SUPPORT_;

// A group name declared by "*%QDXGroupName", waiting to become a group.
struct GroupName {
  GroupName(const char* name, CFStringRef translation, bool visible);
  ~GroupName();
  GroupName(const GroupName&) = delete;
  GroupName& operator=(const GroupName&) = delete;

  CString* mName = nullptr;
  CFStringRef mTranslation = nullptr;  // retained
  bool mVisible = false;
};

class QDXPPD : public PPDX {
 public:
  QDXPPD(CFURLRef ppd, const _PARSE_OPTIONS_& options, CFArrayRef names);
  QDXPPD(const FSSpec& ppd, const _PARSE_OPTIONS_& options, CFArrayRef names);
  // No file: empty lists and tables, nothing parsed.
  explicit QDXPPD(const _PARSE_OPTIONS_& options);
  // Rebuild from a saved record, for the current PPD file at `ppd`. The
  // record is taken only when it holds its header (check item and file),
  // its "*PCFileName" and "*FileVersion" texts are those a parse of the
  // current file keeps (a text absent or empty on both sides matches), and
  // the printer passes the supported-printer check when `names` is given. Otherwise the document is refused: IsValidPPD() is
  // false, it has no lists, and the caller parses the file afresh. A caller
  // takes the document only when IsValidPrinterName() and IsValidPPD() are
  // both true.
  QDXPPD(Settings& settings, CFURLRef ppd, CFArrayRef names);
  ~QDXPPD() override;

  void Parse() override;
  PPDXErrorObj* ParsePSKeywords(PPDStream& line, const char* keyword) override;

  // ---- Server-defined popups ----
  // Adds a popup for a server option to `group`. The popup is placed in the
  // group when that is a roll-down; otherwise it stays outside the hierarchy
  // and error 29 is recorded. When a control of that keyword exists already
  // (in any display mode) nothing new is made: an existing popup is brought
  // up to date as PPDReconcilePopupMenu does and returned, and a control of
  // another kind makes the call answer null.
  // Ownership: with a non-null result the document has taken the choices in
  // `items` (_PopupItem*) and `defaultKeyword`, and `items` is emptied; with
  // null (no group or display name, no text converter, no keyword, or the
  // keyword taken by another kind) both stay the caller's, untouched.
  virtual PPDXPopupControl* PPDCreatePopupMenu(const char* group, const char* keyword,
                                               const char* displayName, PointerList& items,
                                               CString* defaultKeyword);
  // Brings the popup of exactly `keyword` up to date (new choices, default,
  // name; the user's choice kept where it still exists). The popup is looked
  // up among all controls whatever the display mode. Ownership:
  //  - true: the popup owns the choices and the default; `items` is emptied.
  //  - false, popup found (its rebuild refused: it has no current choice):
  //    the popup has adopted `defaultKeyword`; the choices stay in `items`
  //    and the caller deletes them.
  //  - false, no popup of that keyword (none, or a control of another kind):
  //    nothing is taken; the caller deletes both.
  virtual bool PPDReconcilePopupMenu(const char* keyword, const char* displayName,
                                     PointerList& items, CString* defaultKeyword);

  // ---- Persistence (defined with the persistence code) ----
  // The whole model into `settings`; false at the first failed addition
  // (items added before it stay in the record).
  bool Save(Settings& settings);
  // The saved values into the controls of this document, by their saved
  // order; false when a control's values cannot be read back.
  bool Restore(Settings& settings);

  // ---- Accessors ----
  PPDXControls* GetControls() const { return mControls; }
  PPDXProperties* GetProperties() const { return mProperties; }
  PPDXGroups* GetGroups() const { return mGroups; }
  PPDXShortcuts* GetShortcuts() const { return mShortcuts; }
  KeywordTo_PPDControl* GetKeywordTable() const { return mKeywordTable; }
  ConstraintForest* GetConstraintTable() const { return mConstraints; }
  ConstraintForest* GetRequiresTable() const { return mRequires; }
  ConstraintStringPool* GetConstraintStrings() const { return mConstraintStrings; }
  const char* DialectFileVersion() const;
  const char* DialectVersion() const;
  _PARSE_OPTIONS_ ParseOptions() const { return mParseOptions; }
  bool GetFileSpec(FSSpec& out) const;
  bool operator==(const QDXPPD& other) const;

  bool ParseOrphans() const { return (mParseOptions & kParseOrphans) != 0; }
  bool ParseHidden() const { return (mParseOptions & kParseHidden) != 0; }

  // ---- Process-wide display mode ----
  static _DISPLAY_OPTIONS_ Options() { return PPDXDisplayOptions::Get(); }
  static void Options(_DISPLAY_OPTIONS_ mode) { PPDXDisplayOptions::Set(mode); }
  static void IncludeOrphans() { Options(Options() | 0x1); }
  static void IncludeHidden() { Options(Options() | 0x2); }
  static void ExcludeOrphans() { Options(0); }
  static void ExcludeHidden() { Options(0); }

  // ---- Process-wide job-note extension level ----
  static _EXTENSIONS_SUPPORT_ GetExtensions() { return sExtensionsSupport; }
  static void SetExtensions(_EXTENSIONS_SUPPORT_ level) { sExtensionsSupport = level; }

  // ---- Constraint queries ----
  // Records of the controls and items that `control` with choice `item`
  // constrains: those of that option first, then those of every option of
  // its keyword. `out` receives a new array (null when the count is 0).
  long GetConstraintList(void* control, long item, SharedConstraintRec** out);
  long GetRequiresList(void* control, SharedConstraintRec** out);
  static void ReleaseConstraintList(SharedConstraintRec*& list);
  static void ReleaseRequiresList(SharedConstraintRec*& list);

 protected:
  // ---- The parse's steps ----
  // The header test and the line handlers (each returns a new error or null).
  PPDXErrorObj* TestPPDFile(PPDStream& stream, const char* firstToken);
  PPDXErrorObj* ParsePropertyPage(PPDStream& line);
  PPDXErrorObj* ParseGroupName(PPDStream& line);
  PPDXErrorObj* ParseParent(PPDStream& line);
  PPDXErrorObj* ParseShortcut(PPDStream& line);
  PPDXErrorObj* ParseUIConstraint(PPDStream& line, bool isRequirement);
  PPDXErrorObj* ParseControl(PPDStream& line);
  PPDXErrorObj* ParseGroup(PPDStream& line, const char* key, PointerList& flags);
  PPDXErrorObj* ParseOpenUI(PPDStream& line, const char* key, PointerList& flags,
                            PPDXGroup* group);
  PPDXErrorObj* ParseOpenUIQDX(const char* key, PointerList& flags);
  PPDXErrorObj* ParseBooleanControl(const char* key, CFStringRef translation, PointerList& flags,
                                    PPDXGroup* group);
  PPDXErrorObj* ParsePopupControl(const char* key, CFStringRef translation, PointerList& flags,
                                  PPDXGroup* group, bool pickMany);
  PPDXErrorObj* ParseRange(PPDStream& line, const char* key, PointerList& flags,
                           PPDXGroup* group);
  PPDXErrorObj* ParseJobNote(PPDStream& line);
  PPDXErrorObj* ParseJobNote(PPDStream& line, const char* key, PointerList& flags,
                             PPDXGroup* group);
  PPDXErrorObj* ParseSpecialOption(PPDStream& line);

  // ---- Hierarchy steps ----
  // Places a control in `group` (or the installable-options roll-down, or
  // nowhere) and in the document's control list; with `report`, a control
  // that ends up without a roll-down records error 29.
  void SetupControl(PPDXGroup* group, PPDXControl* control, bool report);
  PPDXGroup* FindAndCreateParent(const char* name);
  void AddGroupNameToList(const char* name, CFStringRef translation, bool visible);
  GroupName* FindGroupNameFromList(const char* name);
  void ResolveShortcuts();
  static void ClearStringList(PointerList& list);
  void CollectOrphanGroups();
  void ClearGroupNameList();
  void DeleteConstraintMaps();
  // The lists of the record and their links (the settings constructor's
  // second half); a record that counts more elements than it holds leaves
  // the document without lists and not valid.
  void BuildFromSettings(Settings& settings);
  // Links each rebuilt element to the parent its saved name gives.
  void ResolveHeirarchy();

  void Build();
  // Records an error in the document's list (or deletes it without a list).
  void RecordError(PPDXErrorObj* error);
  // Next line of the file: a line put back by a look-ahead first. False at
  // the end of the file and for a line the stream cannot deliver whole.
  bool ReadLine(char* line);
  // Puts a line back so that the next ReadLine returns it.
  void UnreadLine(const char* line);
  // A new error object with the keyword, or without one for null.
  static PPDXErrorObj* NewError(short code, const char* keyword, bool fatal);
  CFStringRef Translate(const char* text) const;
  // The PostScript code of the rest of a stream, however long; a malloc'ed
  // block in `code` (null when there is none) and its length.
  void ReadCode(PPDStream& line, unsigned char*& code, long& length);
  void PlaceJobNote(PPDXControl* note, PPDXGroup* group);
  PPDXErrorObj* MakeJobNote(PPDStream& line, const char* key, PointerList& flags,
                            PPDXGroup* group, bool inBlock);
  long CommonGetForestList(PPDXControl* control, long item, SharedConstraintRec** out,
                           ConstraintForest* table);

  _PARSE_OPTIONS_ mParseOptions = 0;
  PPDXProperties* mProperties = nullptr;
  PPDXGroups* mGroups = nullptr;
  PPDXControls* mControls = nullptr;
  PPDXShortcuts* mShortcuts = nullptr;
  bool mInstallableOptions = false;
  PPDXRollDown* mInstallableRollDown = nullptr;
  CString* mQDFileVersion = nullptr;
  CString* mQDVersion = nullptr;
  PointerList mShortcutNames;  // CString*, during the parse only
  PointerList mGroupNames;     // GroupName*
  KeywordTo_PPDControl* mKeywordTable = nullptr;
  ConstraintForest* mConstraints = nullptr;
  ConstraintForest* mRequires = nullptr;
  // This document's own constraint-string pool (one reference held).
  ConstraintStringPool* mConstraintStrings = nullptr;

  // The line source of the running parse (the file stream with look-ahead).
  class ParseLineSource;
  ParseLineSource* mSource = nullptr;

  // Lookups by exact name while the parse runs, so that a file with many
  // declarations costs time in proportion to its size. Each gives the same
  // element the list's own finder would; outside the parse the lists are
  // searched directly, since others may add to them then.
  PPDXGroup* FindGroup(const char* name);
  PPDXProperty* FindPage(const char* name);
  // The first control of that keyword that the current display mode shows.
  PPDXControl* FindShownControl(const char* keyword);
  void AddGroup(PPDXGroup* group);
  void AddPage(PPDXProperty* page);
  void AddControl(PPDXControl* control);
  void ClearIndexes();

  std::string mCodeBuffer;  // the code being read, see ReadCode
  bool mIndexed = false;
  std::unordered_map<std::string, PPDXGroup*> mGroupIndex;
  std::unordered_map<std::string, PPDXProperty*> mPageIndex;
  std::unordered_map<std::string, GroupName*> mGroupNameIndex;
  // Per keyword the first control that the display mode shows: the mode
  // does not change during a parse, nor does an added control's place.
  std::unordered_map<std::string, PPDXControl*> mControlIndex;

  static inline _EXTENSIONS_SUPPORT_ sExtensionsSupport = -1;

 private:
  // Rebuild from a record: whether the record's header belongs to the
  // current PPD file, and the undoing of a model rebuilt from a damaged one.
  bool RecordFitsFile(Settings& settings, CFURLRef ppd);
  // Whether this document's "*PCFileName" and "*FileVersion" are those a
  // parse of `file` keeps; a text that is absent or empty on both sides
  // matches. The file is read once.
  bool HeaderMatchesFile(PPDFile& file);
  bool RecordComplete(Settings& settings);
  void DiscardModel();
};
