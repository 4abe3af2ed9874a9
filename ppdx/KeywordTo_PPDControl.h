// Table from PPD keyword (with its '*') to the control the parser made for
// it. Filled by appends during the parse, sorted once at its end; lookups by
// keyword are then binary searches.
#pragma once

#include <utility>
#include <vector>

class PPDXControl;

class KeywordTo_PPDControl {
 public:
  // A keyword copy (malloc'ed, owned by the table) and its control (not owned).
  typedef std::pair<char*, PPDXControl*> Entry;

  KeywordTo_PPDControl();
  virtual ~KeywordTo_PPDControl();

  KeywordTo_PPDControl(const KeywordTo_PPDControl&) = delete;
  KeywordTo_PPDControl& operator=(const KeywordTo_PPDControl&) = delete;

  void insert(const char* keyword, PPDXControl* control);
  void EndInsertion();
  bool Sorted() const { return mSorted; }

  PPDXControl* Lookup(const char* keyword) const;
  PPDXControl* operator[](const char* keyword) const { return Lookup(keyword); }
  const char* Lookup(PPDXControl* control) const;
  // Null for an index outside the table.
  Entry* operator[](unsigned long index) const;
  unsigned long size() const;

  // Frees every entry and the array; inserts are ignored afterwards.
  void DeleteKeyVector();

 private:
  std::vector<Entry*>* mEntries;
  bool mSorted;
};

// Entry a comes before entry b when both keywords exist and strcmp(a, b) < 0.
bool MyLessThanBinary(const KeywordTo_PPDControl::Entry* a, const KeywordTo_PPDControl::Entry* b);
