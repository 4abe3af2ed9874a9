/*
 * Implements strings as UTF-16 text, with all conversions going through the encoding table's
 * Decode and Encode. Lengths and positions count UTF-16 units, so a character outside the basic
 * plane counts as two. Public functions first pass their arguments through S or M, which turn
 * null, a wrong type or an immutable target into a null pointer and so into a harmless default
 * result. Ranges are clamped to the text before use. Immutable strings may be shared and may hand
 * out pointers to their contents, while mutable ones are copied and refuse such pointers.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "../textencoding/EncodingTable.h"
#include "CFInternal.h"
#include "PlatformFaults.h"

using qdxtext::Encoding;

namespace qdxcf {

// The caller owns the result. No failure switch is consulted here, so internal texts such as error
// messages are still made while CFStringCreate is set to fail.
CFStringRef MakeString(std::u16string text, bool isMutable) {
  auto* s = new __CFString;
  s->text = std::move(text);
  s->isMutable = isMutable;
  return s;
}

CFStringRef MakeStringUTF8(const std::string& text) {
  std::u16string out;
  if (!qdxtext::Decode(*qdxtext::FindEncoding(kCFStringEncodingUTF8), reinterpret_cast<const UInt8*>(text.data()),
                       text.size(), false, out))
    qdxtext::Decode(*qdxtext::FindEncoding(kCFStringEncodingMacRoman),
                    reinterpret_cast<const UInt8*>(text.data()), text.size(), false, out);
  return MakeString(std::move(out));
}

// Keeps zero characters inside the text, unlike CStringUTF8Of. Null or another type gives an empty
// string.
std::string UTF8Of(CFStringRef string) {
  if (!Is(string, StringType())) return std::string();
  const std::u16string& t = string->text;
  const Encoding& utf8 = *qdxtext::FindEncoding(kCFStringEncodingUTF8);
  // One pass into room for the longest form: no UTF-16 unit takes more
  // than three bytes in UTF-8.
  std::string out(t.size() * 3, '\0');
  size_t used = 0;
  qdxtext::Encode(utf8, t.data(), t.size(), '?', false, reinterpret_cast<UInt8*>(out.data()), out.size(), &used);
  // Cuts the buffer to what was written: one e with acute reserves three bytes and uses two.
  out.resize(used);
  return out;
}

// Gives the text as a C caller would see it, ending at the first zero character. A failed
// conversion gives an empty string.
std::string CStringUTF8Of(CFStringRef string) {
  if (!string) return std::string();
  // One byte more for the terminator: 5 units ask for 16 bytes.
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string text(size_t(size), '\0');
  if (!CFStringGetCString(string, text.data(), size, kCFStringEncodingUTF8)) return std::string();
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

}  // namespace qdxcf

using namespace qdxcf;

namespace {

const __CFString* S(CFStringRef s) { return Is(s, StringType()) ? s : nullptr; }
// The gate for all editing functions: they do nothing when the string is immutable.
__CFString* M(CFMutableStringRef s) { return Is(s, StringType()) && s->isMutable ? s : nullptr; }

// Asked by the creating functions after or together with their argument checks. Helpers such as
// MakeString go around it.
bool CreationFails() { return PlatformFaults::ShouldFail("CFStringCreate"); }

// Simple case folding: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form. 0xC9
  // becomes 0xE9.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
  if (c == 0x178) return 0xFF;  // the capital of y with diaeresis sits apart
  // The excluded characters, such as dotted and dotless i, have no partner next to them in this
  // block.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Most of the block puts capitals on even codes with the small letter next, as 0x100 and
    // 0x101. In these two runs the capitals are odd, as 0x139 and 0x13A.
    bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c & 1) ? char16_t(c + 1) : c;
    return (c & 1) ? c : char16_t(c + 1);
  }
  // 0x3A2 is an unassigned gap in the Greek capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 32);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  return c;
}

// The counterpart of Fold, also one unit to one unit, so changing case does not change the length.
// Sharp s, which would need two letters, stays as it is.
char16_t Upper(char16_t c) {
  if (c >= 'a' && c <= 'z') return char16_t(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  if (c == 0xFF) return 0x178;
  // Final sigma, 0x3C2, is left alone because subtracting 32 would land on the unassigned 0x3A2.
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return char16_t(c - 32);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  // Asks Fold whether the preceding unit is this one's capital, so the pairing rules live in one
  // place. 0x101 becomes 0x100, while 0x100 stays because Fold(0xFF) is 0xFF.
  if (c >= 0x100 && c <= 0x17F && Fold(char16_t(c - 1)) == c) return char16_t(c - 1);
  return c;
}

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0; }

// Returns -1, 0 or 1, the values of CFComparisonResult. The first difference decides; if one text
// is the start of the other, the shorter one comes first.
int CompareUnits(const char16_t* a, size_t na, const char16_t* b, size_t nb, CFStringCompareFlags options) {
  const bool fold = options & kCFCompareCaseInsensitive;
  const bool numeric = options & kCFCompareNumerically;
  size_t i = 0, j = 0;
  while (i < na && j < nb) {
    // Digit runs count as numbers only where both sides have a digit at the same point; otherwise
    // the units are compared as characters.
    if (numeric && IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < na && IsDigit(a[ei])) ++ei;
      while (ej < nb && IsDigit(b[ej])) ++ej;
      // Skips leading zeros but leaves at least one digit, so 000 still compares as 0.
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros, the longer run is the larger number: file10 comes after file9.
      // Comparing lengths and then digits means that long runs cannot overflow an integer.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      for (; si < ei; ++si, ++sj)
        if (a[si] != b[sj]) return a[si] < b[sj] ? -1 : 1;
      // Equal numbers are stepped over as a whole, so 007 and 7 match even though the two
      // positions advance by different amounts.
      i = ei;
      j = ej;
      continue;
    }
    char16_t x = fold ? Fold(a[i]) : a[i];
    char16_t y = fold ? Fold(b[j]) : b[j];
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  return 0;
}

// Does no bounds check: the caller must make sure that find.size() units can be read from `at`, as
// FindIn does with its last start position.
bool UnitsMatch(const char16_t* at, const std::u16string& find, bool fold) {
  for (size_t k = 0; k < find.size(); ++k) {
    char16_t x = fold ? Fold(at[k]) : at[k];
    char16_t y = fold ? Fold(find[k]) : find[k];
    if (x != y) return false;
  }
  return true;
}

// Position of `find` within [range), honouring backwards and anchored search.
CFIndex FindIn(const std::u16string& text, const std::u16string& find, CFRange range, CFStringCompareFlags options) {
  range = ClampRange(range, text.size());
  const size_t n = find.size();
  // An empty search text is not found. The length test also keeps the subtraction below from
  // wrapping around.
  if (n == 0 || size_t(range.length) < n) return kCFNotFound;
  const bool fold = options & kCFCompareCaseInsensitive;
  // The last position where a match still fits: location 2, length 8 and a search text of 3 give
  // 7.
  const size_t first = size_t(range.location), last = size_t(range.location + range.length) - n;
  if (options & kCFCompareBackwards) {
    // Tests before decrementing, so it visits last down to first, including first, and ends
    // correctly when first is 0 even though p is unsigned.
    for (size_t p = last + 1; p-- > first;) {
      if (UnitsMatch(text.data() + p, find, fold)) return CFIndex(p);
      // An anchored search tries one position only: here the one that ends at the end of the
      // range, in the forward loop the start.
      if (options & kCFCompareAnchored) break;
    }
  } else {
    for (size_t p = first; p <= last; ++p) {
      if (UnitsMatch(text.data() + p, find, fold)) return CFIndex(p);
      if (options & kCFCompareAnchored) break;
    }
  }
  return kCFNotFound;
}

const Encoding* Table(CFStringEncoding encoding) { return qdxtext::FindEncoding(encoding); }

CFStringRef CreateFromBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external) {
  const Encoding* e = Table(encoding);
  if (!e) return nullptr;
  std::u16string text;
  if (!qdxtext::Decode(*e, bytes, length, external, text)) return nullptr;
  return MakeString(std::move(text));
}

// The whole text in `encoding`, or false when a character is missing there.
bool EncodeAll(const std::u16string& text, CFStringEncoding encoding, UInt8 lossByte, bool external,
               std::string& out) {
  const Encoding* e = Table(encoding);
  if (!e) return false;
  size_t used = 0;
  // The first pass has no buffer and only measures. The second fills a buffer of exactly that
  // size.
  size_t done = qdxtext::Encode(*e, text.data(), text.size(), lossByte, external, nullptr, 0, &used);
  // A count short of the whole text means that some character could not be encoded, and the result
  // is refused instead of cut.
  if (done != text.size()) return false;
  out.assign(used, '\0');
  done = qdxtext::Encode(*e, text.data(), text.size(), lossByte, external, reinterpret_cast<UInt8*>(out.data()),
                         used, &used);
  out.resize(used);
  return done == text.size();
}

}  // namespace

// The cached C string belongs to the string, so pointers from CFStringGetCStringPtr end with it.
__CFString::~__CFString() { delete cache.load(); }

// Depends only on the units and their order, so a mutable and an immutable string with the same
// text hash alike. Editing a mutable string changes its hash.
CFHashCode __CFString::Hash() const {
  CFHashCode h = 1469598103934665603ull;
  for (char16_t c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

CFStringRef __CFString::CopyDescription() const { return MakeString(text); }

// Returns one shared object per text, so equal constants have equal pointers. Null text is treated
// as empty.
CFStringRef __CFStringMakeConstantString(const char* text) {
  static std::mutex lock;
  // Allocated and not deleted, so the constants can still be used while static objects are being
  // destroyed at exit.
  static std::map<std::string, CFStringRef>* constants = new std::map<std::string, CFStringRef>;
  std::string key(text ? text : "");
  std::lock_guard<std::mutex> guard(lock);
  auto it = constants->find(key);
  if (it != constants->end()) return it->second;
  CFStringRef s = MakeStringUTF8(key);
  // Set under the lock and before the string is shared, so an unbalanced CFRelease cannot delete
  // an entry of the map.
  const_cast<__CFString*>(s)->immortal = true;
  constants->emplace(key, s);
  return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (!cStr || CreationFails()) return nullptr;
  return CreateFromBytes(reinterpret_cast<const UInt8*>(cStr), strlen(cStr), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation) {
  // A null pointer is accepted as long as the count is zero.
  if (numBytes < 0 || (numBytes > 0 && !bytes) || CreationFails()) return nullptr;
  return CreateFromBytes(bytes, size_t(numBytes), encoding, isExternalRepresentation);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && !chars) || CreationFails()) return nullptr;
  return MakeString(numChars ? std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(numChars))
                             : std::u16string());
}

CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator) {
  CFStringRef s = CFStringCreateWithCString(alloc, cStr, encoding);
  // The text has been decoded by now, so the caller's buffer is no longer needed. It is freed even
  // when creation failed, so it must come from malloc and the caller must not free it again unless
  // kCFAllocatorNull was passed.
  if (cStr && contentsDeallocator != kCFAllocatorNull) free(const_cast<char*>(cStr));
  return s;
}

CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char* buffer) {
  return CFStringCreateWithCString(alloc, buffer, kCFStringEncodingUTF8);
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen) {
  return CFStringGetCString(string, buffer, maxBufLen, kCFStringEncodingUTF8);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding) {
  if (!pStr || CreationFails()) return nullptr;
  // The first byte is the length and the text follows it: a leading 3 reads the three bytes after
  // it. No terminator is expected.
  return CreateFromBytes(pStr + 1, pStr[0], encoding, false);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string) {
  const __CFString* s = S(string);
  if (!s || CreationFails()) return nullptr;
  // An immutable string cannot change, so another reference serves as the copy. A mutable one
  // needs its own text, or later edits would show through.
  if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(s));
  return MakeString(s->text);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef string, CFRange range) {
  const __CFString* s = S(string);
  if (!s || CreationFails()) return nullptr;
  range = ClampRange(range, s->text.size());
  return MakeString(s->text.substr(size_t(range.location), size_t(range.length)));
}

// The length argument is ignored, so it does not limit how far the string can grow.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
  if (CreationFails()) return nullptr;
  return const_cast<CFMutableStringRef>(MakeString(std::u16string(), true));
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef string) {
  const __CFString* s = S(string);
  if (CreationFails()) return nullptr;
  // A missing source gives an empty mutable string, whereas CFStringCreateCopy returns null for
  // it.
  return const_cast<CFMutableStringRef>(MakeString(s ? s->text : std::u16string(), true));
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef string, CFStringEncoding encoding,
                                               UInt8 lossByte) {
  const __CFString* s = S(string);
  // The result is a data object, so the failure switch asked is the one for CFDataCreate.
  if (!s || PlatformFaults::ShouldFail("CFDataCreate")) return nullptr;
  std::string bytes;
  if (!EncodeAll(s->text, encoding, lossByte, true, bytes)) return nullptr;
  return MakeData(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef, CFDataRef data, CFStringEncoding encoding) {
  if (!Is(data, DataType()) || CreationFails()) return nullptr;
  return CreateFromBytes(data->bytes.data(), data->bytes.size(), encoding, true);
}

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef string, CFStringRef separator) {
  const __CFString* s = S(string);
  const __CFString* sep = S(separator);
  if (!s || !sep) return nullptr;
  CFMutableArrayRef parts = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!parts) return nullptr;
  size_t start = 0;
  while (true) {
    // An empty separator would match everywhere without moving on, so it counts as not found and
    // the whole text becomes the single part.
    size_t at = sep->text.empty() ? std::u16string::npos : s->text.find(sep->text, start);
    CFStringRef part = MakeString(s->text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
    CFArrayAppendValue(parts, part);
    CFRelease(part);
    if (at == std::u16string::npos) break;
    // Continues right after the separator, so neighbouring separators give empty parts: a,,b
    // splits into a, an empty string and b. A separator at the end gives a last empty part.
    start = at + sep->text.size();
  }
  return parts;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef strings, CFStringRef separator) {
  if (!Is(strings, ArrayType()) || CreationFails()) return nullptr;
  const __CFString* sep = S(separator);
  std::u16string out;
  bool first = true;
  for (const void* v : strings->values) {
    if (!first && sep) out += sep->text;
    first = false;
    // Elements that are not strings add no text but keep their separator: a, a number and b joined
    // with - give a--b. Without a separator the parts are simply run together.
    if (const __CFString* part = S(static_cast<CFStringRef>(v))) out += part->text;
  }
  return MakeString(std::move(out));
}

CFIndex CFStringGetLength(CFStringRef string) {
  const __CFString* s = S(string);
  return s ? CFIndex(s->text.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index) {
  const __CFString* s = S(string);
  // An index out of range gives 0, the same value as a real zero character in the text.
  if (!s || index < 0 || size_t(index) >= s->text.size()) return 0;
  return s->text[size_t(index)];
}

// The buffer must have room for the whole clamped range. No terminator is added.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const __CFString* s = S(string);
  if (!s || !buffer) return;
  CFRange r = ClampRange(range, s->text.size());
  if (r.length) memcpy(buffer, s->text.data() + r.location, size_t(r.length) * sizeof(UniChar));
}

// Returns how many units were converted and reports the bytes through usedBufLen. The count can be
// lower than the range length when conversion stops early, so callers must compare the two.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  if (usedBufLen) *usedBufLen = 0;
  const __CFString* s = S(string);
  const Encoding* e = Table(encoding);
  if (!s || !e) return 0;
  CFRange r = ClampRange(range, s->text.size());
  size_t used = 0;
  size_t done = qdxtext::Encode(*e, s->text.data() + r.location, size_t(r.length), lossByte, isExternalRepresentation,
                                buffer, maxBufLen > 0 ? size_t(maxBufLen) : 0, &used);
  if (usedBufLen) *usedBufLen = CFIndex(used);
  return CFIndex(done);
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  // Terminated before the other checks, so the caller has an empty C string after a failure from
  // here on.
  buffer[0] = '\0';
  const __CFString* s = S(string);
  const Encoding* e = Table(encoding);
  if (!s || !e) return false;
  size_t used = 0;
  // One byte is held back for the terminator: a buffer of 4 takes abc but not abcd.
  size_t done = qdxtext::Encode(*e, s->text.data(), s->text.size(), 0, false, reinterpret_cast<UInt8*>(buffer),
                                size_t(bufferSize - 1), &used);
  // All or nothing: a partly converted text is wiped, not returned cut off.
  if (done != s->text.size()) {
    buffer[0] = '\0';
    return false;
  }
  buffer[used] = '\0';
  return true;
}

// The returned pointer belongs to the string. Only one conversion is cached, in the first encoding
// that succeeds; a later request for another encoding gets null, and the caller must then use
// CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
  const __CFString* s = S(string);
  // An edit would leave a pointer into a mutable string out of date.
  if (!s || s->isMutable) return nullptr;
  // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
  // sees the finished bytes.
  __CFString::CStringCache* cached = s->cache.load(std::memory_order_acquire);
  if (!cached) {
    std::string bytes;
    // A zero byte inside the text would make the C string look shorter than it is, so null is
    // returned.
    if (!EncodeAll(s->text, encoding, 0, false, bytes) || bytes.find('\0') != std::string::npos) return nullptr;
    auto* made = new __CFString::CStringCache{encoding, std::move(bytes)};
    // Publishes without a lock. If another thread got there first, the exchange fails and loads
    // that thread's pointer into `cached`.
    if (s->cache.compare_exchange_strong(cached, made, std::memory_order_acq_rel)) {
      cached = made;
    } else {
      delete made;  // another thread was first; `cached` holds its copy
    }
  }
  return cached->encoding == encoding ? cached->bytes.c_str() : nullptr;
}

// Points straight into the string's own storage, so it is valid only while the caller holds a
// reference.
const UniChar* CFStringGetCharactersPtr(CFStringRef string) {
  const __CFString* s = S(string);
  return s && !s->isMutable ? reinterpret_cast<const UniChar*>(s->text.c_str()) : nullptr;
}

Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  buffer[0] = 0;
  const __CFString* s = S(string);
  const Encoding* e = Table(encoding);
  if (!s || !e) return false;
  // The length must fit in the single leading byte, hence the cap of 255. One byte of the buffer
  // goes to that length: 64 bytes leave room for 63.
  size_t room = size_t(bufferSize - 1) < 255 ? size_t(bufferSize - 1) : 255;
  size_t used = 0;
  size_t done = qdxtext::Encode(*e, s->text.data(), s->text.size(), 0, false, buffer + 1, room, &used);
  // The length byte is still 0 here, so a failed call leaves an empty Pascal string.
  if (done != s->text.size()) return false;
  buffer[0] = UInt8(used);
  return true;
}

// An upper bound computed from the number of units alone, without a terminator; callers must add
// that themselves, as CStringUTF8Of does.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  const Encoding* e = Table(encoding);
  if (!e || length < 0) return kCFNotFound;
  switch (e->kind) {
    case qdxtext::Kind::kUTF16:
      return 2 * length;
    case qdxtext::Kind::kUTF32:
      return 4 * length;
    default:
      break;
  }
  // A single unit can need three bytes in either encoding. In UTF-8 a surrogate pair takes four,
  // which is within the six allowed for its two units.
  if (encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingEUC_JP) return 3 * length;
  if (encoding == kCFStringEncodingShiftJIS || encoding == kCFStringEncodingDOSJapanese) return 2 * length;
  return length;
}

// Skips leading space, takes one optional sign and reads digits up to the first other character:
// -12abc gives -12. Without digits the result is 0, and values out of range stop at the nearest
// limit.
SInt32 CFStringGetIntValue(CFStringRef string) {
  const __CFString* s = S(string);
  if (!s) return 0;
  const std::u16string& t = s->text;
  size_t i = 0;
  while (i < t.size() && IsSpace(t[i])) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  SInt64 value = 0;
  bool overflow = false;
  for (; i < t.size() && IsDigit(t[i]); ++i) {
    value = value * 10 + (t[i] - '0');
    // Holds the value at 2147483648, one above the largest int, so the next multiplication cannot
    // overflow 64 bits. That one extra step is needed so that -2147483648 is read exactly.
    if (value > SInt64(INT_MAX) + 1) overflow = true, value = SInt64(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (overflow || value > INT_MAX) return value < 0 ? INT_MIN : INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return SInt32(value);
}

double CFStringGetDoubleValue(CFStringRef string) {
  const __CFString* s = S(string);
  if (!s) return 0;
  std::string ascii;
  for (char16_t c : s->text) {
    // Stops at the first character outside ASCII, and strtod then reads the longest number at the
    // start: 1.5kg gives 1.5.
    if (c >= 0x80) break;
    ascii.push_back(char(c));
  }
  return strtod(ascii.c_str(), nullptr);
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options) {
  const __CFString* x = S(a);
  const __CFString* y = S(b);
  // Null or an object of another type sorts before a real string, and two of them compare as
  // equal.
  if (!x || !y) return x == y ? kCFCompareEqualTo : (x ? kCFCompareGreaterThan : kCFCompareLessThan);
  return CompareUnits(x->text.data(), x->text.size(), y->text.data(), y->text.size(), options);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b, CFRange rangeToCompare,
                                              CFStringCompareFlags options) {
  const __CFString* x = S(a);
  const __CFString* y = S(b);
  if (!x || !y) return x == y ? kCFCompareEqualTo : (x ? kCFCompareGreaterThan : kCFCompareLessThan);
  // The range narrows the first string only; the second is compared in full.
  CFRange r = ClampRange(rangeToCompare, x->text.size());
  return CompareUnits(x->text.data() + r.location, size_t(r.length), y->text.data(), y->text.size(), options);
}

CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFStringCompareFlags options) {
  CFRange found{kCFNotFound, 0};
  // The range covers the whole string, and `found` keeps its not-found value if nothing matches.
  CFStringFindWithOptions(string, toFind, CFRangeMake(0, CFStringGetLength(string)), options, &found);
  return found;
}

Boolean CFStringFindWithOptions(CFStringRef string, CFStringRef toFind, CFRange rangeToSearch,
                                CFStringCompareFlags options, CFRange* result) {
  const __CFString* s = S(string);
  const __CFString* f = S(toFind);
  if (result) *result = CFRange{kCFNotFound, 0};
  if (!s || !f) return false;
  CFIndex at = FindIn(s->text, f->text, rangeToSearch, options);
  if (at == kCFNotFound) return false;
  // Folding works unit by unit, so a match is as long as the search text even when case is
  // ignored.
  if (result) *result = CFRange{at, CFIndex(f->text.size())};
  return true;
}

Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix) {
  const __CFString* s = S(string);
  const __CFString* p = S(prefix);
  // compare shortens its count to the text available, so a prefix longer than the string gives
  // false without reading beyond the end. An empty prefix matches.
  return s && p && s->text.compare(0, p->text.size(), p->text) == 0 && s->text.size() >= p->text.size();
}

Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix) {
  const __CFString* s = S(string);
  const __CFString* p = S(suffix);
  // The size test must come first, because the unsigned subtraction after it would wrap around for
  // a suffix longer than the string.
  return s && p && s->text.size() >= p->text.size() &&
         s->text.compare(s->text.size() - p->text.size(), p->text.size(), p->text) == 0;
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended) {
  __CFString* s = M(string);
  const __CFString* a = S(appended);
  if (!s || !a) return;
  // Appending a string to itself goes through a copy, so the source does not change while it is
  // being read.
  if (s == a) {
    std::u16string copy = a->text;
    s->text += copy;
  } else {
    s->text += a->text;
  }
}

void CFStringAppendCString(CFMutableStringRef string, const char* cStr, CFStringEncoding encoding) {
  __CFString* s = M(string);
  const Encoding* e = Table(encoding);
  if (!s || !cStr || !e) return;
  std::u16string text;
  // Bytes that do not decode leave the string unchanged.
  if (qdxtext::Decode(*e, reinterpret_cast<const UInt8*>(cStr), strlen(cStr), false, text)) s->text += text;
}

void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* chars, CFIndex numChars) {
  __CFString* s = M(string);
  if (!s || !chars || numChars <= 0) return;
  s->text.append(reinterpret_cast<const char16_t*>(chars), size_t(numChars));
}

void CFStringInsert(CFMutableStringRef string, CFIndex index, CFStringRef inserted) {
  __CFString* s = M(string);
  const __CFString* a = S(inserted);
  // An index equal to the length is allowed and appends. Other positions outside the text are
  // ignored, not clamped.
  if (!s || !a || index < 0 || size_t(index) > s->text.size()) return;
  std::u16string copy = a->text;
  s->text.insert(size_t(index), copy);
}

void CFStringDelete(CFMutableStringRef string, CFRange range) {
  __CFString* s = M(string);
  if (!s) return;
  CFRange r = ClampRange(range, s->text.size());
  s->text.erase(size_t(r.location), size_t(r.length));
}

void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement) {
  __CFString* s = M(string);
  const __CFString* a = S(replacement);
  if (!s || !a) return;
  CFRange r = ClampRange(range, s->text.size());
  // The replacement may be the string being edited, so its text is copied first.
  std::u16string copy = a->text;
  s->text.replace(size_t(r.location), size_t(r.length), copy);
}

void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement) {
  __CFString* s = M(string);
  const __CFString* a = S(replacement);
  if (!s || !a) return;
  std::u16string copy = a->text;
  s->text = copy;
}

// Replaces matches from left to right within the range and returns how many there were. An empty
// search text replaces nothing.
CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef find, CFStringRef replace, CFRange rangeToSearch,
                               CFStringCompareFlags options) {
  __CFString* s = M(string);
  const __CFString* f = S(find);
  const __CFString* w = S(replace);
  if (!s || !f || !w || f->text.empty()) return 0;
  // Either argument may be the string being edited, and its text changes in the loop, so both are
  // copied.
  const std::u16string needle = f->text, with = w->text;
  CFRange r = ClampRange(rangeToSearch, s->text.size());
  CFIndex count = 0;
  CFIndex pos = r.location;
  CFIndex end = r.location + r.length;
  // The scan runs forward whatever the direction asked for, and the anchor is checked by hand
  // below, because `pos` moves after each match.
  const CFStringCompareFlags forward = options & ~CFStringCompareFlags(kCFCompareBackwards | kCFCompareAnchored);
  while (true) {
    CFIndex at = FindIn(s->text, needle, CFRange{pos, end - pos}, forward);
    if (at == kCFNotFound) break;
    if ((options & kCFCompareAnchored) && at != r.location) break;
    s->text.replace(size_t(at), needle.size(), with);
    ++count;
    // Going on after the inserted text keeps it from being searched again; otherwise replacing a
    // with aa would not end.
    pos = at + CFIndex(with.size());
    // The end moves with the change in length. Replacing a with bb in a-a sets pos to 2 and end
    // from 3 to 4, finds the second a at 3, and finishes with bb-bb and a count of 2.
    end += CFIndex(with.size()) - CFIndex(needle.size());
    if (options & kCFCompareAnchored) break;
  }
  return count;
}

void CFStringTrimWhitespace(CFMutableStringRef string) {
  __CFString* s = M(string);
  if (!s) return;
  // In a text made only of spaces, b runs up to e, the second loop does not start and the result
  // is empty.
  size_t b = 0, e = s->text.size();
  while (b < e && IsSpace(s->text[b])) ++b;
  while (e > b && IsSpace(s->text[e - 1])) --e;
  s->text = s->text.substr(b, e - b);
}

// The second argument is ignored, so the result does not depend on a locale.
void CFStringUppercase(CFMutableStringRef string, const void*) {
  if (__CFString* s = M(string))
    for (char16_t& c : s->text) c = Upper(c);
}

// Uses the same Fold as comparison without case, so lowercasing a string does not change how it
// compares that way.
void CFStringLowercase(CFMutableStringRef string, const void*) {
  if (__CFString* s = M(string))
    for (char16_t& c : s->text) c = Fold(c);
}

CFStringEncoding CFStringGetSystemEncoding() { return kCFStringEncodingMacRoman; }

// Strings are stored as UTF-16 units, so this is the form that needs no conversion.
CFStringEncoding CFStringGetFastestEncoding(CFStringRef) { return kCFStringEncodingUnicode; }

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) { return Table(encoding) != nullptr; }

CFStringEncoding CFStringGetMostCompatibleMacStringEncoding(CFStringEncoding encoding) {
  const Encoding* e = Table(encoding);
  if (!e) return kCFStringEncodingInvalidId;
  // The low 16 bits hold the base encoding and the bits above them the variant, so UTF-8 and the
  // UTF-16 and UTF-32 forms all count as Unicode here.
  if ((encoding & 0xFFFF) == kCFStringEncodingUnicode) return kCFStringEncodingUnicode;
  switch (encoding) {
    case kCFStringEncodingShiftJIS:
    case kCFStringEncodingDOSJapanese:
    case kCFStringEncodingEUC_JP:
      return kCFStringEncodingMacJapanese;
    case kCFStringEncodingISOLatin2:
    case kCFStringEncodingWindowsLatin2:
    case kCFStringEncodingMacCentralEurRoman:
      return kCFStringEncodingMacCentralEurRoman;
    default:
      return kCFStringEncodingMacRoman;
  }
}

CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
  const Encoding* e = Table(encoding);
  // The name is a shared immortal constant, so the caller does not have to release it. An unknown
  // encoding gives null.
  return e ? __CFStringMakeConstantString(e->ianaName) : nullptr;
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef name) {
  // The temporary UTF-8 text lives until the end of this statement, long enough for the lookup.
  const Encoding* e = qdxtext::FindEncodingByIANAName(UTF8Of(name).c_str());
  return e ? e->value : kCFStringEncodingInvalidId;
}
