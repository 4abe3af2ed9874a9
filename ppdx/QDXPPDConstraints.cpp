// Constraint and requirement lines of the PPD, and the queries over the two
// tables they fill.
#include <cstring>
#include <new>

#include "Constraints.h"
#include "KeywordTo_PPDControl.h"
#include "PPDStream.h"
#include "PPDXControl.h"
#include "PPDXErrors.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"

namespace {
constexpr size_t kTokenSize = 256;
}

// Takes up to four tokens: keyword, optional option, second keyword, optional option. A line with
// fewer than two tokens is dropped without an error.
PPDXErrorObj* QDXPPD::ParseUIConstraint(PPDStream& line, bool isRequirement) {
  char k1[kTokenSize], o1[kTokenSize], k2[kTokenSize], o2[kTokenSize];
  line.SkipWhiteSpace();
  if (!NextToken(line, k1, " \t", true) || k1[0] == '\0') return nullptr;
  line.SkipWhiteSpace();
  char next[kTokenSize];
  if (!NextToken(line, next, " \t", true) || next[0] == '\0') return nullptr;
  // A leading asterisk tells a keyword from an option: "*Duplex *MediaType Foil" leaves o1 empty,
  // while "*Duplex True *MediaType Foil" fills all four.
  if (next[0] == '*') {
    o1[0] = '\0';
    std::memcpy(k2, next, sizeof(k2));
  } else {
    std::memcpy(o1, next, sizeof(o1));
    line.SkipWhiteSpace();
    if (!NextToken(line, k2, " \t", true)) k2[0] = '\0';
  }
  // Reached when an option was read but no second keyword followed, as in "*Duplex True"; the
  // error is not fatal.
  if (k2[0] == '\0') return NewError(36, nullptr, false);
  line.SkipWhiteSpace();
  if (!NextToken(line, o2, " \t", true)) o2[0] = '\0';

  ConstraintForest* table = isRequirement ? mRequires : mConstraints;
  if (!table || !mConstraintStrings) return nullptr;
  // The counters advance only when the table accepts the pair.
  if (table->Record(*mConstraintStrings, k1, o1, k2, o2)) {
    if (isRequirement) {
      ++gProcessedRequires;
    } else {
      ++gProcessedConstraints;
    }
  }
  return nullptr;
}

long QDXPPD::GetConstraintList(void* control, long item, SharedConstraintRec** out) {
  return CommonGetForestList(static_cast<PPDXControl*>(control), item, out, mConstraints);
}

long QDXPPD::GetRequiresList(void* control, SharedConstraintRec** out) {
  // The fixed item 0 makes a popup answer for its first choice and a Boolean for "False".
  return CommonGetForestList(static_cast<PPDXControl*>(control), 0, out, mRequires);
}

// The array came from new[] in CommonGetForestList; clearing the caller's pointer makes a second
// release harmless.
void QDXPPD::ReleaseConstraintList(SharedConstraintRec*& list) {
  delete[] list;
  list = nullptr;
}

void QDXPPD::ReleaseRequiresList(SharedConstraintRec*& list) {
  delete[] list;
  list = nullptr;
}

// Turns the control into its keyword, then keyword and option into pool ids, and looks both up in
// the table. With a null `out` it only counts.
long QDXPPD::CommonGetForestList(PPDXControl* control, long item, SharedConstraintRec** out,
                                 ConstraintForest* table) {
  if (out) *out = nullptr;
  // A rebuilt document has no tables; the pool is this document's own, so
  // the ids in the tables always mean the texts they were made from.
  if (!control || !table || !mConstraintStrings || !mKeywordTable) return 0;
  const char* keyword = mKeywordTable->Lookup(control);
  if (!keyword) return 0;
  // A negative id means the pool lacks the text, so no line can have named this keyword.
  long k1 = mConstraintStrings->Find(keyword);
  if (k1 < 0) return 0;

  // The option that `item` stands for in this control.
  const char* option = nullptr;
  bool haveOption = true;
  if (control->Type() == kPopupType) {
    PPDXPopupControl* popup = static_cast<PPDXPopupControl*>(control);
    // Choice numbers count from 1; 0 stands for the first choice too.
    long index = item < 1 ? 1 : item;
    long n = 1;
    // Item 3 stops at the third choice. A number past the last one leaves `option` null, so only
    // the keyword-wide records are returned.
    for (_PopupItem* choice = popup->FirstItem(); choice; choice = popup->NextItem(), ++n) {
      if (n == index) {
        if (choice->mKeyword) option = *choice->mKeyword;
        break;
      }
    }
    haveOption = option != nullptr;
  } else if (control->Type() == kBooleanType) {
    option = item != 0 ? "True" : "False";
  } else {
    option = "";
  }

  ItemConstraintList* specific = nullptr;
  if (haveOption) {
    long o1 = mConstraintStrings->Find(option);
    if (o1 >= 0) specific = table->GetConstraintList(k1, o1);
  }
  // Option id -1 selects the entries that hold for the keyword whatever its option.
  ItemConstraintList* general = table->GetConstraintList(k1, -1);

  unsigned long specificCount = specific ? specific->size() : 0;
  unsigned long count = specificCount + (general ? general->size() : 0);
  if (count > 0 && out) {
    // Both lists share one array: with 2 specific and 3 general entries, the general ones start at
    // index 2 of 5. If allocation fails, the count returns to 0 so that it agrees with the null
    // `out`.
    SharedConstraintRec* records = new (std::nothrow) SharedConstraintRec[count];
    if (records) {
      if (specific) {
        ProcessConstraintList(specific, records, 0, count, *mConstraintStrings, *mKeywordTable);
      }
      if (general) {
        ProcessConstraintList(general, records, specificCount, count, *mConstraintStrings,
                              *mKeywordTable);
      }
      *out = records;
    } else {
      count = 0;
    }
  }
  // The lists are needed only while the records are filled, and this method frees them; the caller
  // owns just the array.
  delete specific;
  delete general;
  return static_cast<long>(count);
}
