// The text converter's constructors that read the document's language
// keywords.
#include "PPDX.h"
#include "TextConverter.h"

TextConverter::TextConverter(PPDX* ppd)
    : mInputEncoding(kUnknownEncoding), mOutputEncoding(kUnknownEncoding), mConverter(nullptr), mLastStatus(noErr),
      mValidConverter(false), mToUnicodeConverter(nullptr), mToUnicodeEncoding(kUnknownEncoding) {
  Init(ppd, GetCurrentEncoding());
}

TextConverter::TextConverter(PPDX* ppd, const unsigned long& outputEncoding)
    : mInputEncoding(kUnknownEncoding), mOutputEncoding(kUnknownEncoding), mConverter(nullptr), mLastStatus(noErr),
      mValidConverter(false), mToUnicodeConverter(nullptr), mToUnicodeEncoding(kUnknownEncoding) {
  Init(ppd, outputEncoding);
}

// GetPPDEncoding answers kUnknownEncoding for a null ppd, so the first return also guards the use
// of `ppd` below it.
void TextConverter::Init(PPDX* ppd, unsigned long outputEncoding) {
  mInputEncoding = GetPPDEncoding(ppd);
  if (mInputEncoding == kUnknownEncoding) return;
  const char* language = ppd->LanguageVersion();
  // A std::string cannot be assigned from a null pointer. The name decides in Convert whether high
  // bytes switch the input to Mac Roman.
  mLanguage = language ? language : "";
  mOutputEncoding = outputEncoding;
  // Convert stays unavailable without an output encoding, but ConvertToCFString needs only the
  // input encoding set above.
  if (mOutputEncoding == kUnknownEncoding) return;
  Create();
}

unsigned long TextConverter::GetPPDEncoding(PPDX* ppd) {
  return ppd ? LanguageStringToEncoding(ppd->LanguageEncoding()) : kUnknownEncoding;
}
