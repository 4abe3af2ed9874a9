// File Manager: specifications over POSIX paths, reference numbers, statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Files.h"
#include "PlatformFaults.h"

namespace {

// A scratch folder removed with its files at the end.
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/qdxfilesXXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
};

std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.data()); }

}  // namespace

TEST(FileSpec, IsSeventyBytesWrittenFieldByField) {
  FSSpec spec;
  memset(&spec, 0, sizeof spec);
  spec.vRefNum = -1;
  spec.parID = 0x01020304;
  spec.name[0] = 200;  // damaged: more than a name can hold
  memset(spec.name + 1, 'n', 63);
  UInt8 bytes[kFSSpecBytes];
  FSSpecToBytes(spec, bytes);
  EXPECT_EQ(memcmp(bytes, &spec, 6), 0);
  EXPECT_EQ(bytes[6], 63);

  bytes[6] = 255;
  FSSpec back;
  FSSpecFromBytes(bytes, &back);
  EXPECT_EQ(back.vRefNum, -1);
  EXPECT_EQ(SInt32(back.parID), 0x01020304);
  EXPECT_EQ(back.name[0], 63);
}

TEST(FileSpec, MadeFromPathsAndFromDirectoryAndName) {
  Scratch s;
  std::string path = s.Write("a.ppd", "x");
  FSSpec byPath, byName, missing;
  ASSERT_EQ(FSMakeFSSpec(0, 0, P(Pascal(path)), &byPath), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(byPath.name + 1), byPath.name[0]), "a.ppd");
  ASSERT_EQ(FSMakeFSSpec(byPath.vRefNum, byPath.parID, P(Pascal("a.ppd")), &byName), noErr);
  EXPECT_EQ(memcmp(&byPath, &byName, sizeof byPath), 0);
  EXPECT_EQ(FSMakeFSSpec(byPath.vRefNum, byPath.parID, P(Pascal("b.ppd")), &missing), fnfErr);
  EXPECT_EQ(SInt32(missing.parID), SInt32(byPath.parID));
  char back[1024];
  ASSERT_EQ(FSpGetPOSIXPath(&byPath, back, sizeof back), noErr);
  EXPECT_EQ(std::string(back), path);
  EXPECT_EQ(FSpGetPOSIXPath(&byPath, back, 4), paramErr);
}

TEST(FileSpec, NamesThatCouldEscapeOrOverflowAreRefused) {
  Scratch s;
  FSSpec dir;
  FSMakeFSSpecFromPath((s.dir + "/x").c_str(), &dir);
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpec(dir.vRefNum, dir.parID, P(Pascal(std::string(64, 'n'))), &spec), bdNamErr);
  // A stored specification names one entry of its folder, nothing above it.
  short ref = 0;
  FSSpec forged = dir;
  for (const char* name : {"\x06../etc", "\x02..", "\x01."}) {
    memcpy(forged.name, name, size_t(name[0]) + 1);
    EXPECT_EQ(FSpOpenDF(&forged, fsRdPerm, &ref), bdNamErr) << name + 1;
  }
  forged = dir;
  forged.parID = 99;  // never handed out
  EXPECT_EQ(FSpOpenDF(&forged, fsRdPerm, &ref), dirNFErr);
  forged = dir;
  forged.vRefNum = 5;
  EXPECT_EQ(FSpOpenDF(&forged, fsRdPerm, &ref), nsvErr);
}

TEST(FileIO, ReadsToTheEndThenAnswersEndOfFile) {
  Scratch s;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(s.Write("f", "hello").c_str(), &spec), noErr);
  short ref = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  long eof = 0;
  ASSERT_EQ(GetEOF(ref, &eof), noErr);
  EXPECT_EQ(eof, 5);
  char buf[8] = {};
  long count = 3;
  EXPECT_EQ(FSRead(ref, &count, buf), noErr);
  EXPECT_EQ(count, 3);
  count = 8;
  EXPECT_EQ(FSRead(ref, &count, buf + 3), eofErr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(SetFPos(ref, fsFromStart, 1), noErr);
  count = 1;
  FSRead(ref, &count, buf);
  EXPECT_EQ(buf[0], 'e');
  EXPECT_EQ(SetFPos(ref, fsFromStart, 50), eofErr);
  EXPECT_EQ(FSClose(ref), noErr);
  count = 1;
  EXPECT_EQ(FSRead(ref, &count, buf), fnOpnErr);
  EXPECT_EQ(FSClose(ref), fnOpnErr);
}

TEST(FileIO, CreateWriteDeleteAndTheirErrors) {
  Scratch s;
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpecFromPath((s.dir + "/new").c_str(), &spec), fnfErr);
  short ref = 0;
  EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), fnfErr);
  FInfo info;
  EXPECT_EQ(FSpGetFInfo(&spec, &info), fnfErr);
  ASSERT_EQ(FSpCreate(&spec, FourCC("QDX1"), FourCC("TEXT"), 0), noErr);
  EXPECT_EQ(FSpCreate(&spec, FourCC("QDX1"), FourCC("TEXT"), 0), dupFNErr);
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  long count = 4;
  ASSERT_EQ(FSWrite(ref, &count, "data"), noErr);
  FSClose(ref);

  HParamBlockRec pb;
  memset(&pb, 0, sizeof pb);
  pb.fileParam.ioVRefNum = spec.vRefNum;
  pb.fileParam.ioDirID = spec.parID;
  pb.fileParam.ioNamePtr = spec.name;
  ASSERT_EQ(PBHGetFInfoSync(&pb), noErr);
  EXPECT_EQ(pb.fileParam.ioFlLgLen, 4);

  {
    PlatformFaults::Scoped fail("FSpOpenDF");
    EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), ioErr);
  }
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  {
    PlatformFaults::Scoped fail("FSRead");
    char c;
    count = 1;
    EXPECT_EQ(FSRead(ref, &count, &c), ioErr);
  }
  FSClose(ref);
  EXPECT_EQ(FSpDelete(&spec), noErr);
  EXPECT_EQ(FSpDelete(&spec), fnfErr);
  // A folder is not a file.
  FSSpec folder;
  FSMakeFSSpecFromPath(s.dir.c_str(), &folder);
  EXPECT_EQ(FSpOpenDF(&folder, fsRdPerm, &ref), fnfErr);
}

// Reads are served from a read-ahead; what they give must be what the file
// holds at the mark, whatever came before: reads of every size across the
// read-ahead's edges, moves of the mark, writes through the fork itself and
// through another one, and the file growing and shrinking under it. A plain
// model of the file and of both marks is the yardstick.
TEST(FileIO, ReadAheadGivesWhatTheFileHoldsAtTheMark) {
  Scratch s;
  std::string model;
  for (size_t i = 0; model.size() < 700 * 1024; ++i) model += char('a' + i * 7 % 26) + std::to_string(i);
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(s.Write("f", model).c_str(), &spec), noErr);
  short a = 0, b = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &a), noErr);
  ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &b), noErr);
  size_t markA = 0, markB = 0;

  auto read = [&](short ref, size_t& mark, size_t n) {
    std::string got(n, '\0');
    long count = long(n);
    OSErr err = FSRead(ref, &count, got.data());
    got.resize(size_t(count));
    const std::string want = mark < model.size() ? model.substr(mark, n) : "";
    ASSERT_EQ(got.size(), want.size());
    ASSERT_TRUE(got == want) << "at " << mark;
    ASSERT_EQ(err, want.size() < n ? eofErr : noErr);
    mark += want.size();
  };
  auto write = [&](short ref, size_t& mark, size_t n, char c) {
    std::string bytes(n, c);
    long count = long(n);
    ASSERT_EQ(FSWrite(ref, &count, bytes.data()), noErr);
    if (model.size() < mark + n) model.resize(mark + n, '\0');
    model.replace(mark, n, bytes);
    mark += n;
  };
  auto checkMark = [&](short ref, size_t mark) {
    long at = -1;
    ASSERT_EQ(GetFPos(ref, &at), noErr);
    ASSERT_EQ(size_t(at), mark);
  };

  const size_t sizes[] = {1, 7, 4096, 10000, 65535, 65536, 65537, 200000, 300000};
  unsigned seed = 20261219;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step << ", file of " << model.size() << ", mark " << markA);
    switch (next(12)) {
      case 0: {  // the mark moves
        const size_t to = next(unsigned(model.size() + 1));
        ASSERT_EQ(SetFPos(a, fsFromStart, long(to)), noErr);
        markA = to;
        break;
      }
      case 1: {  // back from the mark, then on past the end (which stops at the end)
        // After a cut the mark may lie past the end: a move that stays past it stops at the end.
        const size_t back = std::min(markA, size_t(next(20000)));
        const size_t to = markA - back;
        ASSERT_EQ(SetFPos(a, fsFromMark, -long(back)), to > model.size() ? eofErr : noErr);
        markA = std::min(to, model.size());
        if (next(4) == 0) {
          ASSERT_EQ(SetFPos(a, fsFromLEOF, 5), eofErr);
          markA = model.size();
        }
        break;
      }
      case 2: write(a, markA, 1 + next(30000), char('A' + next(26))); break;
      case 3: {  // another fork writes somewhere
        const size_t to = next(unsigned(model.size() + 1));
        ASSERT_EQ(SetFPos(b, fsFromStart, long(to)), noErr);
        markB = to;
        write(b, markB, 1 + next(90000), char('0' + next(10)));
        break;
      }
      case 4: {  // another fork cuts or lengthens the file
        const size_t length = next(unsigned(model.size() + 100000));
        ASSERT_EQ(SetEOF(b, long(length)), noErr);
        model.resize(length, '\0');
        break;
      }
      default: read(a, markA, sizes[next(sizeof sizes / sizeof sizes[0])]); break;
    }
    if (HasFatalFailure()) return;
    checkMark(a, markA);
  }
  long eof = 0;
  ASSERT_EQ(GetEOF(a, &eof), noErr);
  EXPECT_EQ(size_t(eof), model.size());

  // Read to the end, then the file grows by other means: the next read sees the new bytes.
  ASSERT_EQ(SetFPos(a, fsFromStart, 0), noErr);
  markA = 0;
  while (markA < model.size()) read(a, markA, 10000);
  const std::string more = "appended by another writer";
  FILE* f = fopen((s.dir + "/f").c_str(), "ab");
  fwrite(more.data(), 1, more.size(), f);
  fclose(f);
  model += more;
  read(a, markA, 10000);
  EXPECT_EQ(markA, model.size());
  EXPECT_EQ(FSClose(a), noErr);
  EXPECT_EQ(FSClose(b), noErr);
}
