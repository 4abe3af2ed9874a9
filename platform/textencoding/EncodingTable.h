// The one table of text encodings shared by CF strings and the text
// converter, and the conversions between those encodings and UTF-16.
#pragma once

#include <cstddef>
#include <string>

#include "MacTypes.h"

namespace qdxtext {

enum class Kind {
  kIconv,    // a byte encoding that iconv converts
  kUTF16,    // UTF-16; `bigEndian` -1 for the Unicode encoding (mark or default order)
  kUTF32,
};

struct Encoding {
  UInt32 value;          // CF string encoding value
  const char* iconvName;  // for kIconv (and UTF-8)
  const char* ianaName;
  Kind kind;
  int bigEndian;          // for kUTF16/kUTF32: 1 big, 0 little, -1 by mark
  bool asciiCompatible;   // bytes below 0x80 are ASCII
};

// The table row of a CF string encoding value, or null.
const Encoding* FindEncoding(UInt32 cfEncoding);
// The row for an IANA name (any case), or null.
const Encoding* FindEncodingByIANAName(const char* name);
// The CF string encoding value of a platform text encoding (base, variant,
// format), or kCFStringEncodingInvalidId.
UInt32 CFEncodingOfTextEncoding(UInt32 textEncoding);

// Bytes in `encoding` to UTF-16. `external`: a UTF-16/32 text without a
// byte-order mark is big-endian (else this machine's order), and a leading
// byte-order mark is dropped. False when the bytes are not valid.
bool Decode(const Encoding& encoding, const UInt8* bytes, size_t length, bool external, std::u16string& out);

// UTF-16 to bytes in `encoding`: converts whole characters from `chars` while
// they fit in `maxLength` bytes (unbounded when `buffer` is null: then only
// counted). A character the encoding lacks becomes `lossByte`, or ends the
// run when that is 0. `external` puts a byte-order mark before UTF-16/32.
// Answers the UTF-16 units done; `*used` the bytes written (or needed).
size_t Encode(const Encoding& encoding, const char16_t* chars, size_t count, UInt8 lossByte, bool external,
              UInt8* buffer, size_t maxLength, size_t* used);

// A stateful iconv conversion between two table rows, for the text converter.
class Converter {
 public:
  Converter(const Encoding& from, const Encoding& to);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return mValid; }
  enum class Result { kDone, kOutputFull, kMalformed, kUnmappable, kIncomplete };
  // Converts from `in`; advances both pointers past what was converted.
  Result Convert(const UInt8*& in, size_t& inLeft, UInt8*& out, size_t& outLeft);
  void Reset();

 private:
  bool CharDecodes(const UInt8* in, size_t inLeft) const;

  void* mForward;  // iconv descriptor from -> to
  void* mProbe;    // iconv descriptor from -> UTF-32, to tell bad input from unmappable
  bool mValid;
};

}  // namespace qdxtext
