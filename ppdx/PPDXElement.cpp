/*
 * Holds the base of the option model: an element with a keyword, a translated name, a visibility
 * flag and a link to its parent, together with the groups and property pages derived from it. The
 * helpers at the top read and write single record items and are shared with the other parts of the
 * model. Each class has a constructor that reads back, under the same id, items its Save wrote. A
 * parent is saved as a keyword and comes back as a pending name, because the parent object may not
 * exist yet. Group kinds differ in the record only by the marker written last.
 */
#include "PPDXElement.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXControls.h"
#include "PPDXGroups.h"
#include "PPDXTags.h"
#include "Settings.h"
#include "TextConverter.h"

using namespace PPDXTags;

// ---- shared record helpers -------------------------------------------------

namespace {

// Asks for the size first and fetches only when it is exactly that of T, so a 2-byte item read as
// a 32-bit value answers 1000 and never reaches the buffer. The caller's value is written only on
// full success, which lets callers keep a default by ignoring the failure.
template <typename T>
OSStatus GetFixed(Settings& settings, uint32_t tag, long id, T& value) {
  long size = 0;
  OSStatus status = settings.Get(tag, id, nullptr, size, false);
  if (status != noErr) return status;
  if (size != long(sizeof(T))) return 1000;
  T read = 0;
  size = sizeof(T);
  status = settings.Get(tag, id, &read, size, true);
  if (status != noErr) return status;
  if (size != long(sizeof(T))) return 1000;
  value = read;
  return noErr;
}

}  // namespace

// Without exact, "Page" matches "*PageSize", and an empty text matches every keyword, since strstr
// finds it at the start.
bool PPDXKeywordMatches(const char* keyword, const char* text, bool exact) {
  if (!keyword || !text) return false;
  return exact ? std::strcmp(keyword, text) == 0 : std::strstr(keyword, text) != nullptr;
}

OSStatus PPDXGetFixed32(Settings& settings, uint32_t tag, long id, uint32_t& value) {
  return GetFixed(settings, tag, id, value);
}

OSStatus PPDXGetFixed16(Settings& settings, uint32_t tag, long id, int16_t& value) {
  return GetFixed(settings, tag, id, value);
}

bool PPDXCountFits(Settings& settings, long count) {
  return count >= 0 && count <= settings.Count();
}

// Gives 0 for nothing to read (item missing, unreadable, or below one when taken as signed) and -1
// for a count that cannot be true. Callers must tell the two apart, as only the second means
// damage.
long PPDXReadCount(Settings& settings, uint32_t tag, long id, long firstID) {
  uint32_t stored = 0;
  if (PPDXGetFixed32(settings, tag, id, stored) != noErr) return 0;
  long count = int32_t(stored);
  if (count < 1) return 0;
  // The last id, firstID + count - 1, must fit in 32 bits as well: a first id of 5001 and a count
  // of 3 end at 5003. The sum is done in 64 bits so that it cannot overflow where long has 32.
  if (!PPDXCountFits(settings, count) || int64_t(firstID) + count - 1 > INT32_MAX) return -1;
  return count;
}

// The closing NUL is not stored, so "*Duplex" takes 7 bytes. A null text is passed on with length
// 0.
OSStatus PPDXAddText(Settings& settings, uint32_t tag, long id, const char* text) {
  return settings.Add(tag, id, const_cast<char*>(text), text ? long(std::strlen(text)) : 0);
}

// The four bytes match the size that PPDXGetFixed32 insists on.
OSStatus PPDXAddFixed32(Settings& settings, uint32_t tag, long id, uint32_t value) {
  return settings.Add(tag, id, &value, 4);
}

// The byte's value means nothing; a marker is recognised by being present under its tag and id.
OSStatus PPDXAddMarker(Settings& settings, uint32_t tag, long id) {
  uint8_t zero = 0;
  return settings.Add(tag, id, &zero, 1);
}

// ---- conversion of translations -------------------------------------------

constexpr char kTranslationError[] = "Translation Error";

// Converts into a buffer of `size` bytes; "Translation Error" when the text
// cannot be written in the system encoding or does not fit.
static CString* ConvertTranslation(CFStringRef string, size_t size) {
  std::unique_ptr<char[]> buffer(new char[size]);
  // Leaves an empty text, not stray memory, should the conversion write nothing.
  buffer[0] = '\0';
  TextConverter::CFStringToCstring(string, buffer.get(), long(size));
  return new CString(buffer.get());
}

CString* CFStringToCString(CFStringRef string) {
  if (!string) return nullptr;
  // Four bytes per character plus the NUL: an empty translation still gets a
  // buffer and so an empty text. Never less than the error text needs, so a
  // short translation that cannot be converted is not cut to "Translat".
  size_t size = size_t(CFStringGetLength(string)) * 4 + 1;
  // Up to four characters ask for 17 bytes or fewer, below the 18 that the error text takes with
  // its NUL, and are raised to 18. Five characters ask for 21 and keep that size.
  if (size < sizeof kTranslationError) size = sizeof kTranslationError;
  return ConvertTranslation(string, size);
}

// ---- PPDXElement -------------------------------------------------------------

PPDXElement::PPDXElement() = default;

// An empty keyword is treated as none, so Keyword gives null for both and such an element equals
// no other. The translation is retained here to balance the release in the destructor.
PPDXElement::PPDXElement(const char* keyword, CFStringRef translation, const bool& visible)
    : mVisible(visible ? 1 : 0) {
  if (keyword && *keyword) mKeyword = new CString(keyword);
  KeepKeyword();
  if (translation) mTranslation = CFStringRef(CFRetain(translation));
}

// A missing item is no error: the member concerned keeps its default or stays null. Empty texts
// are dropped so that they look the same as missing ones.
PPDXElement::PPDXElement(Settings& settings, const long& id) {
  mKeyword = GetSettingsString(settings, kKeywordTag, id);
  if (mKeyword && mKeyword->Empty()) {
    delete mKeyword;
    mKeyword = nullptr;
  }
  KeepKeyword();
  // Not retained, unlike in the constructor above: the reference received here is the one the
  // destructor releases.
  mTranslation = GetSettingsCFString(settings, kTranslationTag, id);
  uint32_t visible = 0;
  if (PPDXGetFixed32(settings, kVisibleTag, id, visible) == noErr) mVisible = visible ? 1 : 0;
  mPendingParent = GetSettingsString(settings, kParentNameTag, id);
  if (mPendingParent && mPendingParent->Empty()) {
    delete mPendingParent;
    mPendingParent = nullptr;
  }
}

PPDXElement::~PPDXElement() {
  delete mKeyword;
  delete mUserName;
  delete mPendingParent;
  // CFRelease must not be given null, whereas delete accepts it, so only this member is tested.
  if (mTranslation) CFRelease(mTranslation);
}

// A visible element without a parent passes kDisplayVisible but neither of the two parented modes.
// Any mode not listed shows everything, which is what the saving walks depend on.
bool PPDXElement::OkayToDisplay(const _DISPLAY_OPTIONS_& mode) const {
  switch (mode) {
    case kDisplayVisibleParented:
      return !IsOrphan() && IsVisible();
    case kDisplayVisible:
      return IsVisible();
    case kDisplayParented:
      return !IsOrphan();
    default:
      return true;
  }
}

// Caches a pointer into mKeyword and its length. It has to run again after every change of
// mKeyword, or the cached pointer would refer to a deleted string.
void PPDXElement::KeepKeyword() {
  mKeywordText = mKeyword ? static_cast<const char*>(*mKeyword) : nullptr;
  mKeywordLength = mKeywordText ? size_t(mKeyword->Size()) : 0;
}

// Converted on the first call and then kept, so the returned text belongs to the element and must
// not be freed by the caller.
const char* PPDXElement::UserName() {
  if (!mTranslation) return nullptr;
  if (!mUserName) mUserName = CFStringToCString(mTranslation);
  return mUserName ? (const char*)*mUserName : nullptr;
}

const char* PPDXElement::PendingParentName() const {
  return mPendingParent ? (const char*)*mPendingParent : nullptr;
}

// The pointer is reset so that the destructor does not delete it twice and Save no longer writes
// the name.
void PPDXElement::ClearPendingParentName() {
  delete mPendingParent;
  mPendingParent = nullptr;
}

// Only keywords are compared. Two elements without one are never equal, and neither is such an
// element to itself.
bool PPDXElement::operator==(const PPDXElement& other) const {
  const char* a = Keyword();
  const char* b = other.Keyword();
  return a && b && std::strcmp(a, b) == 0;
}

bool PPDXElement::operator==(const char* keyword) const {
  const char* a = Keyword();
  return a && keyword && std::strcmp(a, keyword) == 0;
}

OSStatus PPDXElement::Save(Settings& settings, const long& id) {
  // Every item is written; the first failure is the result, so a record
  // that lost an element's keyword or name never passes for a good one.
  OSStatus status = noErr;
  auto keep = [&status](OSStatus s) {
    if (status == noErr) status = s;
  };
  if (const char* keyword = Keyword()) keep(PPDXAddText(settings, kKeywordTag, id, keyword));

  // The text name goes into the record as the system encoding gives it, cut
  // at 511 bytes.
  if (!mUserName && mTranslation) mUserName = ConvertTranslation(mTranslation, 512);
  if (mUserName && (const char*)*mUserName) keep(PPDXAddText(settings, kUserNameTag, id, *mUserName));

  if (mTranslation) {
    long size = 0;
    // The bytes come in an array that this block must delete. Null counts as an allocation failure
    // and is kept in the status like a failed write.
    unsigned char* bytes = CFStringToExternal(mTranslation, &size);
    keep(bytes ? settings.Add(kTranslationTag, id, bytes, size) : memFullErr);
    delete[] bytes;
  }

  keep(PPDXAddFixed32(settings, kVisibleTag, id, mVisible));

  // A parent not yet resolved keeps its name, so a save before the hierarchy
  // pass loses no link.
  const char* parentName = mParent ? mParent->Keyword() : PendingParentName();
  // A resolved parent takes precedence over the pending name; if it has no keyword, no parent item
  // is written.
  if (parentName) keep(PPDXAddText(settings, kParentNameTag, id, parentName));
  return status;
}

// ---- groups ------------------------------------------------------------------

namespace {

// A group of any kind: the element's items, then the marker that tells its
// kind on rebuild (only when the items went in).
OSStatus SaveGroupItems(PPDXElement& group, Settings& settings, const long& id, uint32_t markerTag) {
  // The qualified call picks the element's own version. A virtual call would land in the derived
  // Save that called this function and recurse without end.
  OSStatus status = group.PPDXElement::Save(settings, id);
  if (status == noErr) status = PPDXAddMarker(settings, markerTag, id);
  return status;
}

}  // namespace

PPDXGroup::PPDXGroup() = default;
PPDXGroup::PPDXGroup(const char* keyword, CFStringRef translation, const bool& visible)
    : PPDXElement(keyword, translation, visible) {}
PPDXGroup::PPDXGroup(Settings& settings, const long& id) : PPDXElement(settings, id) {}
PPDXGroup::~PPDXGroup() = default;

OSStatus PPDXGroup::Save(Settings& settings, const long& id) {
  return SaveGroupItems(*this, settings, id, kGroupMarkerTag);
}

PPDXRollDown::PPDXRollDown() : mControls(new PPDXControls) {}
PPDXRollDown::PPDXRollDown(const char* keyword, CFStringRef translation, const bool& visible)
    : PPDXGroup(keyword, translation, visible), mControls(new PPDXControls) {}
// The control list starts empty on a rebuild too, as the group's record items do not include its
// controls.
PPDXRollDown::PPDXRollDown(Settings& settings, const long& id)
    : PPDXGroup(settings, id), mControls(new PPDXControls) {}
// Deletes the list only; the controls in it belong to someone else.
PPDXRollDown::~PPDXRollDown() { delete mControls; }

// Goes to the helper and not through PPDXGroup::Save, which would add the plain group marker and
// leave two kinds under one id.
OSStatus PPDXRollDown::Save(Settings& settings, const long& id) {
  return SaveGroupItems(*this, settings, id, kRollDownMarkerTag);
}

PPDXScrollPane::PPDXScrollPane() : mRollDowns(new PPDXGroups) {}
PPDXScrollPane::PPDXScrollPane(const char* keyword, CFStringRef translation, const bool& visible)
    : PPDXGroup(keyword, translation, visible), mRollDowns(new PPDXGroups) {}
PPDXScrollPane::PPDXScrollPane(Settings& settings, const long& id)
    : PPDXGroup(settings, id), mRollDowns(new PPDXGroups) {}
PPDXScrollPane::~PPDXScrollPane() { delete mRollDowns; }

OSStatus PPDXScrollPane::Save(Settings& settings, const long& id) {
  return SaveGroupItems(*this, settings, id, kScrollPaneMarkerTag);
}

// ---- property pages ---------------------------------------------------------

PPDXProperty::PPDXProperty() = default;

PPDXProperty::PPDXProperty(const char* keyword, CFStringRef translation, const bool& visible,
                           const bool& showInPrintProp, const bool& showInApp)
    : PPDXElement(keyword, translation, visible),
      mShowInPrintProp(showInPrintProp ? 1 : 0),
      mShowInApp(showInApp ? 1 : 0) {}

PPDXProperty::PPDXProperty(Settings& settings, const long& id) : PPDXElement(settings, id) {
  uint32_t value = 0;
  // Without the first flag the second is not looked for, and both keep their defaults.
  if (PPDXGetFixed32(settings, kShowInPrintPropTag, id, value) != noErr) return;
  mShowInPrintProp = value ? 1 : 0;
  if (PPDXGetFixed32(settings, kShowInAppTag, id, value) == noErr) mShowInApp = value ? 1 : 0;
}

PPDXProperty::~PPDXProperty() = default;

// Stops at the first failure, so the flags are written only when the element's own items went in.
// Print flag before application flag suits the constructor, which gives up when the former is
// missing.
OSStatus PPDXProperty::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXElement::Save(settings, id);
  if (status == noErr) status = PPDXAddFixed32(settings, kShowInPrintPropTag, id, mShowInPrintProp);
  if (status == noErr) status = PPDXAddFixed32(settings, kShowInAppTag, id, mShowInApp);
  return status;
}
