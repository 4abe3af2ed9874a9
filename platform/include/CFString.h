// Platform strings: immutable and mutable, UTF-16 inside, with conversions
// from and to the byte encodings of the encoding table (through iconv).
#pragma once

#include <cstdarg>

#include "CFBase.h"

typedef const struct __CFData* CFDataRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;

typedef UInt32 CFStringEncoding;

enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingMacJapanese = 1,
  kCFStringEncodingMacCentralEurRoman = 29,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingWindowsLatin2 = 0x0501,
  kCFStringEncodingWindowsCyrillic = 0x0502,
  kCFStringEncodingWindowsGreek = 0x0503,
  kCFStringEncodingWindowsLatin5 = 0x0504,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingISOLatin2 = 0x0202,
  kCFStringEncodingISOLatin3 = 0x0203,
  kCFStringEncodingISOLatin4 = 0x0204,
  kCFStringEncodingISOLatinCyrillic = 0x0205,
  kCFStringEncodingISOLatinArabic = 0x0206,
  kCFStringEncodingISOLatinGreek = 0x0207,
  kCFStringEncodingISOLatinHebrew = 0x0208,
  kCFStringEncodingISOLatin5 = 0x0209,
  kCFStringEncodingISOLatin6 = 0x020A,
  kCFStringEncodingISOLatin7 = 0x020D,
  kCFStringEncodingISOLatin8 = 0x020E,
  kCFStringEncodingISOLatin9 = 0x020F,
  kCFStringEncodingISOLatin10 = 0x0210,
  kCFStringEncodingDOSJapanese = 0x0420,
  kCFStringEncodingShiftJIS = 0x0A01,
  kCFStringEncodingEUC_JP = 0x0920,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingNextStepLatin = 0x0B01,
  kCFStringEncodingNonLossyASCII = 0x0BFF,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100,
  kCFStringEncodingInvalidId = 0xffffffffU,
};

typedef CFOptionFlags CFStringCompareFlags;
enum : CFOptionFlags {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,
  kCFCompareAnchored = 8,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64,
};

CFTypeID CFStringGetTypeID();

// A string constant that lives for the whole process (uniqued by text).
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")

// Creation. Each answers null when the bytes are not valid in the encoding
// (or the encoding is not in the table), and at the fault point "CFStringCreate".
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
// Copies the text; a `contentsDeallocator` other than kCFAllocatorNull frees
// `cStr` with free() once copied.
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator);
// File-system paths are UTF-8.
CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char* buffer);
Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr, CFStringEncoding encoding);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef string);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef string, CFRange range);
// "%@" takes a CF object (its description), "%C" a UniChar, "%S" a NUL-ended
// UniChar array, "%s" a C string in the system encoding; the printf
// conversions and length modifiers work as in printf.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments);
// Bytes of the string in `encoding`; for the Unicode (UTF-16) encoding they
// start with a byte-order mark in this machine's order. Characters that cannot
// be represented become `lossByte`, or make the call fail when it is 0.
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef string, CFStringEncoding encoding,
                                               UInt8 lossByte);
// The reverse; for UTF-16 a byte-order mark gives the order, else big-endian.
CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data, CFStringEncoding encoding);
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef string, CFStringRef separator);
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef strings, CFStringRef separator);

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef string);

// Access.
CFIndex CFStringGetLength(CFStringRef string);
UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// NUL-terminated text in `encoding`; false (and an empty buffer) when a
// character cannot be represented or the text and its NUL do not fit.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// A pointer to the text in `encoding` kept with the string, or null.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
const UniChar* CFStringGetCharactersPtr(CFStringRef string);
Boolean CFStringGetPascalString(CFStringRef string, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Converts characters of `range` into `buffer` (or only counts without one),
// stopping at the first character that cannot be represented when `lossByte`
// is 0, or when the next character would not fit. Answers the characters done.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// The integer at the start of the text (after white space): 0 when there is
// none, INT_MAX or INT_MIN when it overflows.
SInt32 CFStringGetIntValue(CFStringRef string);
double CFStringGetDoubleValue(CFStringRef string);

// Comparing and finding.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options);
CFComparisonResult CFStringCompareWithOptions(CFStringRef a, CFStringRef b, CFRange rangeToCompare,
                                              CFStringCompareFlags options);
CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFStringCompareFlags options);
Boolean CFStringFindWithOptions(CFStringRef string, CFStringRef toFind, CFRange rangeToSearch,
                                CFStringCompareFlags options, CFRange* result);
Boolean CFStringHasPrefix(CFStringRef string, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef string, CFStringRef suffix);

// Mutation (ignored on an immutable string).
void CFStringAppend(CFMutableStringRef string, CFStringRef appended);
void CFStringAppendCString(CFMutableStringRef string, const char* cStr, CFStringEncoding encoding);
void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* chars, CFIndex numChars);
void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef formatOptions, CFStringRef format, ...);
void CFStringAppendFormatAndArguments(CFMutableStringRef string, CFDictionaryRef formatOptions, CFStringRef format,
                                      va_list arguments);
void CFStringInsert(CFMutableStringRef string, CFIndex index, CFStringRef inserted);
void CFStringDelete(CFMutableStringRef string, CFRange range);
void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef string, CFStringRef replacement);
CFIndex CFStringFindAndReplace(CFMutableStringRef string, CFStringRef find, CFStringRef replace,
                               CFRange rangeToSearch, CFStringCompareFlags options);
void CFStringTrimWhitespace(CFMutableStringRef string);
void CFStringUppercase(CFMutableStringRef string, const void* locale);
void CFStringLowercase(CFMutableStringRef string, const void* locale);

// Encodings.
CFStringEncoding CFStringGetSystemEncoding();
CFStringEncoding CFStringGetFastestEncoding(CFStringRef string);
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);
// The Mac encoding closest to `encoding`; the Unicode family answers
// kCFStringEncodingUnicode, an unknown one kCFStringEncodingInvalidId.
CFStringEncoding CFStringGetMostCompatibleMacStringEncoding(CFStringEncoding encoding);
CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding);
CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef name);
