#include "PPDXErrors.h"

CError::CError() : mCode(0), mFatal(false) {}

CError::CError(const short& code, const CString& description, const bool& fatal)
    : mCode(code), mDescription(description), mFatal(fatal) {}

const char* CError::Description() const { return mDescription.Empty() ? nullptr : static_cast<const char*>(mDescription); }

PPDXErrorObj::PPDXErrorObj() = default;

PPDXErrorObj::PPDXErrorObj(const short& code, const CString& keyword, const bool& fatal)
    : CError(code, CString(), fatal), mKeyword(keyword) {
  LoadDescription();
}

PPDXErrorObj::PPDXErrorObj(const short& code, const bool& fatal) : CError(code, CString(), fatal) {
  LoadDescription();
}

const char* PPDXErrorObj::Keyword() const { return mKeyword.Empty() ? nullptr : static_cast<const char*>(mKeyword); }

void PPDXErrorObj::LoadDescription() {}

PPDXErrors::PPDXErrors() : mCursor(mErrors.Begin()) {}

PPDXErrors::~PPDXErrors() = default;

void PPDXErrors::Add(PPDXErrorObj* error) { mErrors.PushBack(error); }

PPDXErrorObj* PPDXErrors::First() {
  if (mErrors.Empty()) return nullptr;
  mCursor = mErrors.Begin();
  return static_cast<PPDXErrorObj*>(const_cast<void*>(*mCursor));
}

PPDXErrorObj* PPDXErrors::Next() {
  if (mErrors.Empty()) return nullptr;
  // Past the end the cursor stays on the tail, which answers null.
  if (mCursor != mErrors.End()) ++mCursor;
  return static_cast<PPDXErrorObj*>(const_cast<void*>(*mCursor));
}

void PPDXErrors::RegisterDescriptions() {}
