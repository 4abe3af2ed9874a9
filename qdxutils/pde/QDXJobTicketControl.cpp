// A control's feature code as a job entry.
#include <memory>
#include <new>

#include "PPDXControl.h"
#include "QDXJobTicket.h"

namespace {
constexpr long kLocalCodeBuffer = 1024;
}

bool QDXJobTicket::Add(PostScriptInjectionSite site, PPDXControl* control) {
  if (!control) return false;
  long size = control->PostScript(nullptr);
  if (size < 0) return false;
  if (size == 0) return Add(site, static_cast<unsigned char*>(nullptr), 0);
  unsigned char local[kLocalCodeBuffer];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* buffer = local;
  if (size > kLocalCodeBuffer) {
    heap.reset(new (std::nothrow) unsigned char[size_t(size)]);
    if (!heap) return false;
    buffer = heap.get();
  }
  long count = control->PostScript(buffer);
  // The second pass may not claim more than the first measured.
  if (count < 0 || count > size) return false;
  return Add(site, buffer, (unsigned long)count);
}

