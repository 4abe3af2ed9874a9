// Text encodings and the converter between two of them (over iconv), with
// the script-to-encoding lookups. The encodings known are those of the CF
// string encoding table; Unicode is given as base kTextEncodingUnicodeDefault
// with a format (UTF-16 or UTF-32 in this machine's order, UTF-8, or an
// explicit byte order).
#pragma once

#include "MacTypes.h"

typedef UInt32 TextEncodingBase;
typedef UInt32 TextEncodingVariant;
typedef UInt32 TextEncodingFormat;
typedef UInt8* TextPtr;
typedef const UInt8* ConstTextPtr;
typedef struct OpaqueTECObjectRef* TECObjectRef;

enum : TextEncodingBase {
  kTextEncodingMacRoman = 0,
  kTextEncodingMacJapanese = 1,
  kTextEncodingMacCentralEurRoman = 29,
  kTextEncodingUnicodeDefault = 0x0100,
  kTextEncodingUnicodeV2_0 = 0x0103,
  kTextEncodingUnicodeV3_0 = 0x0104,
  kTextEncodingISOLatin1 = 0x0201,
  kTextEncodingISOLatin2 = 0x0202,
  kTextEncodingISOLatin5 = 0x0209,
  kTextEncodingISOLatin9 = 0x020F,
  kTextEncodingDOSJapanese = 0x0420,
  kTextEncodingWindowsLatin1 = 0x0500,
  kTextEncodingWindowsLatin2 = 0x0501,
  kTextEncodingUS_ASCII = 0x0600,
  kTextEncodingShiftJIS = 0x0A01,
  kTextEncodingMultiRun = 0x0FFF,
  kTextEncodingUnknown = 0xFFFF,
};

enum : TextEncodingVariant { kTextEncodingDefaultVariant = 0 };

enum : TextEncodingFormat {
  kTextEncodingDefaultFormat = 0,
  kUnicode16BitFormat = 0,
  kUnicodeUTF7Format = 1,
  kUnicodeUTF8Format = 2,
  kUnicode32BitFormat = 3,
  kUnicodeUTF16BEFormat = 4,
  kUnicodeUTF16LEFormat = 5,
  kUnicodeUTF32BEFormat = 6,
  kUnicodeUTF32LEFormat = 7,
  kUnicodeUTF16Format = kUnicode16BitFormat,
  kUnicodeUTF32Format = kUnicode32BitFormat,
};

// Script, language and region codes of the script-to-encoding lookup.
enum : ScriptCode {
  smSystemScript = -1,
  smCurrentScript = -2,
  smAllScripts = -3,
  smRoman = 0,
  smJapanese = 1,
  smCentralEuroRoman = 29,
  smUnicodeScript = 0x7E,
  kTextScriptDontCare = -128,
};
enum : LangCode { kTextLanguageDontCare = -128 };
enum : RegionCode { kTextRegionDontCare = -128 };

// Status values of the converter.
enum : OSStatus {
  kTextUnsupportedEncodingErr = -8738,
  kTextMalformedInputErr = -8739,
  kTextUndefinedElementErr = -8740,
  kTECNoConversionPathErr = -8749,
  kTECBufferBelowMinimumSizeErr = -8750,
  kTECPartialCharErr = -8753,
  kTECUnmappableElementErr = -8754,
  kTECIncompleteElementErr = -8755,
  kTECUsedFallbacksStatus = -8783,
  kTECNeedFlushStatus = -8784,
  kTECOutputBufferFullStatus = -8785,
};

// A text encoding: base in bits 0-15, variant in bits 16-25, format in 26-31.
TextEncoding CreateTextEncoding(TextEncodingBase base, TextEncodingVariant variant, TextEncodingFormat format);
TextEncodingBase GetTextEncodingBase(TextEncoding encoding);
TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding);
TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding);

// The encoding of a script (the system script is Roman); paramErr for a
// script without one. Language, region and font name are not consulted.
OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode script, LangCode language, RegionCode region,
                                         ConstStr255Param fontName, TextEncoding* encoding);
OSStatus RevertTextEncodingToScriptInfo(TextEncoding encoding, ScriptCode* script, LangCode* language,
                                        Str255 fontName);
// Mac Roman on this platform.
TextEncoding GetApplicationTextEncoding();

// kTECNoConversionPathErr when either encoding is unknown, and at the fault
// point "TECCreateConverter"; the output is then null.
OSStatus TECCreateConverter(TECObjectRef* converter, TextEncoding input, TextEncoding output);
OSStatus TECDisposeConverter(TECObjectRef converter);
// Forgets a partial character held from an earlier call.
OSStatus TECClearConverterContextInfo(TECObjectRef converter);
// Converts as much of the input as fits. noErr when all of it was taken (a
// character cut at the end of the input is held for the next call);
// kTECOutputBufferFullStatus when the output filled first; kTextMalformedInputErr
// for bytes not valid in the input encoding and kTextUndefinedElementErr for a
// character the output encoding lacks (the counts then stop before it).
OSStatus TECConvertText(TECObjectRef converter, ConstTextPtr inputBuffer, ByteCount inputBufferLength,
                        ByteCount* actualInputLength, TextPtr outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength);
// Ends a conversion: kTECPartialCharErr when a cut character is still held.
OSStatus TECFlushText(TECObjectRef converter, TextPtr outputBuffer, ByteCount outputBufferLength,
                      ByteCount* actualOutputLength);
