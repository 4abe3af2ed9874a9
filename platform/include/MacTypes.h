// Basic types of the platform, as the plug-ins and the PPD library use them.
// 64-bit Linux is LP64: anything saved, sent or stored in a record uses the
// fixed-width types below, never `long`.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;

// One byte wide and not bool, so a conversion keeps just the low eight bits: storing a masked flag
// of 0x100 gives 0, which reads as false. Compare with zero first.
typedef unsigned char Boolean;
// Sixteen bits, against 32 for OSStatus; a status below -32768 loses its value when stored here.
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
// Eight bytes on LP64, so convert it to a fixed-width type before it goes into a record.
typedef long Size;
typedef char* Ptr;
typedef Ptr* Handle;
typedef UInt16 UniChar;
typedef UInt32 UniCharCount;
typedef UInt32 ByteCount;
typedef UInt32 ItemCount;
typedef UInt32 OptionBits;
typedef SInt16 ScriptCode;
typedef SInt16 LangCode;
typedef SInt16 RegionCode;
typedef UInt32 TextEncoding;

// Pascal strings: byte 0 holds the length and the text follows, so each array is one byte longer
// than its name says.
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str32[33];
typedef unsigned char Str31[32];
typedef unsigned char Str27[28];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef const unsigned char* ConstStr63Param;

// Vertical comes first: Point{10, 20} is v 10, h 20, whereas SetPt and MoveTo take h first.
struct Point {
  short v;
  short h;
};

// Initializer order differs from SetRect, which takes left before top.
struct Rect {
  short top;
  short left;
  short bottom;
  short right;
};

// Platform status values.
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus memFullErr = -108;
inline constexpr OSStatus nilHandleErr = -109;
inline constexpr OSStatus memWZErr = -111;
inline constexpr OSStatus resNotFound = -192;
inline constexpr OSStatus fnOpnErr = -38;
inline constexpr OSStatus eofErr = -39;
inline constexpr OSStatus posErr = -40;
inline constexpr OSStatus fnfErr = -43;
inline constexpr OSStatus ioErr = -36;
inline constexpr OSStatus bdNamErr = -37;
inline constexpr OSStatus dirFulErr = -33;
inline constexpr OSStatus dupFNErr = -48;
inline constexpr OSStatus opWrErr = -49;
inline constexpr OSStatus permErr = -54;
inline constexpr OSStatus wrPermErr = -61;
inline constexpr OSStatus rfNumErr = -51;
inline constexpr OSStatus nsvErr = -35;
inline constexpr OSStatus dirNFErr = -120;
inline constexpr OSStatus unimpErr = -4;


#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Four-character codes keep their first character in the most significant byte.
constexpr FourCharCode FourCC(const char (&s)[5]) {
  // UInt8 comes first because a signed char of 0x80 or above would sign-extend over the higher
  // bytes. "sysv" gives 0x73797376.
  return (FourCharCode(UInt8(s[0])) << 24) | (FourCharCode(UInt8(s[1])) << 16) |
         (FourCharCode(UInt8(s[2])) << 8) | FourCharCode(UInt8(s[3]));
}
