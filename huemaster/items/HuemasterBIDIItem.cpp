/*
 * Lets a server-backed popup answer to its expert keyword, held as a shortened private copy, and
 * picks the PostScript by it. The snippet is rebuilt on each call, so the sizing and filling calls
 * agree only while the choice stays the same.
 */
#include "HuemasterBIDIItem.h"

#include <cstdlib>
#include <cstring>

#include "HuemasterKeywords.h"
#include "PPDXPopupControl.h"
#include "PSStringEscape.h"

HuemasterBIDIItem::HuemasterBIDIItem(PPDXControl* control) : HuemasterPPDItem(control) {
  const char* keyword = mPopup ? mPopup->Keyword() : nullptr;
  if (!keyword) return;
  mKeyword = strdup(keyword);
  // Drops the four letters of "Bidi": a 12-character keyword keeps its first 8. The popup's own
  // text stays whole.
  if (mKeyword && isBidiKeyword(mKeyword)) mKeyword[std::strlen(mKeyword) - 4] = '\0';
}

HuemasterBIDIItem::~HuemasterBIDIItem() { std::free(mKeyword); }

const char* HuemasterBIDIItem::getFeatureKeyword() { return mKeyword; }

const char* HuemasterBIDIItem::getBidiFeatureKeyword() { return mPopup ? mPopup->Keyword() : nullptr; }

bool HuemasterBIDIItem::isSpecialBidiKeyword() { return ::isSpecialBidiKeyword(getFeatureKeyword()); }

int HuemasterBIDIItem::getFeaturePostScript(unsigned char* buffer, int size) {
  if (isSpecialBidiKeyword()) return getBidiPostScript(buffer, size);
  return HuemasterPPDItem::getFeaturePostScript(buffer, size);
}

std::string HuemasterBIDIItem::bidiSnippet() {
  const char* k = getFeatureKeyword();
  const char* v = getValueKeyword();
  if (!k || !v) return {};
  // The comment line shows the value as it is, on one line; inside the
  // PostScript string it is escaped so that it cannot end the string.
  std::string shown(v);
  for (char& c : shown)
    if (c == '\n' || c == '\r') c = ' ';
  std::string text;
  text.reserve(128 + 2 * std::strlen(k) + 3 * shown.size());
  text.append("%%BeginFeature: ").append(k).append(" ").append(shown).append("\n");
  // If the name is found, where leaves its dictionary on the stack, hence the pop; otherwise it
  // yields false and the call is skipped.
  text.append(" /VRVsetDynamicOption where\n");
  text.append("        { pop (").append(k).append(") (").append(EscapePSString(v)).append(") VRVsetDynamicOption } if\n");
  text.append("%%EndFeature\n");
  return text;
}

int HuemasterBIDIItem::getBidiPostScript(unsigned char* buffer, int size) {
  std::string text = bidiSnippet();
  int length = static_cast<int>(text.size());
  if (length == 0) return 0;
  // No terminator is written. A 150-byte text fills a 150-byte buffer and answers 150; with 149
  // bytes, or null, the answer is -150.
  if (buffer && length <= size) {
    std::memcpy(buffer, text.data(), text.size());
    return length;
  }
  return -length;
}
