// Containers of the upper levels of the option model: groups of every kind
// and property pages. Neither owns its elements; the document does.
#pragma once

#include <cstdint>

#include "MacTypes.h"
#include "PointerList.h"
#include "PPDXTypes.h"

class PPDXGroup;
class PPDXProperty;
class Settings;

class PPDXGroups {
 public:
  PPDXGroups();
  // Rebuilds the document's groups from a saved record.
  explicit PPDXGroups(Settings& settings);
  virtual ~PPDXGroups();

  PPDXGroups(const PPDXGroups&) = delete;
  PPDXGroups& operator=(const PPDXGroups&) = delete;

  void Add(PPDXGroup* group);

  // What the current display mode shows, from the counters kept by Add.
  long Count() const;
  bool Empty() const { return Count() == 0; }

  // Walk filtered by the display mode, with the list's one cursor.
  PPDXGroup* First();
  PPDXGroup* Next();

  // Every group whatever the display mode; leaves the cursor alone. Exact:
  // the keyword equals `keyword`; otherwise it contains it. Case-sensitive.
  PPDXGroup* Find(const char* keyword, const bool& exact);

  // Count item, then each group walked under ids 4001, 4002, ...
  OSStatus Save(Settings& settings);

  // Number of groups held, whatever the display mode.
  long Size() const { return mGroups.Size(); }
  // 0, or -50 when a rebuild met a count the record cannot hold (the list
  // then stays empty).
  OSStatus LastError() const { return mLastError; }

 private:
  PPDXGroup* Advance();

  PointerList mGroups;
  PointerListItr mCursor;
  int32_t mTotal = 0;
  int32_t mOrphans = 0;
  int32_t mInvisible = 0;
  int32_t mBoth = 0;
  OSStatus mLastError = 0;
};

class PPDXProperties {
 public:
  PPDXProperties();
  explicit PPDXProperties(Settings& settings);
  virtual ~PPDXProperties();

  PPDXProperties(const PPDXProperties&) = delete;
  PPDXProperties& operator=(const PPDXProperties&) = delete;

  void Add(PPDXProperty* page);
  long Count() const { return mPages.Size(); }
  bool Empty() const { return mPages.Empty(); }

  // Pages are not filtered by the display mode.
  PPDXProperty* First();
  PPDXProperty* Next();

  // Walks with First / Next, so it moves the cursor.
  PPDXProperty* Find(const char* keyword, const bool& exact);

  // Count item, then each page under ids 3001, 3002, ...
  OSStatus Save(Settings& settings);

  // 0, or -50 when a rebuild met a count the record cannot hold.
  OSStatus LastError() const { return mLastError; }

 private:
  PPDXProperty* Advance();

  PointerList mPages;
  PointerListItr mCursor;
  OSStatus mLastError = 0;
};
