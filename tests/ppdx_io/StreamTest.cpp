// PPD files and the line streams over memory and over files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileMac.h"
#include "PPDStream.h"
#include "PlatformFaults.h"

namespace {

// complete is what GetLine returned: true when a line break ended the text, false when the text
// was cut at the length limit or ended with the data.
struct Line {
  std::string text;
  bool complete;
  bool operator==(const Line& o) const { return text == o.text && complete == o.complete; }
};

// Long texts are shortened to 40 characters in failure messages, but the full length follows, so
// lines of 255 and 256 equal letters can still be told apart.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << '"' << (l.text.size() > 40 ? l.text.substr(0, 40) + "..." : l.text) << "\"(" << l.text.size()
            << (l.complete ? ", true)" : ", false)");
}

std::vector<Line> MemoryLines(const std::string& text) {
  PPDStream s(text.data(), long(text.size()));
  std::vector<Line> out;
  // 255 bytes of text and the terminating zero, the longest piece the reader hands out.
  char line[256];
  while (!s.EndOfFile()) {
    bool complete = s.GetLine(line);
    // A last call that finds nothing but the end is not a line. An unfinished last line with text
    // in it is kept, with complete set to false.
    if (!complete && s.EndOfFile() && !*line) break;
    out.push_back({line, complete});
  }
  return out;
}

// A temporary file, removed at the end.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    char tmpl[] = "/tmp/qdxppdXXXXXX";
    int fd = mkstemp(tmpl);
    path = tmpl;
    if (!bytes.empty()) {
      // EXPECT is used because ASSERT returns from the function, which a constructor does not
      // allow.
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
  // The caller owns the PPDFile and has to delete it. The URL is released here once the file
  // object has been made from it.
  PPDFile* Open() const {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                           CFIndex(path.size()), false);
    PPDFile* f = new PPDFile(url);
    CFRelease(url);
    return f;
  }
};

std::vector<Line> FileLines(const std::string& bytes, bool chunked, short* status = nullptr) {
  TempFile t(bytes);
  PPDFile* file = t.Open();
  std::vector<Line> out;
  {
    // The stream lives in its own block so that it is gone before the file it reads is deleted.
    // The status has to be fetched inside the block for the same reason.
    PPDFileStream s(file, chunked);
    char line[511];
    // The guard ends the loop after 100000 lines, so a stream that stops moving forward gives a
    // failing comparison and not a test that hangs.
    for (int guard = 0; guard < 100000 && !s.EndOfFile() && !s.Bad(); ++guard) {
      bool complete = s.GetLine(line);
      if (!complete && (s.EndOfFile() || s.Bad()) && !*line) break;
      out.push_back({line, complete});
    }
    if (status) *status = s.Status();
  }
  delete file;
  return out;
}

}  // namespace

TEST(PPDStreamLines, LineBreaksOfEveryKindGiveTheSameLines) {
  // The doubled break yields an empty line, which must be kept. "last" has no break after it and
  // so comes back with false.
  const std::vector<Line> expected = {{"*PPD-Adobe: \"4.3\"", true}, {"", true}, {"*A: B", true}, {"last", false}};
  for (const char* brk : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(brk)));
    const std::string text = std::string("*PPD-Adobe: \"4.3\"") + brk + brk + "*A: B" + brk + "last";
    EXPECT_EQ(MemoryLines(text), expected);
    for (bool chunked : {false, true}) {
      short status = 0;
      EXPECT_EQ(FileLines(text, chunked, &status), expected) << chunked;
      EXPECT_EQ(status, PPDStream::kEndOfFile);
    }
  }
}

TEST(PPDStreamLines, LongLinesAndTheLongestAllowed) {
  const std::string l255(255, 'a'), l256(256, 'b'), l300(300, 'c');
  // 255 bytes followed by a break are one complete line. The break is consumed with it, CR LF
  // included, and leaves no empty line behind.
  EXPECT_EQ(MemoryLines(l255 + "\n" + "x\n"), (std::vector<Line>{{l255, true}, {"x", true}}));
  EXPECT_EQ(MemoryLines(l255 + "\r\n" + "x\n"), (std::vector<Line>{{l255, true}, {"x", true}}));
  // One byte more and the line is split: 255 bytes with false, then "b" with true. With 300 bytes
  // the remainder is 45.
  EXPECT_EQ(MemoryLines(l256 + "\n"), (std::vector<Line>{{l256.substr(0, 255), false}, {"b", true}}));
  EXPECT_EQ(MemoryLines(l300 + "\n"), (std::vector<Line>{{l300.substr(0, 255), false}, {l300.substr(0, 45), true}}));
  EXPECT_EQ(MemoryLines(l255), (std::vector<Line>{{l255, false}}));
}

// The line reader works a block at a time; a byte-at-a-time reading of the
// same text is the yardstick. Random text dense in CR, LF and long runs puts
// breaks at every offset within a block and around 255 bytes.
std::vector<Line> ByteByByteLines(const std::string& text) {
  // This defines the rules the scan is held to: CR, LF and CR LF each count as one break, and a
  // piece holds at most 255 bytes. It is kept simple on purpose of comparison and must not share
  // code with the reader.
  std::vector<Line> out;
  size_t at = 0;
  while (at < text.size()) {
    std::string line;
    bool complete = false;
    while (at < text.size() && line.size() < 255) {
      char c = text[at];
      if (c == '\n' || c == '\r') {
        ++at;
        if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
        complete = true;
        break;
      }
      line += c;
      ++at;
    }
    // 255 bytes and then a break: the break belongs to this line.
    if (!complete && line.size() == 255 && at < text.size() && (text[at] == '\n' || text[at] == '\r')) {
      char c = text[at++];
      if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
      complete = true;
    }
    out.push_back({line, complete});
  }
  return out;
}

TEST(PPDStreamLines, BlockwiseScanAgreesWithByteByByteReading) {
  std::mt19937 rng(20261219);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t size = rng() % 1200;
    while (text.size() < size) {
      switch (rng() % 6) {
        case 0: text += '\n'; break;
        // A lone CR may be followed by an LF from the next round, and the two then count as one
        // break. The yardstick sees the finished text and treats it the same way.
        case 1: text += '\r'; break;
        case 2: text += "\r\n"; break;
        case 3: text += std::string(rng() % 300, char('a' + rng() % 26)); break;
        case 4: text += char(1 + rng() % 255); break;  // no NUL: lines are read back as C strings
        // Runs of 0xFF read as -1 in a signed char, the same value PeekChar gives at the end, so a
        // reader that took them for the end would stop early.
        default: text += std::string(rng() % 20, '\xFF'); break;
      }
    }
    SCOPED_TRACE(round);
    ASSERT_EQ(MemoryLines(text), ByteByByteLines(text));
  }
}

TEST(PPDStreamChars, EndOfRangeAndOddBytes) {
  PPDStream s("a\xFF\tb", 4);
  char c = 0;
  ASSERT_TRUE(s.GetChar(c));
  EXPECT_EQ(c, 'a');
  // The answer is the same as at the end of the data further down, so PeekChar alone cannot tell
  // the end; EndOfFile has to be asked.
  EXPECT_EQ(s.PeekChar(), -1);  // 0xFF read as a signed char
  char line[256];
  EXPECT_FALSE(s.GetLine(line));
  EXPECT_EQ(std::string(line), "\xFF\tb");
  EXPECT_TRUE(s.EndOfFile());
  EXPECT_FALSE(s.GetChar(c));
  // A failing GetChar overwrites its argument with 0xFF, so the earlier character is not kept.
  EXPECT_EQ(uint8_t(c), 0xFF);
  EXPECT_EQ(s.Status(), 2);
  EXPECT_EQ(s.PeekChar(), -1);

  PPDStream ws("  \t x", 5);
  ws.SkipWhiteSpace();
  EXPECT_EQ(ws.PeekChar(), 'x');
  // The copy continues from the position of the source, after the skipped blanks, and not from the
  // start of the text.
  PPDStream copy(ws);
  EXPECT_EQ(copy.PeekChar(), 'x');
  PPDStream bad;
  // A length of zero and a null pointer are each refused as bad, which is a different state from
  // reaching the end.
  bad.Setup("x", 0);
  EXPECT_TRUE(bad.Bad());
  bad.Setup(nullptr, 5);
  EXPECT_TRUE(bad.Bad());
}

TEST(PPDFileStreamChunks, LinesCutByTheChunkBoundaryComeBackWhole) {
  const long chunk = PPDFileStream::kChunkSize;
  struct Case {
    const char* what;
    // In the second case the line starts 30 bytes before the boundary and is 30 long, so its break
    // is the first byte of the next chunk. Starting at 31, the CR ends one chunk and the LF begins
    // the next.
    long startBefore;  // where the cut line starts, before the boundary
    std::string brk;
    long length;
  };
  const Case cases[] = {
      {"20 bytes before", 20, "\n", 60},
      {"break is the first byte after", 30, "\n", 30},
      {"CR LF split by the boundary", 31, "\r\n", 30},
      {"CR only", 20, "\r", 60},
      {"255 in all", 200, "\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    std::vector<Line> expected;
    while (long(text.size()) + 40 < chunk - c.startBefore) {
      std::string l = "*Key" + std::to_string(text.size()) + ": value";
      text += l + c.brk;
      expected.push_back({l, true});
    }
    // The padding line, with its break, brings the text to exactly chunk - startBefore bytes. The
    // filler loop leaves at least 40 bytes minus one short line, so the length cannot go negative.
    std::string pad(size_t(chunk - c.startBefore - long(text.size()) - long(c.brk.size())), 'p');
    text += pad + c.brk;
    expected.push_back({pad, true});
    std::string cut;
    for (long i = 0; i < c.length; ++i) cut += char('A' + i % 26);
    text += cut + c.brk + "*End: x" + c.brk;
    expected.push_back({cut, true});
    expected.push_back({"*End: x", true});
    EXPECT_EQ(FileLines(text, true), expected);
    EXPECT_EQ(FileLines(text, false), expected);
  }
}

// Where the chunk boundary falls changes nothing: read in chunks, a file gives
// the lines and results that a reading in one piece gives, lines over 255
// bytes included (their first 255 bytes with false, then the rest).
TEST(PPDFileStreamChunks, ChunkBoundaryChangesNoLineAndNoResult) {
  const long chunk = PPDFileStream::kChunkSize;
  for (const char* brk : {"\n", "\r\n", "\r"}) {
    for (long length : {254L, 255L, 256L, 300L, 509L, 510L, 600L}) {
      for (long before : {1L, 2L, 45L, 200L, 254L, 255L, 256L, 299L, 300L, 301L, 509L, 510L, 511L, 5000L}) {
        SCOPED_TRACE(testing::Message() << "break " << testing::PrintToString(std::string(brk)) << ", line of "
                                        << length << " starting " << before << " before the boundary");
        std::string text;
        while (long(text.size()) + 20 < chunk - before) text += "*K" + std::to_string(text.size()) + ": v" + brk;
        text += std::string(size_t(chunk - before - long(text.size()) - long(std::strlen(brk))), 'p') + brk;
        // The cases mean something only if the line starts exactly where it should, so the
        // position is checked before the comparison.
        ASSERT_EQ(long(text.size()), chunk - before);
        for (long i = 0; i < length; ++i) text += char('A' + i % 26);
        text += std::string(brk) + "*End: x" + brk;
        // The memory stream has no chunks and serves as the yardstick. Three breaks, seven lengths
        // and fourteen positions make 294 files.
        ASSERT_EQ(FileLines(text, true), MemoryLines(text));
      }
    }
  }
}

// A chunk is 10000 bytes of the file, taken when the one before is used up.
TEST(PPDFileStreamChunks, TheFileIsTakenTenThousandBytesAtATime) {
  std::string text;
  while (text.size() < 25000) text += "*Key" + std::to_string(text.size()) + ": value\n";
  TempFile t(text);
  PPDFile* file = t.Open();
  {
    PPDFileStream s(file, true);
    // The position of the open data fork shows how much of the file has been taken, whatever the
    // stream has handed out so far.
    auto mark = [&] {
      long at = -1;
      EXPECT_EQ(GetFPos(file->getDataForkRefNum(), &at), noErr);
      return at;
    };
    // The first chunk is taken while the stream is being constructed, before any line is asked
    // for.
    EXPECT_EQ(mark(), 10000);
    char line[511];
    // Counts the bytes handed out, with one added for each line break, so the loop stops once the
    // first 10000 bytes are used up. The next chunk must then have been taken, and no more than
    // that.
    size_t read = 0;
    while (read < 10000 && s.GetLine(line)) read += strlen(line) + 1;
    EXPECT_EQ(mark(), 20000);
    while (s.GetLine(line)) {
    }
    EXPECT_EQ(mark(), long(text.size()));
  }
  delete file;
}

TEST(PPDFileStreamChunks, TextWithoutLineBreaksEndsAndKeepsEveryByte) {
  std::string text;
  // Two and a half chunks without a break. The 23-letter cycle makes a lost or repeated byte shift
  // everything after it, which the comparison of the joined text reveals.
  for (long i = 0; i < PPDFileStream::kChunkSize * 5 / 2; ++i) text += char('a' + i % 23);
  short status = 0;
  std::vector<Line> lines = FileLines(text, true, &status);
  std::string joined;
  for (const Line& l : lines) {
    EXPECT_FALSE(l.complete);
    joined += l.text;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(status, PPDStream::kEndOfFile);
}

TEST(PPDFileStreamFiles, WholeModeAndFileErrors) {
  std::string hundred(99, 'h');
  EXPECT_EQ(FileLines(hundred + "\n", false), (std::vector<Line>{{hundred.substr(0, 99), true}}));
  short status = 0;
  // An empty file: no data for the parser (bad) when chunked, at its end when whole.
  EXPECT_TRUE(FileLines("", true, &status).empty());
  EXPECT_EQ(status, PPDStream::kBad);
  EXPECT_TRUE(FileLines("", false, &status).empty());
  EXPECT_EQ(status, PPDStream::kEndOfFile);

  PPDFileStream none(nullptr, true);
  EXPECT_TRUE(none.Bad());

  char name[] = "no-such-file.ppd";
  // The object can be made for a file that is not there; the failure appears as a bad stream once
  // one is opened on it.
  PPDFile missing(0, 0, name);
  EXPECT_FALSE(missing.exists());
  PPDFileStream m(&missing, true);
  EXPECT_TRUE(m.Bad());
  char line[511];
  EXPECT_FALSE(m.GetLine(line));
  EXPECT_TRUE(m.Bad());

  TempFile t("*A: 1\n*B: 2\n");
  PPDFile* file = t.Open();
  {
    // The file opens normally and the first read fails. That has to leave the stream bad, not at
    // its end, or a read error would pass for an empty file.
    PlatformFaults::Scoped fail("FSRead");
    PPDFileStream s(file, true);
    EXPECT_FALSE(s.GetLine(line));
    EXPECT_TRUE(s.Bad());
  }
  delete file;
  // Without any memory for the chunk the stream has no data: end of file at once.
  file = t.Open();
  {
    PlatformFaults::Scoped heap("NewHandle", 0, -1);
    PlatformFaults::Scoped temp("TempNewHandle", 0, -1);
    PPDFileStream s(file, true);
    // The stream is still good after construction and reaches its end with the first GetLine, so a
    // shortage of memory does not show as bad.
    EXPECT_TRUE(s.Good());
    EXPECT_FALSE(s.GetLine(line));
    EXPECT_TRUE(s.EndOfFile());
  }
  delete file;
}

TEST(FileMacs, SpecsNamesAndTheDataFork) {
  TempFile t("0123456789");
  PPDFile* file = t.Open();
  // valid() is false for a file made from a URL although the file exists, so exists() is the
  // question to ask here.
  EXPECT_FALSE(file->valid());
  EXPECT_TRUE(file->exists());
  EXPECT_EQ(file->dataForkSize(), 10u);
  char buf[16];
  unsigned long count = 4;
  // Before the fork is open, reading and closing both give fnOpnErr and the reference number is
  // -1.
  EXPECT_EQ(file->dataForkRead(buf, &count), fnOpnErr);
  EXPECT_EQ(file->closeDataFork(), fnOpnErr);
  EXPECT_EQ(file->getDataForkRefNum(), -1);
  ASSERT_EQ(file->openDataFork(1), 0);
  EXPECT_GT(file->getDataForkRefNum(), 0);
  count = 16;
  // count goes in as the room and comes out as the bytes read. Asking for 16 of 10 bytes gives
  // eofErr with all 10 delivered, so eofErr does not mean that the buffer is empty.
  EXPECT_EQ(file->dataForkRead(buf, &count), eofErr);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(file->closeDataFork(), 0);
  EXPECT_EQ(file->getDataForkRefNum(), -1);

  // The same file named by its specification.
  FileMac same(*file->getFileInfo());
  EXPECT_TRUE(same.valid());
  EXPECT_TRUE(same.exists());
  char name[64];
  same.getFileName(name);
  EXPECT_EQ("/tmp/" + std::string(name), t.path);
  // The file was written as plain data and has no resource fork to open. The calls that depend on
  // one must then answer false or -1.
  EXPECT_NE(same.OpenResourceFork(1), 0);
  EXPECT_FALSE(same.ResourceForkOpen());
  EXPECT_EQ(same.GetResourceForkRefNum(), -1);
  EXPECT_FALSE(same.Use());
  EXPECT_FALSE(same.Restore());
  delete file;

  // A damaged length byte reads as 63; a name longer than 63 is refused.
  FSSpec damaged;
  memset(&damaged, 'n', sizeof damaged);
  // The name field has a length byte and room for 63 characters. A length of 250 taken at its word
  // would read far beyond the field.
  damaged.name[0] = 250;
  FileMac clamped(damaged);
  clamped.getFileName(name);
  EXPECT_EQ(strlen(name), 63u);
  std::string longName(64, 'x');
  // A name of 64 characters is refused and not cut to 63, since a shortened name could belong to
  // another file.
  FileMac tooLong(0, 0, longName.data());
  EXPECT_FALSE(tooLong.valid());
  // The outputs start as nonzero values, so the zeros and the empty name below show that
  // getFileInfo wrote them.
  short vol = 1;
  long dir = 1;
  tooLong.getFileInfo(&vol, &dir, name);
  EXPECT_EQ(vol, 0);
  EXPECT_EQ(dir, 0);
  EXPECT_STREQ(name, "");
  char shortName[] = "x.ppd";
  EXPECT_TRUE(FileMac(0, 0, shortName).valid());
  // The same arguments give a valid FileMac and a PPDFile that is not valid, so the answer depends
  // on the class and not just on the name.
  EXPECT_FALSE(PPDFile(0, 0, shortName).valid());
  EXPECT_FALSE(FileMac(0, 0, nullptr).valid());
}
