// Random and cut input must give a clean failure or a value, never a crash
// or an over-read (the sanitizers watch).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CoreFoundation.h"
#include "TextEncodingConverter.h"

namespace {

// The generator is taken by reference so that successive calls continue one sequence. The tests
// seed it with constants, so a failing run can be repeated.
std::vector<UInt8> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<UInt8> bytes(n);
  for (auto& b : bytes) b = UInt8(rng());
  return bytes;
}

}  // namespace

TEST(Robustness, RandomBytesInEveryEncodingGiveAStringOrNull) {
  std::mt19937 rng(1234);
  const CFStringEncoding encodings[] = {
      kCFStringEncodingMacRoman, kCFStringEncodingASCII,     kCFStringEncodingUTF8,
      kCFStringEncodingUnicode,  kCFStringEncodingUTF16BE,   kCFStringEncodingUTF32,
      kCFStringEncodingISOLatin2, kCFStringEncodingShiftJIS, kCFStringEncodingWindowsLatin1};
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 39, so empty input is covered too.
    std::vector<UInt8> bytes = RandomBytes(rng, rng() % 40);
    for (CFStringEncoding e : encodings) {
      // Odd rounds pass true for the external representation flag, so each encoding is tried both
      // with and without a byte order mark being looked for.
      CFStringRef s = CFStringCreateWithBytes(nullptr, bytes.data(), CFIndex(bytes.size()), e, round & 1);
      if (!s) continue;
      // Whatever was read can be written out in its own encoding and in UTF-8.
      char buffer[256];
      // The loss byte stands in for a character the encoding cannot hold, so the result must not
      // be null even then.
      CFDataRef ext = CFStringCreateExternalRepresentation(nullptr, s, e, '?');
      EXPECT_NE(ext, nullptr);
      if (ext) CFRelease(ext);
      CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
      // Three bytes are too few for most of these strings and can end in the middle of a two-byte
      // character. The result is ignored; only the bounds matter.
      CFStringGetCString(s, buffer, 3, kCFStringEncodingShiftJIS);
      CFRelease(s);
    }
  }
}

TEST(Robustness, DamagedPropertyListsAreRefusedCleanly) {
  // A valid binary and XML list, then cut and flipped copies of each.
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (int i = 0; i < 20; ++i) {
    CFStringRef s = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("entry %d"), i);
    CFArrayAppendValue(a, s);
    // The array holds its own reference after the append.
    CFRelease(s);
  }
  CFDictionarySetValue(d, CFSTR("list"), a);
  CFDictionarySetValue(d, CFSTR("flag"), kCFBooleanTrue);
  std::mt19937 rng(99);
  for (CFPropertyListFormat format : {kCFPropertyListBinaryFormat_v1_0, kCFPropertyListXMLFormat_v1_0}) {
    CFDataRef good = CFPropertyListCreateData(nullptr, d, format, 0, nullptr);
    ASSERT_TRUE(good);
    std::vector<UInt8> bytes(CFDataGetBytePtr(good), CFDataGetBytePtr(good) + CFDataGetLength(good));
    for (int round = 0; round < 300; ++round) {
      std::vector<UInt8> damaged = bytes;
      // One round in three is cut to between 0 and size - 1 bytes. Up to three bytes are then
      // overwritten in each round, possibly with the value they had, so a damaged copy may still
      // parse.
      if (round % 3 == 0) damaged.resize(rng() % damaged.size());
      for (int k = 0; k < 3; ++k)
        if (!damaged.empty()) damaged[rng() % damaged.size()] = UInt8(rng());
      CFDataRef data = CFDataCreate(nullptr, damaged.data(), CFIndex(damaged.size()));
      CFErrorRef error = nullptr;
      CFPropertyListRef p = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, &error);
      // Exactly one of value and error must be set; both or neither fails.
      EXPECT_TRUE((p != nullptr) != (error != nullptr));
      if (p) CFRelease(p);
      if (error) CFRelease(error);
      CFRelease(data);
    }
    CFRelease(good);
  }
  CFRelease(a);
  CFRelease(d);
}

TEST(Robustness, ConverterTakesRandomInputInPieces) {
  std::mt19937 rng(7);
  const TextEncoding inputs[] = {kTextEncodingShiftJIS, kTextEncodingISOLatin2,
                                 CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format)};
  for (TextEncoding in : inputs) {
    TECObjectRef tec = nullptr;
    // One converter serves all 200 rounds, so each round has to leave it without held input.
    ASSERT_EQ(TECCreateConverter(&tec, in, kTextEncodingMacRoman), noErr);
    for (int round = 0; round < 200; ++round) {
      std::vector<UInt8> bytes = RandomBytes(rng, 1 + rng() % 30);
      size_t pos = 0;
      while (pos < bytes.size()) {
        size_t piece = 1 + rng() % (bytes.size() - pos);
        // Eight bytes of room against up to 30 of input makes a full buffer common. That status is
        // no error here: the loop offers the unread rest again.
        UInt8 out[8];
        ByteCount read = 0, written = 0;
        OSStatus status = TECConvertText(tec, bytes.data() + pos, piece, &read, out, sizeof out, &written);
        ASSERT_LE(read, piece);
        ASSERT_LE(written, sizeof out);
        // After a real error the held state is cleared and the whole piece is skipped, since
        // offering the same bytes again could fail forever.
        if (status != noErr && status != kTECOutputBufferFullStatus) {
          TECClearConverterContextInfo(tec);
          read = piece;
        }
        // A call that consumed nothing still advances by the piece, so the loop must end.
        pos += read ? read : piece;
      }
      ByteCount flushed = 0;
      UInt8 out[8];
      // Random input may stop inside a character, so the flush status is not checked; clearing
      // then readies the converter for the next round.
      TECFlushText(tec, out, sizeof out, &flushed);
      TECClearConverterContextInfo(tec);
    }
    TECDisposeConverter(tec);
  }
}
