/*
 * Maps colour keywords to row numbers and back through a fixed table. A hash index is built on
 * first use, and lookups compare hashes before comparing strings. The two public lookups differ
 * only in the last row they accept, and the keyword tests rest on the narrower one.
 */
#include "HuemasterKeywords.h"

#include <cstring>
#include <mutex>

// The position of a string is its row number, so the order must agree with HuemasterKeywordRow and
// with the two last-row limits.
const char* const gHuemasterKeywords[kHuemasterKeywordCount] = {
    "",
    "*QDRGBOverride",
    "*QDColorRendDict",
    "*QDSimulation",
    "*QDOutProfile",
    "*QDRGBSep",
    "*QDSimSpeed",
    "*QDSpotColors",
    "*QDPureBlack",
    "*QDBlkOvpStyle",
    "*QDBlkOverprint",
    "*QDPaperSim",
    "*QDBlkOvpCtrl",
    "*QDProofProfile",
    "*QDRGBOtherGamma",
    "*QDRGBOtherWtPt",
    "*QDRGBOtherPhos",
    "*QDKOnlyGrayRGB",
    "*QDKOnlyGrayCMYK",
    "*QDColorMode",
    "*QDSeparations",
    "*QDBrightness",
    "*QDImageSmooth",
    "*QDSubstColors",
    "*QDHPBlack",
};

ExpertColorKeywords::IndexEntry ExpertColorKeywords::gKeywordsIndex[kHuemasterKeywordCount] = {};
std::atomic<bool> ExpertColorKeywords::sInitialized{false};

namespace {
std::once_flag gIndexOnce;
}  // namespace

// Order does not affect the sum: "AB" and "BA" both give 65 + 66 = 131, so a hash match alone
// proves nothing. Bytes from 0x80 up count as negative, and the sum wraps modulo 2^32.
uint32_t ExpertColorKeywords::hashFunction(const char* keyword) {
  if (!keyword) return 0;
  uint32_t sum = 0;
  for (const char* p = keyword; *p; ++p) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
  return sum;
}

void ExpertColorKeywords::initializeHuemaster() {
  // A once-guard, so that a worker's first lookup can never race the build.
  std::call_once(gIndexOnce, [] {
    for (int row = 1; row < kHuemasterKeywordCount; ++row) {
      const char* keyword = gHuemasterKeywords[row];
      if (!keyword || !*keyword) continue;
      gKeywordsIndex[row].hash = hashFunction(keyword);
      gKeywordsIndex[row].row = static_cast<int16_t>(row);
    }
    // The release store pairs with the acquire load in isInitialized, so a thread that sees true
    // also sees the filled entries.
    sInitialized.store(true, std::memory_order_release);
  });
}

const ExpertColorKeywords::IndexEntry& ExpertColorKeywords::indexEntry(int row) {
  static const IndexEntry none{};
  initializeHuemaster();
  return row >= 0 && row < kHuemasterKeywordCount ? gKeywordsIndex[row] : none;
}

int ExpertColorKeywords::lookup(const char* keyword, int lastRow) {
  initializeHuemaster();
  // Row 0 has hash 0 like a null keyword, and is never matched: start at 1.
  uint32_t h = hashFunction(keyword);
  for (int row = 1; row <= lastRow; ++row) {
    const char* candidate = gHuemasterKeywords[row];
    if (!candidate) return -1;
    // The hash rejects most rows cheaply and strcmp settles collisions. The null test must precede
    // strcmp.
    if (gKeywordsIndex[row].hash == h && keyword && std::strcmp(keyword, candidate) == 0) return row;
  }
  return -1;
}

int ExpertColorKeywords::getHuemasterKeywordIdx(const char* keyword) { return lookup(keyword, kLastHuemasterRow); }

// "*QDColorMode" is row 19, so this gives -1 for it while getHuemasterKeywordIdx gives 19.
int ExpertColorKeywords::findHuemasterKeywordIdx(const char* keyword) { return lookup(keyword, kLastExpertRow); }

bool ExpertColorKeywords::isHuemasterKeyword(const char* keyword) { return findHuemasterKeywordIdx(keyword) > 0; }

bool isBidiKeyword(const char* keyword) {
  if (!keyword) return false;
  size_t n = std::strlen(keyword);
  // The minimum of five requires something before the suffix: "Bidi" alone fails and
  // "*QDRGBSepBidi" passes. It also keeps the pointer arithmetic inside the string.
  return n >= 5 && std::memcmp(keyword + n - 4, kBidiSuffix, 4) == 0;
}

bool isSpecialBidiKeyword(const char* keyword) {
  int row = ExpertColorKeywords::findHuemasterKeywordIdx(keyword);
  // An unknown keyword arrives as -1 and fails the lower bound, so it needs no test of its own.
  return row >= kRGBOverrideRow && row <= kOutProfileRow;
}
