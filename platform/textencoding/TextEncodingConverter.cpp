/*
 * Packs encoding numbers, maps them to and from script codes, and converts text that arrives in
 * pieces. A converter is created for one pair of encodings, fed through TECConvertText as often as
 * needed, asked by TECFlushText whether a character was left unfinished, and then disposed of.
 * Between calls the object carries the conversion state and up to seven bytes of a cut character,
 * so the pieces must come in order, and unrelated text needs TECClearConverterContextInfo first.
 */
#include "TextEncodingConverter.h"

#include <cstring>

#include "EncodingTable.h"
#include "PlatformFaults.h"

// A converter holds the bytes of a character that the end of one input cut
// in two, and puts them before the next input.
struct OpaqueTECObjectRef {
  qdxtext::Converter* converter = nullptr;
  UInt8 held[8];
  size_t heldLength = 0;
};

namespace {

constexpr UInt32 kInvalid = 0xFFFFFFFFu;

OSStatus StatusOf(qdxtext::Converter::Result r) {
  switch (r) {
    case qdxtext::Converter::Result::kDone:
      return noErr;
    case qdxtext::Converter::Result::kOutputFull:
      return kTECOutputBufferFullStatus;
    case qdxtext::Converter::Result::kUnmappable:
      return kTextUndefinedElementErr;
    case qdxtext::Converter::Result::kIncomplete:
      return kTECPartialCharErr;
    default:
      return kTextMalformedInputErr;
  }
}

}  // namespace

TextEncoding CreateTextEncoding(TextEncodingBase base, TextEncodingVariant variant, TextEncodingFormat format) {
  // The base takes bits 0 to 15, the variant 16 to 25 and the format 26 to 31; the masks keep an
  // oversized part out of its neighbours. Base 0x100, variant 0 and format 2 give 0x08000100.
  return (base & 0xFFFF) | ((variant & 0x3FF) << 16) | ((format & 0x3F) << 26);
}

TextEncodingBase GetTextEncodingBase(TextEncoding encoding) { return encoding & 0xFFFF; }
TextEncodingVariant GetTextEncodingVariant(TextEncoding encoding) { return (encoding >> 16) & 0x3FF; }
TextEncodingFormat GetTextEncodingFormat(TextEncoding encoding) { return encoding >> 26; }

OSStatus UpgradeScriptInfoToTextEncoding(ScriptCode script, LangCode, RegionCode, ConstStr255Param,
                                         TextEncoding* encoding) {
  if (!encoding) return paramErr;
  // These special codes are replaced before the range check, which turns away negative values.
  if (script == smSystemScript || script == smCurrentScript || script == kTextScriptDontCare) script = smRoman;
  // The Mac script codes 0 to 32 are also the bases of their encodings.
  if (script < 0 || script > 32) return paramErr;
  *encoding = CreateTextEncoding(TextEncodingBase(script), kTextEncodingDefaultVariant, kTextEncodingDefaultFormat);
  return noErr;
}

OSStatus RevertTextEncodingToScriptInfo(TextEncoding encoding, ScriptCode* script, LangCode* language,
                                        Str255 fontName) {
  // Only the base decides the script, so 0x08000100 is looked up as 0x100 and gives
  // smUnicodeScript.
  TextEncodingBase base = GetTextEncodingBase(encoding);
  ScriptCode s;
  if (base <= 32)
    s = ScriptCode(base);
  else if (base >= 0x100 && base <= 0x1FF)
    s = smUnicodeScript;
  else if (base == kTextEncodingShiftJIS || base == kTextEncodingDOSJapanese)
    s = smJapanese;
  else if (base == kTextEncodingISOLatin2 || base == kTextEncodingWindowsLatin2)
    s = smCentralEuroRoman;
  else if (qdxtext::FindEncoding(base))
    s = smRoman;
  else
    return kTextUnsupportedEncodingErr;
  // Each output is optional, and none is written when the encoding is unsupported.
  if (script) *script = s;
  if (language) *language = kTextLanguageDontCare;
  if (fontName) fontName[0] = 0;
  return noErr;
}

TextEncoding GetApplicationTextEncoding() { return kTextEncodingMacRoman; }

OSStatus TECCreateConverter(TECObjectRef* converter, TextEncoding input, TextEncoding output) {
  if (!converter) return paramErr;
  *converter = nullptr;
  if (PlatformFaults::ShouldFail("TECCreateConverter")) return kTECNoConversionPathErr;
  UInt32 from = qdxtext::CFEncodingOfTextEncoding(input);
  UInt32 to = qdxtext::CFEncodingOfTextEncoding(output);
  // Checked before the rows are dereferenced below, which relies on every other value having a row
  // in the table.
  if (from == kInvalid || to == kInvalid) return kTECNoConversionPathErr;
  auto* c = new qdxtext::Converter(*qdxtext::FindEncoding(from), *qdxtext::FindEncoding(to));
  if (!c->Valid()) {
    delete c;
    return kTECNoConversionPathErr;
  }
  auto* object = new OpaqueTECObjectRef;
  object->converter = c;
  *converter = object;
  return noErr;
}

OSStatus TECDisposeConverter(TECObjectRef converter) {
  if (!converter) return paramErr;
  delete converter->converter;
  delete converter;
  return noErr;
}

OSStatus TECClearConverterContextInfo(TECObjectRef converter) {
  if (!converter) return paramErr;
  // Both go together: a leftover half character would otherwise be joined to the first byte of the
  // next text.
  converter->heldLength = 0;
  converter->converter->Reset();
  return noErr;
}

OSStatus TECConvertText(TECObjectRef converter, ConstTextPtr inputBuffer, ByteCount inputBufferLength,
                        ByteCount* actualInputLength, TextPtr outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength) {
  if (actualInputLength) *actualInputLength = 0;
  if (actualOutputLength) *actualOutputLength = 0;
  if (!converter || (!inputBuffer && inputBufferLength) || (!outputBuffer && outputBufferLength)) return paramErr;
  UInt8* out = outputBuffer;
  size_t outLeft = outputBufferLength;
  const UInt8* in = inputBuffer;
  size_t inLeft = inputBufferLength;

  // First finish the character held from the last call, with as few new
  // bytes as it needs.
  while (converter->heldLength && inLeft) {
    // Tries the held bytes plus one new byte. With UTF-8 E3 held and 81 82 arriving, E3 81 is
    // still incomplete, so 81 is held too; E3 81 82 then converts and the loop ends.
    UInt8 joined[sizeof converter->held + 1];
    memcpy(joined, converter->held, converter->heldLength);
    joined[converter->heldLength] = *in;
    const UInt8* p = joined;
    size_t left = converter->heldLength + 1;
    auto r = converter->converter->Convert(p, left, out, outLeft);
    if (r == qdxtext::Converter::Result::kIncomplete) {
      // With seven bytes held, an eighth that still completes nothing is given up as malformed, so
      // `held` is never overrun.
      if (converter->heldLength + 1 >= sizeof converter->held) {
        converter->heldLength = 0;
        return kTextMalformedInputErr;
      }
      converter->held[converter->heldLength++] = *in;
      ++in;
      --inLeft;
      continue;
    }
    if (r != qdxtext::Converter::Result::kDone) {
      if (actualOutputLength) *actualOutputLength = ByteCount(out - outputBuffer);
      if (r == qdxtext::Converter::Result::kOutputFull) return kTECOutputBufferFullStatus;
      converter->heldLength = 0;
      return StatusOf(r);
    }
    converter->heldLength = 0;
    ++in;
    --inLeft;
  }

  OSStatus status = noErr;
  if (inLeft) {
    auto r = converter->converter->Convert(in, inLeft, out, outLeft);
    // Convert has moved `in` to the start of the cut character, so `inLeft` is the length of the
    // tail. A held tail counts as consumed and must not be sent again; one of eight bytes or more
    // is reported as a partial character.
    if (r == qdxtext::Converter::Result::kIncomplete && inLeft < sizeof converter->held) {
      // A character cut by the end of this input: keep it for the next call.
      memcpy(converter->held, in, inLeft);
      // Overwrites nothing: the loop above leaves input over only once `heldLength` is 0.
      converter->heldLength = inLeft;
      in += inLeft;
      inLeft = 0;
    } else {
      status = StatusOf(r);
    }
  }
  if (actualInputLength) *actualInputLength = ByteCount(in - inputBuffer);
  if (actualOutputLength) *actualOutputLength = ByteCount(out - outputBuffer);
  return status;
}

OSStatus TECFlushText(TECObjectRef converter, TextPtr outputBuffer, ByteCount outputBufferLength,
                      ByteCount* actualOutputLength) {
  if (actualOutputLength) *actualOutputLength = 0;
  if (!converter) return paramErr;
  // Bytes still held here can no longer be completed. They are dropped as they are reported, so a
  // second flush answers noErr.
  if (converter->heldLength) {
    converter->heldLength = 0;
    return kTECPartialCharErr;
  }
  return noErr;
}
