/*
 * Converts text between byte encodings and UTF-16, guided by a fixed table that says how each
 * encoding is handled. Callers find a row by number or name and pass it to Decode or Encode.
 * UTF-16 and UTF-32 rows go through hand-written loops; the others go through iconv, with a
 * shortcut for plain ASCII. The iconv descriptors behind Decode and Encode are cached per thread
 * and reset before each use. Converter instead goes from bytes to bytes, piece by piece, and owns
 * two descriptors, so its conversion state lasts between calls until Reset.
 */
#include "EncodingTable.h"

#include <iconv.h>
#include <strings.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace qdxtext {
namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;
// Stands in the byte order field of a row whose order is not fixed: decoding looks for a byte
// order mark, and encoding uses the host's order.
constexpr int kByMark = -1;

// Each row gives the encoding's number, iconv name, IANA name, kind, byte order (1 big, 0 little)
// and whether bytes below 0x80 mean ASCII. The last flag turns on the shortcuts in Decode and
// Encode, so it must be false wherever such a byte can mean something else. The byte order is not
// read for kIconv rows.
const Encoding kTable[] = {
    {0x0000, "MACINTOSH", "macintosh", Kind::kIconv, 0, true},
    {0x001D, "MAC-CENTRALEUROPE", "x-mac-centraleurroman", Kind::kIconv, 0, true},
    {0x0600, "ASCII", "us-ascii", Kind::kIconv, 0, true},
    {0x0201, "ISO-8859-1", "iso-8859-1", Kind::kIconv, 0, true},
    {0x0202, "ISO-8859-2", "iso-8859-2", Kind::kIconv, 0, true},
    {0x0203, "ISO-8859-3", "iso-8859-3", Kind::kIconv, 0, true},
    {0x0204, "ISO-8859-4", "iso-8859-4", Kind::kIconv, 0, true},
    {0x0205, "ISO-8859-5", "iso-8859-5", Kind::kIconv, 0, true},
    {0x0206, "ISO-8859-6", "iso-8859-6", Kind::kIconv, 0, true},
    {0x0207, "ISO-8859-7", "iso-8859-7", Kind::kIconv, 0, true},
    {0x0208, "ISO-8859-8", "iso-8859-8", Kind::kIconv, 0, true},
    {0x0209, "ISO-8859-9", "iso-8859-9", Kind::kIconv, 0, true},
    {0x020A, "ISO-8859-10", "iso-8859-10", Kind::kIconv, 0, true},
    {0x020D, "ISO-8859-13", "iso-8859-13", Kind::kIconv, 0, true},
    {0x020E, "ISO-8859-14", "iso-8859-14", Kind::kIconv, 0, true},
    {0x020F, "ISO-8859-15", "iso-8859-15", Kind::kIconv, 0, true},
    {0x0210, "ISO-8859-16", "iso-8859-16", Kind::kIconv, 0, true},
    {0x0500, "CP1252", "windows-1252", Kind::kIconv, 0, true},
    {0x0501, "CP1250", "windows-1250", Kind::kIconv, 0, true},
    {0x0502, "CP1251", "windows-1251", Kind::kIconv, 0, true},
    {0x0503, "CP1253", "windows-1253", Kind::kIconv, 0, true},
    {0x0504, "CP1254", "windows-1254", Kind::kIconv, 0, true},
    // Shift-JIS puts the yen sign and the overline at 0x5C and 0x7E.
    {0x0A01, "SHIFT_JIS", "shift_jis", Kind::kIconv, 0, false},
    {0x0420, "CP932", "cp932", Kind::kIconv, 0, false},
    {0x0920, "EUC-JP", "euc-jp", Kind::kIconv, 0, true},
    {0x08000100, "UTF-8", "utf-8", Kind::kIconv, 0, true},
    {0x0100, nullptr, "utf-16", Kind::kUTF16, kByMark, false},
    {0x10000100, "UTF-16BE", "utf-16be", Kind::kUTF16, 1, false},
    {0x14000100, "UTF-16LE", "utf-16le", Kind::kUTF16, 0, false},
    {0x0c000100, nullptr, "utf-32", Kind::kUTF32, kByMark, false},
    {0x18000100, "UTF-32BE", "utf-32be", Kind::kUTF32, 1, false},
    {0x1c000100, "UTF-32LE", "utf-32le", Kind::kUTF32, 0, false},
};

const char* kHostUTF16 = kHostBig ? "UTF-16BE" : "UTF-16LE";
const char* kHostUTF32 = kHostBig ? "UTF-32BE" : "UTF-32LE";

// Rows without an iconv name get one with the host's byte order spelled out. Plain "UTF-16" would
// leave the order, and whether a mark is written, to iconv.
const char* IconvName(const Encoding& e) {
  if (e.iconvName) return e.iconvName;
  return e.kind == Kind::kUTF16 ? kHostUTF16 : kHostUTF32;
}

// iconv descriptors are not to be shared between threads; each thread keeps
// its own, opened on first use. The names are the table's own literals, so
// their addresses serve as the key.
class DescriptorCache {
 public:
  ~DescriptorCache() {
    for (auto& entry : mOpen)
      if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
  }
  // The descriptor stays owned by the cache, so callers must not close it. A failed open is stored
  // too, and is not tried again on this thread.
  iconv_t Get(const char* to, const char* from) {
    auto key = std::make_pair(to, from);
    auto it = mOpen.find(key);
    if (it == mOpen.end()) it = mOpen.emplace(key, iconv_open(to, from)).first;
    iconv_t cd = it->second;
    // An earlier conversion may have stopped part way, so the descriptor is put back in its
    // initial state before reuse.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
  }

 private:
  std::map<std::pair<const char*, const char*>, iconv_t> mOpen;
};

iconv_t Descriptor(const char* to, const char* from) {
  thread_local DescriptorCache cache;
  return cache.Get(to, from);
}

bool IsOpen(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// Works from the most significant byte down, picking it from the front or the back of the unit.
// The bytes FF FE read as 0xFFFE in big-endian order and as 0xFEFF in little-endian order.
UInt32 ReadUnit(const UInt8* p, int size, bool big) {
  UInt32 v = 0;
  for (int i = 0; i < size; ++i) v |= UInt32(p[big ? i : size - 1 - i]) << (8 * (size - 1 - i));
  return v;
}

void WriteUnit(UInt8* p, UInt32 v, int size, bool big) {
  for (int i = 0; i < size; ++i) p[big ? i : size - 1 - i] = UInt8(v >> (8 * (size - 1 - i)));
}

bool DecodeUnicode(const Encoding& e, const UInt8* bytes, size_t length, bool external, std::u16string& out) {
  const int size = e.kind == Kind::kUTF16 ? 2 : 4;
  // Input that ends inside a unit is refused before anything is appended.
  if (length % size) return false;
  bool big = e.bigEndian == 1;
  if (e.bigEndian == kByMark) {
    // Without a mark, external data is taken as big-endian and internal data as host order. A mark
    // overrides either and is not passed on to the output.
    big = external ? true : kHostBig;
    if (length >= size_t(size)) {
      if (ReadUnit(bytes, size, true) == 0xFEFF) {
        big = true;
        bytes += size;
        length -= size;
      } else if (ReadUnit(bytes, size, false) == 0xFEFF) {
        big = false;
        bytes += size;
        length -= size;
      }
    }
  }
  out.reserve(out.size() + length / size);
  for (size_t i = 0; i < length; i += size) {
    UInt32 v = ReadUnit(bytes + i, size, big);
    if (size == 2) {
      // UTF-16 units are copied as they are, so a lone surrogate passes through; the UTF-32 branch
      // below rejects surrogate values.
      out.push_back(char16_t(v));
    } else {
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
      if (v >= 0x10000) {
        // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // whose top bits give 0xD83D and whose low ten bits give 0xDE00.
        v -= 0x10000;
        out.push_back(char16_t(0xD800 + (v >> 10)));
        out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
      } else {
        out.push_back(char16_t(v));
      }
    }
  }
  return true;
}

// Returns how many UTF-16 units were consumed and sets *used to the bytes produced. A null buffer
// means count only: there is then always room and nothing is written.
size_t EncodeUnicode(const Encoding& e, const char16_t* chars, size_t count, UInt8 lossByte, bool external,
                     UInt8* buffer, size_t maxLength, size_t* used) {
  const int size = e.kind == Kind::kUTF16 ? 2 : 4;
  bool big = e.bigEndian == kByMark ? kHostBig : e.bigEndian == 1;
  size_t written = 0;
  auto room = [&](size_t n) { return !buffer || written + n <= maxLength; };
  // The mark goes out only for external text in an encoding without a fixed order. If it does not
  // fit, nothing at all is encoded.
  if (external && e.bigEndian == kByMark) {
    if (!room(size)) {
      *used = 0;
      return 0;
    }
    if (buffer) WriteUnit(buffer, 0xFEFF, size, big);
    written += size;
  }
  size_t i = 0;
  while (i < count) {
    if (size == 2) {
      if (!room(2)) break;
      if (buffer) WriteUnit(buffer + written, chars[i], 2, big);
      written += 2;
      ++i;
      continue;
    }
    UInt32 c = chars[i];
    size_t units = 1;
    bool lone = false;
    // Both halves must be present to be joined: 0xD83D and 0xDE00 give 0x1F600 again. A half
    // without its partner is treated as lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
      units = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      lone = true;
    }
    if (lone) {
      // A lone surrogate has no UTF-32 form. It is replaced by the loss byte, or ends the
      // conversion when that byte is zero.
      if (!lossByte || !room(4)) break;
      c = lossByte;
    }
    if (!room(4)) break;
    if (buffer) WriteUnit(buffer + written, c, 4, big);
    written += 4;
    i += units;
  }
  *used = written;
  return i;
}

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. Null means the
// encoding is not in the table.
const Encoding* FindEncoding(UInt32 cfEncoding) {
  for (const auto& row : kTable)
    if (row.value == cfEncoding) return &row;
  return nullptr;
}

const Encoding* FindEncodingByIANAName(const char* name) {
  if (!name) return nullptr;
  for (const auto& row : kTable)
    if (strcasecmp(row.ianaName, name) == 0) return &row;
  return nullptr;
}

// The low 16 bits hold the base encoding and the top six the format; the bits between are ignored.
// A Unicode base is mapped by format alone: 0x08000100 has format 2 and gives UTF-8. Other bases
// are returned unchanged if the table has them. 0xFFFFFFFF means no match.
UInt32 CFEncodingOfTextEncoding(UInt32 textEncoding) {
  UInt32 base = textEncoding & 0xFFFF;
  UInt32 format = textEncoding >> 26;
  if (base >= 0x100 && base <= 0x1FF) {
    static const UInt32 kByFormat[] = {0x0100, 0xFFFFFFFFu, 0x08000100, 0x0c000100,
                                       0x10000100, 0x14000100, 0x18000100, 0x1c000100};
    return format < 8 ? kByFormat[format] : 0xFFFFFFFFu;
  }
  return FindEncoding(base) ? base : 0xFFFFFFFFu;
}

// Appends to out and keeps what is already there. Empty input succeeds even with a null pointer.
bool Decode(const Encoding& e, const UInt8* bytes, size_t length, bool external, std::u16string& out) {
  if (length == 0) return true;
  if (!bytes) return false;
  if (e.kind != Kind::kIconv) return DecodeUnicode(e, bytes, length, external, out);
  // A UTF-8 mark is dropped from external data; in internal data it is kept as a character.
  if (e.value == 0x08000100 && external && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    length -= 3;
  }
  if (e.asciiCompatible) {
    size_t i = 0;
    while (i < length && bytes[i] < 0x80) ++i;
    // The shortcut is taken only when every byte is ASCII. One higher byte sends the whole text
    // through iconv from its start.
    if (i == length) {
      // Widened in place: an append from narrow iterators builds a
      // temporary string first, a second allocation for every text.
      const size_t start = out.size();
      out.resize(start + length);
      for (size_t k = 0; k < length; ++k) out[start + k] = char16_t(bytes[k]);
      return true;
    }
  }
  iconv_t cd = Descriptor(kHostUTF16, e.iconvName);
  if (!IsOpen(cd)) return false;
  size_t start = out.size();
  // No byte gives more than two UTF-16 units.
  out.resize(start + 2 * length);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = length;
  char* o = reinterpret_cast<char*>(out.data() + start);
  // Counted in bytes: 2 * length units of two bytes each.
  size_t outLeft = 4 * length;
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  // Decoding is all or nothing: a bad or cut-off sequence takes out back to its old length.
  if (r == size_t(-1) || inLeft) {
    out.resize(start);
    return false;
  }
  // Trims to what iconv wrote. Three bytes reserve 12; if 8 are left over, 4 were used, which is 2
  // units.
  out.resize(start + (4 * length - outLeft) / 2);
  return true;
}

// Returns the UTF-16 units consumed; fewer than count means it stopped early, for lack of room or
// at a character it could not encode. With a null buffer it only counts the bytes needed, and
// maxLength is ignored.
size_t Encode(const Encoding& e, const char16_t* chars, size_t count, UInt8 lossByte, bool external, UInt8* buffer,
              size_t maxLength, size_t* used) {
  size_t ignored = 0;
  if (!used) used = &ignored;
  *used = 0;
  if (e.kind != Kind::kIconv) return EncodeUnicode(e, chars, count, lossByte, external, buffer, maxLength, used);
  size_t done = 0, written = 0;
  if (e.asciiCompatible) {
    // Copies the leading ASCII run directly; iconv then takes over at the first other character,
    // with done and written carried on.
    while (done < count && chars[done] < 0x80 && (!buffer || written < maxLength)) {
      if (buffer) buffer[written] = UInt8(chars[done]);
      ++written;
      ++done;
    }
    if (done == count || (buffer && written == maxLength)) {
      *used = written;
      return done;
    }
  }
  iconv_t cd = Descriptor(e.iconvName, kHostUTF16);
  if (!IsOpen(cd)) return done;
  // In a counting run iconv still needs somewhere to write, so its output lands here and is
  // overwritten on each pass.
  UInt8 scratch[1024];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(chars + done));
  size_t inLeft = (count - done) * 2;
  while (inLeft) {
    char* o;
    size_t outLeft;
    if (buffer) {
      o = reinterpret_cast<char*>(buffer + written);
      outLeft = maxLength - written;
    } else {
      o = reinterpret_cast<char*>(scratch);
      outLeft = sizeof scratch;
    }
    const size_t before = outLeft;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Added before the result is checked, because iconv may have written good characters before it
    // stopped.
    written += before - outLeft;
    if (r != size_t(-1)) break;
    if (errno == E2BIG) {
      if (buffer) break;
      continue;  // the scratch is full: count it and go on
    }
    // A character the encoding lacks, or a lone surrogate.
    if (!lossByte) break;
    if (buffer && written >= maxLength) break;
    if (buffer) buffer[written] = lossByte;
    ++written;
    const char16_t* at = reinterpret_cast<const char16_t*>(in);
    // A whole surrogate pair is skipped for one loss byte, not one for each half. The test on
    // inLeft comes first so that at[1] is not read past the end of the input.
    size_t units = (inLeft >= 4 && at[0] >= 0xD800 && at[0] <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF) ? 2 : 1;
    in += 2 * units;
    inLeft -= 2 * units;
    // Resets the descriptor after the error, so that the next pass starts cleanly after the
    // skipped character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (none of the table's encodings has one).
  *used = written;
  // inLeft is in bytes, so half of it is the number of units not consumed.
  return count - inLeft / 2;
}

// Two descriptors are opened from the same source encoding: one does the conversion, the other, to
// UTF-32, only helps to explain failures. Both must open for the converter to be valid.
Converter::Converter(const Encoding& from, const Encoding& to) : mForward(nullptr), mProbe(nullptr), mValid(false) {
  iconv_t forward = iconv_open(IconvName(to), IconvName(from));
  iconv_t probe = iconv_open(kHostUTF32, IconvName(from));
  mForward = IsOpen(forward) ? forward : nullptr;
  mProbe = IsOpen(probe) ? probe : nullptr;
  mValid = mForward && mProbe;
}

Converter::~Converter() {
  if (mForward) iconv_close(static_cast<iconv_t>(mForward));
  if (mProbe) iconv_close(static_cast<iconv_t>(mProbe));
}

// The probe needs no reset here, since CharDecodes resets it before each use.
void Converter::Reset() {
  if (mForward) iconv(static_cast<iconv_t>(mForward), nullptr, nullptr, nullptr, nullptr);
}

// Tells whether the input starts with a well-formed character, whatever the target encoding can
// hold. There is room for a single UTF-32 unit, so iconv stops after one character, and the error
// it then reports for a full output does not count against the input.
bool Converter::CharDecodes(const UInt8* in, size_t inLeft) const {
  iconv_t cd = static_cast<iconv_t>(mProbe);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* p = const_cast<char*>(reinterpret_cast<const char*>(in));
  UInt8 one[4];
  char* o = reinterpret_cast<char*>(one);
  size_t outLeft = sizeof one;
  size_t r = iconv(cd, &p, &inLeft, &o, &outLeft);
  // One character decoded (the output then fills) means the input was good.
  return outLeft == 0 || (r != size_t(-1));
}

// All four arguments move past what was converted, even when the call stops early, so the caller
// can go on from there.
Converter::Result Converter::Convert(const UInt8*& in, size_t& inLeft, UInt8*& out, size_t& outLeft) {
  if (!mValid) return Result::kMalformed;
  char* i = const_cast<char*>(reinterpret_cast<const char*>(in));
  char* o = reinterpret_cast<char*>(out);
  size_t r = iconv(static_cast<iconv_t>(mForward), &i, &inLeft, &o, &outLeft);
  // Saved at once, before another library call can change it.
  int err = errno;
  in = reinterpret_cast<const UInt8*>(i);
  out = reinterpret_cast<UInt8*>(o);
  if (r != size_t(-1)) return Result::kDone;
  if (err == E2BIG) return Result::kOutputFull;
  // The input ends inside a character. Its bytes are not consumed, so the caller can pass them
  // again with more data behind them.
  if (err == EINVAL) return Result::kIncomplete;
  // iconv reports the same error for bad input and for a character the target lacks; the probe
  // tells the two apart.
  return CharDecodes(in, inLeft) ? Result::kUnmappable : Result::kMalformed;
}

}  // namespace qdxtext
