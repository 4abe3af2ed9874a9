// Small builders shared by the control tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXPopupControl.h"
#include "PointerList.h"

namespace ctl {

// A malloc'ed copy of the text's bytes, as the controls adopt code blocks.
inline unsigned char* Code(const std::string& text) {
  if (text.empty()) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(malloc(text.size()));
  memcpy(block, text.data(), text.size());
  return block;
}

inline CFStringRef CF(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
}

// Owns a platform string for the length of a test.
struct CFHolder {
  explicit CFHolder(CFStringRef s) : ref(s) {}
  ~CFHolder() {
    if (ref) CFRelease(ref);
  }
  CFHolder(const CFHolder&) = delete;
  CFHolder& operator=(const CFHolder&) = delete;
  CFStringRef ref;
};

inline std::string Text(CFStringRef s) {
  CFHolder hold(s);
  if (!s) return "<null>";
  CString text(s);
  return static_cast<const char*>(text) ? std::string(text) : std::string();
}

// A flag list of new CString words; the control that receives it owns them.
inline PointerList Flags(const std::vector<std::string>& words) {
  PointerList list;
  for (const std::string& w : words) list.PushBack(new CString(w.c_str()));
  return list;
}

inline _PopupItem* Item(const char* keyword, const std::string& code = "", const char* name = nullptr) {
  _PopupItem* item = new _PopupItem;
  item->mKeyword = new CString(keyword);
  item->mCode = Code(code);
  item->mCodeLength = static_cast<int32_t>(code.size());
  if (name) item->mLocalName = CF(name);
  return item;
}

// Choices with the given keywords, each with the code "<keyword>-code\n".
inline PointerList Items(const std::vector<std::string>& keywords) {
  PointerList list;
  for (const std::string& k : keywords) list.PushBack(Item(k.c_str(), k + "-code\n"));
  return list;
}

inline void DeleteItems(PointerList& items) {
  for (PointerListItr it = items.Begin(); it != items.End(); ++it)
    delete static_cast<_PopupItem*>(const_cast<void*>(*it));
  items.MakeEmpty();
}

// Both passes of a control's output; `count` gets the first pass's answer.
// The buffer carries a guard byte past the end to show nothing more (no
// NUL) is written.
template <typename F>
std::string TwoPass(F&& write, long* count = nullptr) {
  long n = write(nullptr);
  if (count) *count = n;
  if (n <= 0) return std::string();
  std::vector<unsigned char> buffer(static_cast<size_t>(n) + 1, 0xA5);
  long m = write(buffer.data());
  if (m != n || buffer[static_cast<size_t>(n)] != 0xA5) return "<two passes differ>";
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
}

template <typename C>
std::string PS(C& control, long* count = nullptr) {
  return TwoPass([&](unsigned char* out) { return control.PostScript(out); }, count);
}

}  // namespace ctl
