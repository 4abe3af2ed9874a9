#include <gtest/gtest.h>

#include <string>

#include "CString.h"
#include "PPDX.h"
#include "TextConverter.h"

namespace {

// A document with only its two language keywords.
class LanguageDoc : public PPDX {
 public:
  LanguageDoc(const char* version, const char* encoding) {
    if (version) mLanguageVersion = new CString(version);
    if (encoding) mLanguageEncoding = new CString(encoding);
  }
  void Parse() override {}
};

std::u16string Chars(CFStringRef s) {
  std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  if (!out.empty()) CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

}  // namespace

TEST(TextConverterDocument, EncodingsFromTheLanguageKeywords) {
  LanguageDoc latin1("English", "ISOLatin1");
  TextConverter tc(&latin1);
  EXPECT_TRUE(tc.ValidConverter());
  EXPECT_EQ(tc.GetInputEncoding(), 0x201u);
  EXPECT_EQ(tc.GetOutputEncoding(), TextConverter::GetCurrentEncoding());
  EXPECT_EQ(tc.GetPPDEncoding(&latin1), 0x201u);
  CFStringRef s = tc.ConvertToCFString("caf<E9>", 0);
  EXPECT_EQ(Chars(s), u"caf\u00E9");
  CFRelease(s);

  TextConverter toLatin2(&latin1, 0x202);
  EXPECT_EQ(toLatin2.GetOutputEncoding(), 0x202u);
  EXPECT_TRUE(toLatin2.ValidConverter());

  // An unknown encoding makes no converter; its text is read as UTF-8.
  LanguageDoc klingon("Klingon", "Klingon");
  TextConverter none(&klingon);
  EXPECT_FALSE(none.ValidConverter());
  EXPECT_EQ(none.GetInputEncoding(), 0xFFFFu);
  s = none.ConvertToCFString("caf\xC3\xA9", 0);
  EXPECT_EQ(Chars(s), u"caf\u00E9");
  CFRelease(s);

  LanguageDoc bare(nullptr, nullptr);
  EXPECT_FALSE(TextConverter(&bare).ValidConverter());
  EXPECT_FALSE(TextConverter(static_cast<PPDX*>(nullptr)).ValidConverter());
}

// In-place conversion keeps the declared encoding for the excepted languages
// and reads high-byte text of any other language as Mac Roman.
TEST(TextConverterDocument, ConvertHonoursLanguageExceptions) {
  LanguageDoc czech("Czech", "ISOLatin2");
  TextConverter kept(&czech, 0);
  char text[16] = "\xB1";  // a with ogonek in Latin 2, which Mac Roman lacks
  EXPECT_NE(kept.Convert(text, sizeof text), noErr);
  EXPECT_EQ(kept.GetInputEncoding(), 0x202u);

  LanguageDoc greek("Greek", "ISOLatin1");
  TextConverter latin(&greek, 0);
  char cafe[16] = "caf\xE9";
  EXPECT_EQ(latin.Convert(cafe, sizeof cafe), noErr);
  EXPECT_STREQ(cafe, "caf\x8E");

  LanguageDoc english("English", "ISOLatin1");
  TextConverter switched(&english, 0);
  char same[16] = "caf\xE9";
  EXPECT_EQ(switched.Convert(same, sizeof same), noErr);
  EXPECT_EQ(switched.GetInputEncoding(), 0u);
  EXPECT_STREQ(same, "caf\xE9");
}
