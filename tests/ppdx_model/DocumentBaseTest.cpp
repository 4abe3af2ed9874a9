// The document base: validity from the error list, the reference count, the
// header keywords and their converter, the tokenizer and string readers, and
// the header part of the saved record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "FileMac.h"
#include "ModelTestSupport.h"
#include "PPDStream.h"
#include "PPDX.h"
#include "PPDXErrors.h"
#include "PPDXTags.h"
#include "PlatformFaults.h"
#include "Settings.h"
#include "TextConverter.h"

using namespace PPDXTags;

namespace {

std::string Fixture(const char* name) { return std::string(QDX_TEST_DIR) + "/fixtures/" + name; }

CFURLRef FixtureURL(const char* name) {
  std::string path = Fixture(name);
  ScopedCFString s(path.c_str());
  return CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
}

class TestDocument : public PPDX {
 public:
  using PPDX::PPDX;
  void Parse() override {}
  void MarkValid() { SetValidPPD(true); }
  const char* Format() const { return FormatVersion(); }
  const char* File() const { return FileVersion(); }
};

// Feeds one header line through the base's keyword reader as the parser does.
void FeedLine(PPDX& doc, const char* line) {
  PPDStream stream(line, long(std::strlen(line)));
  char keyword[256];
  ASSERT_TRUE(doc.NextToken(stream, keyword, " \t:", true));
  EXPECT_EQ(doc.ParsePSKeywords(stream, keyword), nullptr);
}

}  // namespace

TEST(DocumentBaseTest, ValidityFollowsTheErrorList) {
  TestDocument bare;
  EXPECT_FALSE(bare.IsValidPPD());  // never parsed
  EXPECT_TRUE(bare.IsValidPrinterName());
  EXPECT_EQ(bare.GetErrors(), nullptr);
  bare.MarkValid();
  EXPECT_TRUE(bare.IsValidPPD());  // no error list

  CFURLRef url = FixtureURL("pcname_plain.ppd");
  TestDocument doc(url, nullptr);
  CFRelease(url);
  ASSERT_NE(doc.GetErrors(), nullptr);
  EXPECT_TRUE(doc.IsValidPrinterName());
  EXPECT_FALSE(doc.IsValidPPD());
  doc.MarkValid();
  EXPECT_TRUE(doc.IsValidPPD());
  doc.GetErrors()->Add(new PPDXErrorObj(33, CString("*Duplex"), false));
  EXPECT_TRUE(doc.IsValidPPD());
  doc.AllErrorsFatal(true);
  EXPECT_FALSE(doc.IsValidPPD());
  doc.AllErrorsFatal(false);
  doc.GetErrors()->Add(new PPDXErrorObj(28, true));
  EXPECT_FALSE(doc.IsValidPPD());
  // The document deletes its error objects; LeakSanitizer checks it.
}

TEST(DocumentBaseTest, ReleaseDeletesAtZero) {
  PPDX* fresh = new TestDocument;
  EXPECT_TRUE(fresh->Release());  // count 0 and released once: deleted

  PPDX* doc = new TestDocument;
  EXPECT_EQ(doc->Retain(), doc);
  doc->Retain();
  EXPECT_EQ(doc->RefCount(), 2);
  EXPECT_FALSE(doc->Release());
  EXPECT_TRUE(doc->Release());
  EXPECT_EQ(PPDX::PPDXManagerVersion(), 9);
}

TEST(DocumentBaseTest, HeaderKeywords) {
  TestDocument doc;
  FeedLine(doc, "*PCFileName: \"QDXC1.PPD\"");
  FeedLine(doc, "*ModelName: \"Vyrel Colour 1\"");
  FeedLine(doc, "*FormatVersion: \"4.3\"");
  FeedLine(doc, "*FileVersion: \"1.2\"");
  FeedLine(doc, "*ModelName: \"\"");  // empty: the stored text stays
  FeedLine(doc, "*Manufacturer: \"Other\"");  // not a header keyword
  FeedLine(doc, "*pcfilename: \"lower.ppd\"");  // compared case-sensitively
  EXPECT_STREQ(doc.PCFileName(), "QDXC1.PPD");
  EXPECT_STREQ(doc.ModelName(), "Vyrel Colour 1");
  EXPECT_STREQ(doc.Format(), "4.3");
  EXPECT_STREQ(doc.File(), "1.2");
  EXPECT_EQ(doc.LanguageVersion(), nullptr);

  // The converter exists once both language keywords are known, and is made
  // again whenever either is read once more.
  FeedLine(doc, "*LanguageEncoding:   ISOLatin1  ");
  EXPECT_EQ(doc.GetTextConverter(), nullptr);
  EXPECT_EQ(doc.GetStringTextEncoding(), 0u);
  FeedLine(doc, "*LanguageVersion: English");
  EXPECT_STREQ(doc.LanguageVersion(), "English");
  EXPECT_STREQ(doc.LanguageEncoding(), "ISOLatin1");
  ASSERT_NE(doc.GetTextConverter(), nullptr);
  EXPECT_EQ(doc.GetTextConverter()->GetInputEncoding(), 0x201u);
  EXPECT_EQ(doc.GetStringTextEncoding(), doc.GetTextConverter()->GetOutputEncoding());
  FeedLine(doc, "*LanguageEncoding: MacStandard");
  ASSERT_NE(doc.GetTextConverter(), nullptr);
  EXPECT_EQ(doc.GetTextConverter()->GetInputEncoding(), 0u);
}

TEST(DocumentBaseTest, ParseMainKeywordIsBounded) {
  const struct {
    const char* text;
    size_t size;
    const char* out;
  } cases[] = {
      {"*PageSize/Paper Size", 64, "Paper Size"}, {"NoSlash", 64, ""},     {"a/b/c", 64, "b/c"},
      {"x/0123456789", 5, "0123"},                {"x/", 64, ""},          {nullptr, 64, ""},
  };
  for (const auto& c : cases) {
    char out[64];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(PPDX::ParseMainKeyword(c.text, out, c.size), 0);
    EXPECT_STREQ(out, c.out);
    if (c.size < sizeof out) {
      EXPECT_EQ(out[c.size], 'Z');  // nothing written beyond the bound
    }
  }
  EXPECT_EQ(PPDX::ParseMainKeyword("a/b", nullptr, 0), 0);
}

TEST(DocumentBaseTest, Tokens) {
  TestDocument doc;
  const struct {
    const char* input;
    const char* delimiters;
    bool strip;
    bool ok;
    const char* token;
  } cases[] = {
      {"*PageSize: A4", " \t:", true, true, "*PageSize"},
      {"  value with blanks  \r\n", "\n\r", true, true, "value with blanks"},
      {"line\r\nnext", nullptr, false, true, "line"},   // CR LF ends it, CR removed
      {"old\rmac", nullptr, false, true, "old"},        // a lone CR ends it
      {"", " ", false, false, ""},
      {":rest", ":", false, false, ""},                 // nothing stored before the delimiter
      {"   ", nullptr, true, true, ""},                 // stripped empty still succeeds
  };
  for (const auto& c : cases) {
    PPDStream s(c.input, long(std::strlen(c.input)));
    char out[256];
    EXPECT_EQ(doc.NextToken(s, out, c.delimiters, c.strip), c.ok) << c.input;
    EXPECT_STREQ(out, c.token) << c.input;
  }
  std::string longToken(300, 'k');
  PPDStream s(longToken.c_str(), long(longToken.size()));
  char out[256];
  ASSERT_TRUE(doc.NextToken(s, out, " ", false));
  EXPECT_EQ(std::strlen(out), 255u);
  ASSERT_TRUE(doc.NextToken(s, out, " ", false));
  EXPECT_EQ(std::strlen(out), 45u);
}

// The tokenizer takes runs of bytes at a time; reading a character at a
// time, as the stream's GetChar and PeekChar give them, is the yardstick.
// Random text dense in delimiters, blanks, CR, LF and NUL, cut with every
// delimiter set the parser uses, must give the same tokens, results, stream
// states and positions.
bool TokenOneByOne(PPDStream& s, char* out, const char* delimiters, bool strip) {
  size_t n = 0;
  char c;
  while (n < 255 && s.GetChar(c)) {
    bool delimiter = delimiters && *delimiters && std::strchr(delimiters, c) != nullptr;
    if (c == '\n') {
      if (n > 0 && out[n - 1] == '\r') --n;
      break;
    }
    if (delimiter) break;
    if (c == '\r' && s.PeekChar() != '\n') break;
    out[n++] = c;
  }
  out[n] = '\0';
  if (strip) {
    PPDX::StripTrailingWhiteSpace(out);
    PPDX::StripLeadingWhiteSpace(out);
  }
  return n > 0;
}

TEST(DocumentBaseTest, TokensAgreeWithCharacterByCharacterReading) {
  TestDocument doc;
  const char* const sets[] = {nullptr, "", "\n\r", " \t:", "/:", ":", "|:\"", ";(;)", " \t", "\r"};
  const char alphabet[] = {' ', '\t', ':', '/', '|', '"', ';', '(', ')', '\r', '\n', '\0', 'a', 'b', '\xFF'};
  uint32_t seed = 20261219;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const size_t size = next() % 600;
    while (text.size() < size) {
      if (next() % 8 == 0)
        text += std::string(next() % 300, 'k');
      else
        text += alphabet[next() % sizeof alphabet];
    }
    const char* delimiters = sets[next() % (sizeof sets / sizeof sets[0])];
    const bool strip = next() % 2;
    SCOPED_TRACE(testing::Message() << "round " << round);
    PPDStream fast(text.data(), long(text.size()));
    PPDStream slow(text.data(), long(text.size()));
    for (int guard = 0; guard < 2000 && !slow.AtEnd(); ++guard) {
      char a[256], b[256];
      const bool okFast = doc.NextToken(fast, a, delimiters, strip);
      const bool okSlow = TokenOneByOne(slow, b, delimiters, strip);
      ASSERT_EQ(okFast, okSlow);
      ASSERT_EQ(std::string(a), std::string(b));
      ASSERT_EQ(fast.Status(), slow.Status());
      ASSERT_EQ(fast.PeekChar(), slow.PeekChar());
      ASSERT_EQ(fast.AtEnd(), slow.AtEnd());
    }
  }
}

TEST(DocumentBaseTest, QuotedAndPostScriptStringsOnOneLine) {
  TestDocument doc;  // no line source: nothing continues
  const struct {
    const char* input;
    unsigned long result;
    const char* text;
  } quoted[] = {
      {": \"A4 Paper\" rest", 9, "A4 Paper"},
      {": \"\"", 0, ""},
      {": no quote at all", 0, ""},
  };
  for (const auto& c : quoted) {
    PPDStream s(c.input, long(std::strlen(c.input)));
    char out[256];
    EXPECT_EQ(doc.GetQuotedString(s, out, 256), c.result) << c.input;
    EXPECT_STREQ(out, c.text) << c.input;
  }
  std::string longValue = "\"" + std::string(300, 'v') + "\"";
  PPDStream s(longValue.c_str(), long(longValue.size()));
  char out[256];
  EXPECT_EQ(doc.GetQuotedString(s, out, 256), 255u);
  EXPECT_EQ(std::strlen(out), 255u);

  const char* code = ": \"<</Duplex true>> setpagedevice\"";
  PPDStream ps(code, long(std::strlen(code)));
  char buffer[4096];
  unsigned long n = doc.GetPostscriptString(ps, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "<</Duplex true>> setpagedevice\n");
  PPDStream empty(": \"\"", 4);
  EXPECT_EQ(doc.GetPostscriptString(empty, buffer, sizeof buffer), 0u);
  PPDStream none(": nothing", 9);
  EXPECT_EQ(doc.GetPostscriptString(none, buffer, sizeof buffer), 0u);
}

TEST(DocumentBaseTest, HeaderRoundTripsThroughARecord) {
  CFURLRef url = FixtureURL("pcname_plain.ppd");
  TestDocument doc(url, nullptr);
  FeedLine(doc, "*PCFileName: \"QDXC1.PPD\"");
  FeedLine(doc, "*FormatVersion: \"4.3\"");
  FeedLine(doc, "*FileVersion: \"2.0\"");
  FeedLine(doc, "*ModelName: \"Tiny One\"");
  FeedLine(doc, "*LanguageVersion: English");
  FeedLine(doc, "*LanguageEncoding: ISOLatin1");
  Settings settings;
  ASSERT_TRUE(doc.Save(settings));
  long size = 0;
  EXPECT_EQ(settings.Get(kHeaderTag, kPPDFileID, nullptr, size, false), noErr);
  EXPECT_EQ(size, 70);

  for (int item = 0; item < 8; ++item) {  // check item, file, six texts
    Settings failing;
    PlatformFaults::Scoped fail("AddCollectionItem", item);
    EXPECT_FALSE(doc.Save(failing)) << "item " << item;
  }

  ScopedCFString listed("QDXC1.PPD");
  CFTypeRef values[] = {(CFStringRef)listed};
  CFArrayRef names = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
  TestDocument rebuilt(settings, url, names);
  EXPECT_TRUE(rebuilt.IsValidPrinterName());
  EXPECT_NE(rebuilt.GetErrors(), nullptr);
  EXPECT_NE(rebuilt.GetPPDFile(), nullptr);
  EXPECT_STREQ(rebuilt.PCFileName(), "QDXC1.PPD");
  EXPECT_STREQ(rebuilt.Format(), "4.3");
  EXPECT_STREQ(rebuilt.File(), "2.0");
  EXPECT_STREQ(rebuilt.ModelName(), "Tiny One");
  EXPECT_STREQ(rebuilt.LanguageVersion(), "English");
  EXPECT_STREQ(rebuilt.LanguageEncoding(), "ISOLatin1");
  ASSERT_NE(rebuilt.GetTextConverter(), nullptr);
  EXPECT_EQ(rebuilt.GetTextConverter()->GetInputEncoding(), 0x201u);

  // Another printer's file: the name is read, the rest is not.
  CFURLRef other = FixtureURL("pcname_missing.ppd");
  TestDocument refused(settings, other, names);
  EXPECT_FALSE(refused.IsValidPrinterName());
  EXPECT_STREQ(refused.PCFileName(), "QDXC1.PPD");
  EXPECT_EQ(refused.ModelName(), nullptr);
  EXPECT_EQ(refused.GetTextConverter(), nullptr);

  // Without the check item nothing of the header is rebuilt.
  ASSERT_EQ(settings.Remove(kHeaderTag, kHeaderCheckID), noErr);
  TestDocument headless(settings, url, names);
  EXPECT_EQ(headless.GetErrors(), nullptr);
  EXPECT_EQ(headless.GetPPDFile(), nullptr);
  EXPECT_EQ(headless.PCFileName(), nullptr);
  EXPECT_TRUE(headless.IsValidPrinterName());

  CFRelease(names);
  CFRelease(other);
  CFRelease(url);
}

namespace {

// A document whose line source is a small file of continuation lines, as
// during a parse.
class ContinuedLines {
 public:
  explicit ContinuedLines(const std::string& lines) {
    // One file per process: CTest runs the cases of this suite side by side.
    mPath = testing::TempDir() + "ppdx_lines" + std::to_string(getpid()) + ".ppd";
    FILE* f = std::fopen(mPath.c_str(), "wb");
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
    ScopedCFString path(mPath.c_str());
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    mFile = new PPDFile(url);
    CFRelease(url);
    mStream = new PPDFileStream(mFile, true);
    mDoc.SetLineSource(mStream);
  }
  ~ContinuedLines() {
    mDoc.SetLineSource(nullptr);
    delete mStream;
    delete mFile;
    std::remove(mPath.c_str());
  }
  TestDocument& Doc() { return mDoc; }
  std::string NextLine() {
    char line[511];
    mStream->GetLine(line);
    return line;
  }

 private:
  std::string mPath;
  PPDFile* mFile;
  PPDFileStream* mStream;
  TestDocument mDoc;
};

}  // namespace

TEST(DocumentBaseTest, QuotedStringsContinueOnTheNextLines) {
  const struct {
    const char* first;
    const char* lines;
    unsigned long result;
    const char* text;  // as a NUL-terminated string: only the first line's part
    const char* after;  // the next line left in the source
  } cases[] = {
      // 11 bytes, the NUL before the next non-empty line, 8 bytes, and one.
      {": \"starts here", "\nand ends\" here\nNEXT\n", 21, "starts here", "NEXT"},
      {": \"open", "*NextKeyword: x\nNEXT\n", 5, "open", "NEXT"},  // a keyword line ends it
      // Without an opening quote the next line's first quote closes the value,
      // which as text is empty.
      {": no quote", "\"quoted\"\nNEXT\n", 2, "", "NEXT"},
      {": \"never closed", "", 0, "never closed", ""},
  };
  for (const auto& c : cases) {
    ContinuedLines source(c.lines);
    PPDStream s(c.first, long(std::strlen(c.first)));
    char out[256];
    EXPECT_EQ(source.Doc().GetQuotedString(s, out, 256), c.result) << c.first;
    EXPECT_STREQ(out, c.text) << c.first;
    EXPECT_EQ(source.NextLine(), c.after) << c.first;
  }
}

TEST(DocumentBaseTest, PostScriptContinuesOnTheNextLines) {
  const struct {
    const char* first;
    const char* lines;
    const char* code;
    const char* after;
  } cases[] = {
      {": \"line one", "*%line two\n\nline three\"\nNEXT\n", "line one\nline two\nline three\n", "NEXT"},
      {": \"unclosed", "*Keyword: x\nNEXT\n", "unclosed\n\n", "NEXT"},  // ends with two line feeds
      {": \"to the end", "more", "to the end\nmore\n", ""},
  };
  for (const auto& c : cases) {
    ContinuedLines source(c.lines);
    PPDStream s(c.first, long(std::strlen(c.first)));
    char out[4096];
    unsigned long n = source.Doc().GetPostscriptString(s, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.code) << c.first;
    EXPECT_EQ(source.NextLine(), c.after) << c.first;
  }
}

TEST(DocumentBaseTest, LongPostScriptIsCutOrReadWhole) {
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += std::string(99, 'a' + i % 26) + "\n";
  lines += "\"\n";
  const char* first = ": \"";
  {
    ContinuedLines source(lines);
    PPDStream s(first, 3);
    char out[4096];
    unsigned long n = source.Doc().GetPostscriptString(s, out, sizeof out);
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(out[4095], '\n');
  }
  {
    ContinuedLines source(lines);
    PPDStream s(first, 3);
    std::string code;
    unsigned long n = source.Doc().GetPostscriptString(s, code);
    EXPECT_EQ(n, code.size());
    // Each line after its line feed, then the closing quote's line feed
    // and the final one.
    EXPECT_EQ(code.size(), 100u * 100u + 2u);
    EXPECT_EQ(code.back(), '\n');
  }
}

TEST(DocumentBaseTest, AnUnquotedHeaderValueEmptiesTheTextAndTakesTheNextLine) {
  ContinuedLines source("*NickName: \"Other\"\nNEXT\n");
  FeedLine(source.Doc(), "*ModelName: \"Kept\"");
  FeedLine(source.Doc(), "*ModelName: Unquoted");
  EXPECT_STREQ(source.Doc().ModelName(), "");
  EXPECT_EQ(source.NextLine(), "NEXT");
}
