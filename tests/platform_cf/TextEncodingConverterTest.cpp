/*
 * Checks encoding values, script lookups and the converter that turns text from one encoding into
 * another. A conversion test opens a converter through a small owning struct, feeds it with
 * TECConvertText and, where pending input matters, ends with TECFlushText. The converter keeps
 * state between calls: a character cut at the end of one call is held until later bytes complete
 * it, or until it is flushed or cleared. Read and written counts are in bytes and belong to a
 * single call, so the tests offset the next input and output themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoreFoundation.h"
#include "PlatformFaults.h"
#include "TextEncodingConverter.h"

namespace {

TextEncoding UTF16() { return CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF16Format); }
TextEncoding UTF8() { return CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format); }

// Makes a converter for a test and disposes it at the end.
struct Converter {
  // Stays null when creation fails, and the destructor then has nothing to dispose.
  TECObjectRef ref = nullptr;
  // Kept for the test to examine, because some tests expect creation to fail and a constructor
  // cannot use ASSERT.
  OSStatus status;
  Converter(TextEncoding in, TextEncoding out) { status = TECCreateConverter(&ref, in, out); }
  ~Converter() {
    if (ref) TECDisposeConverter(ref);
  }
};

}  // namespace

TEST(TextEncodings, EncodingValuesAndScriptLookups) {
  TextEncoding e = CreateTextEncoding(kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant, kUnicodeUTF8Format);
  // The packed value equals the CFString constant, so the two interfaces can exchange encodings
  // without a mapping.
  EXPECT_EQ(e, kCFStringEncodingUTF8);
  EXPECT_EQ(GetTextEncodingBase(e), kTextEncodingUnicodeDefault);
  EXPECT_EQ(GetTextEncodingFormat(e), kUnicodeUTF8Format);
  // Starts at a value other than the expected one, so the check proves that the call stored its
  // answer.
  TextEncoding system = 0xFFFF;
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(smSystemScript, kTextLanguageDontCare, kTextRegionDontCare, nullptr,
                                            &system),
            noErr);
  EXPECT_EQ(system, kTextEncodingMacRoman);
  EXPECT_EQ(UpgradeScriptInfoToTextEncoding(500, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &system),
            paramErr);
  EXPECT_EQ(GetApplicationTextEncoding(), kTextEncodingMacRoman);
}

TEST(TextEncodingConverter, ConvertsThroughIconvIntoMachineOrderUTF16) {
  const struct {
    TextEncoding in;
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {kTextEncodingISOLatin2, "\xB1\xE6", u"\u0105\u0107"},
      {kTextEncodingISOLatin5, "\xFE", u"\u015F"},
      {kTextEncodingShiftJIS, "\x82\xA0", u"\u3042"},
      {kTextEncodingMacRoman, "\x8E", u"\u00E9"},
  };
  for (const auto& c : cases) {
    Converter conv(c.in, UTF16());
    ASSERT_EQ(conv.status, noErr);
    UInt8 out[32];
    ByteCount read = 0, written = 0, flushed = 0;
    // strlen is enough because none of the inputs contains a zero byte.
    size_t n = strlen(c.bytes);
    EXPECT_EQ(TECConvertText(conv.ref, reinterpret_cast<ConstTextPtr>(c.bytes), n, &read, out, sizeof out, &written),
              noErr);
    EXPECT_EQ(TECFlushText(conv.ref, out + written, sizeof out - written, &flushed), noErr);
    EXPECT_EQ(read, n);
    // Two bytes make one UTF-16 unit: the first case writes 4 bytes, hence 2 units. Reading them
    // as char16_t matches only if the output is in machine order and has no byte order mark.
    std::u16string got(reinterpret_cast<const char16_t*>(out), written / 2);
    EXPECT_EQ(got, c.text);
  }
}

TEST(TextEncodingConverter, OutputFullBadInputAndMissingCharacters) {
  Converter toLatin1(UTF8(), kTextEncodingISOLatin1);
  ASSERT_EQ(toLatin1.status, noErr);
  UInt8 out[4];
  ByteCount read = 0, written = 0;
  const char* text = "caf\xC3\xA9s!";  // 7 characters
  EXPECT_EQ(TECConvertText(toLatin1.ref, reinterpret_cast<ConstTextPtr>(text), 8, &read, out, 4, &written),
            kTECOutputBufferFullStatus);
  // The four bytes of room take c, a, f and é. In UTF-8 é is two bytes, so five bytes are read for
  // four written.
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(read, 5u);  // whole characters only
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "caf\xE9");

  const char* euro = "a\xE2\x82\xAC";
  // The euro sign is valid UTF-8 but has no place in Latin-1, while the 0xFF below can never occur
  // in UTF-8; the two get different errors. In both cases read stops at 1, just before the
  // offending bytes.
  EXPECT_EQ(TECConvertText(toLatin1.ref, reinterpret_cast<ConstTextPtr>(euro), 4, &read, out, 4, &written),
            kTextUndefinedElementErr);
  EXPECT_EQ(read, 1u);
  const char* broken = "a\xFF";
  EXPECT_EQ(TECConvertText(toLatin1.ref, reinterpret_cast<ConstTextPtr>(broken), 2, &read, out, 4, &written),
            kTextMalformedInputErr);
  EXPECT_EQ(read, 1u);
}

TEST(TextEncodingConverter, ACharacterCutBetweenCallsIsJoined) {
  Converter conv(kTextEncodingShiftJIS, UTF16());
  ASSERT_EQ(conv.status, noErr);
  const UInt8 sjis[] = {0x41, 0x82, 0xA0, 0x42};
  UInt8 out[16];
  ByteCount read = 0, first = 0, second = 0, flushed = 0;
  // The cut falls after 0x82, the first half of a two-byte character. It counts as read although
  // it is only held, so the next call starts at 0xA0 and must not repeat it.
  EXPECT_EQ(TECConvertText(conv.ref, sjis, 2, &read, out, sizeof out, &first), noErr);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(TECConvertText(conv.ref, sjis + 2, 2, &read, out + first, sizeof out - first, &second), noErr);
  EXPECT_EQ(TECFlushText(conv.ref, out, sizeof out, &flushed), noErr);
  // Both calls together write 6 bytes, which are 3 units.
  std::u16string got(reinterpret_cast<const char16_t*>(out), (first + second) / 2);
  EXPECT_EQ(got, u"A\u3042B");

  // A cut character still held at the end is reported, and clearing forgets it.
  EXPECT_EQ(TECConvertText(conv.ref, sjis + 1, 1, &read, out, sizeof out, &first), noErr);
  EXPECT_EQ(TECFlushText(conv.ref, out, sizeof out, &flushed), kTECPartialCharErr);
  // The same half character is fed again, but this time it is cleared before the flush, which then
  // has nothing to report.
  EXPECT_EQ(TECConvertText(conv.ref, sjis + 1, 1, &read, out, sizeof out, &first), noErr);
  EXPECT_EQ(TECClearConverterContextInfo(conv.ref), noErr);
  EXPECT_EQ(TECFlushText(conv.ref, out, sizeof out, &flushed), noErr);
}

TEST(TextEncodingConverter, UnknownEncodingsAndTheFaultPointGiveNoConverter) {
  Converter unknown(0x7777, UTF16());
  EXPECT_EQ(unknown.status, kTECNoConversionPathErr);
  EXPECT_EQ(unknown.ref, nullptr);
  {
    // The fault lasts only for this block. The same pair of encodings works again once it closes,
    // so a forced failure leaves nothing behind.
    PlatformFaults::Scoped fault("TECCreateConverter");
    Converter failed(kTextEncodingMacRoman, UTF16());
    EXPECT_NE(failed.status, noErr);
    EXPECT_EQ(failed.ref, nullptr);
  }
  Converter fine(kTextEncodingMacRoman, UTF16());
  EXPECT_EQ(fine.status, noErr);
}
