// What the PPD parser records when a line does not fit the dialect: one error
// object per problem, kept in the order found.
#pragma once

#include "CString.h"
#include "PointerList.h"

// Resource id of the string list that holds one description per error code.
enum { kPPDXErrorStringsID = -8900 };

class CError {
 public:
  CError();
  CError(const short& code, const CString& description, const bool& fatal);
  CError(const CError& other) = default;
  CError& operator=(const CError& other) = default;

  bool operator==(const short& code) const { return mCode == code; }
  bool operator!=(const short& code) const { return mCode != code; }

  short Code() const { return mCode; }
  // The description, or null when there is none.
  const char* Description() const;
  void Description(const char* text) { mDescription = text; }
  bool IsFatal() const { return mFatal; }

 protected:
  int16_t mCode;
  CString mDescription;
  bool mFatal;
};

class PPDXErrorObj : public CError {
 public:
  PPDXErrorObj();
  PPDXErrorObj(const short& code, const CString& keyword, const bool& fatal);
  PPDXErrorObj(const short& code, const bool& fatal);
  PPDXErrorObj(const PPDXErrorObj& other) = default;
  PPDXErrorObj& operator=(const PPDXErrorObj& other) = default;

  // The keyword the error concerns, or null when there is none.
  const char* Keyword() const;

 private:
  void LoadDescription();

  CString mKeyword;
};

// The document's error list. It does not own the error objects: the document
// deletes them. One cursor per list for First/Next.
class PPDXErrors {
 public:
  PPDXErrors();
  virtual ~PPDXErrors();

  void Add(PPDXErrorObj* error);
  long Count() const { return mErrors.Size(); }
  bool Empty() const { return mErrors.Empty(); }
  PPDXErrorObj* First();
  PPDXErrorObj* Next();

  // Registers the built-in descriptions as string list -8900, for a process
  // that has no resource file of its own carrying them.
  static void RegisterDescriptions();

  PPDXErrors(const PPDXErrors&) = delete;
  PPDXErrors& operator=(const PPDXErrors&) = delete;

 private:
  PointerList mErrors;
  PointerListItr mCursor;
};
