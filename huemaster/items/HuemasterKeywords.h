// The colour keyword table: every colour setting of the plug-in is known by
// its row here (1 to 18 the expert settings, 19 to 24 the colour mode and
// the pane settings), with an additive-hash index over it for the lookups.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int kHuemasterKeywordCount = 25;
// Rows 1 .. kLastExpertRow are the expert colour settings.
inline constexpr int kLastExpertRow = 18;
inline constexpr int kLastHuemasterRow = 24;

// Rows by name, for the callers that single some out.
enum HuemasterKeywordRow : int16_t {
  kRGBOverrideRow = 1,
  kColorRendDictRow = 2,
  kSimulationRow = 3,
  kOutProfileRow = 4,
  kRGBSepRow = 5,
  kSimSpeedRow = 6,
  kSpotColorsRow = 7,
  kPureBlackRow = 8,
  kBlkOvpStyleRow = 9,
  kBlkOverprintRow = 10,
  kPaperSimRow = 11,
  kBlkOvpCtrlRow = 12,
  kProofProfileRow = 13,
  kRGBOtherGammaRow = 14,
  kRGBOtherWtPtRow = 15,
  kRGBOtherPhosRow = 16,
  kKOnlyGrayRGBRow = 17,
  kKOnlyGrayCMYKRow = 18,
  kColorModeRow = 19,
  kSeparationsRow = 20,
  kBrightnessRow = 21,
  kImageSmoothRow = 22,
  kSubstColorsRow = 23,
  kHPBlackRow = 24,
};

// Indexed by row; row 0 is the empty string and is never matched.
extern const char* const gHuemasterKeywords[kHuemasterKeywordCount];

// The suffix the server-backed popups carry after their expert keyword.
inline constexpr const char* kBidiSuffix = "Bidi";

class ExpertColorKeywords {
 public:
  ExpertColorKeywords() = delete;

  struct IndexEntry {
    uint32_t hash;
    int16_t row;
  };

  // The sum of the keyword's bytes, each taken as a signed 8-bit value; 0 for null.
  static uint32_t hashFunction(const char* keyword);
  // Builds the index once; safe from any thread.
  static void initializeHuemaster();
  // Row 1 .. 24 of the keyword, or -1.
  static int getHuemasterKeywordIdx(const char* keyword);
  // Row 1 .. 18 of the keyword (an expert colour keyword), or -1.
  static int findHuemasterKeywordIdx(const char* keyword);
  static bool isHuemasterKeyword(const char* keyword);

  // The hash index by row, all zero until built; row 0's entry stays zero.
  // Written once under the build's once-guard, read-only after it.
  static IndexEntry gKeywordsIndex[kHuemasterKeywordCount];

  // Whether the index has been built (it does not build it).
  static bool isInitialized() { return sInitialized.load(std::memory_order_acquire); }
  // An entry of the index, built first; the zero entry outside the rows.
  static const IndexEntry& indexEntry(int row);

 private:
  static int lookup(const char* keyword, int lastRow);
  static std::atomic<bool> sInitialized;
};

// At least five characters, ending in "Bidi" (case-sensitive).
bool isBidiKeyword(const char* keyword);
// An expert keyword of rows 1 to 4, whose server items give the dynamic-option snippet.
bool isSpecialBidiKeyword(const char* keyword);
