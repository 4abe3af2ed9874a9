// Small option models for the list tests: controls of every kind made the way
// the parser makes them, owned by the fixture (the lists only point to them).
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CString.h"
#include "PPDXBooleanControl.h"
#include "PPDXElement.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"
#include "PPDXTypes.h"
#include "PointerList.h"

namespace lists_test {

// Builds controls from a keyword and a few flags, with code bytes made by Code, and keeps them in
// a vector of unique_ptr that deletes them with the Model. The builders all end in Keep, which
// sets the parent when asked and then stores the control, while Adopt stores one and leaves its
// parent as it is. The pointers handed out are valid only while the Model lives, so it must
// outlast the lists that point to them.
inline unsigned char* Code(const std::string& text) {
  // The bytes get no terminating NUL, so the length travels beside them: "true\n" goes with 5 and
  // "false\n" with 6.
  auto* bytes = static_cast<unsigned char*>(malloc(text.size()));
  memcpy(bytes, text.data(), text.size());
  return bytes;
}

// Owns the controls of one test and the group that serves as their parent.
class Model {
 public:
  Model() : mGroup(std::make_unique<PPDXRollDown>("*Options", nullptr, true)) {}

  // Each choice becomes one item whose code is built around its name: "A4" gives "<< /A4 true >>
  // setpagedevice\n", 29 bytes.
  PPDXPopupControl* Popup(const char* keyword, std::vector<std::string> choices,
                          const char* defaultChoice = nullptr, bool visible = true,
                          bool parented = true) {
    PointerList flags;
    PointerList items;
    for (const std::string& choice : choices) {
      auto* item = new _PopupItem;
      item->mKeyword = new CString(choice.c_str());
      std::string code = "<< /" + choice + " true >> setpagedevice\n";
      item->mCode = Code(code);
      item->mCodeLength = static_cast<int32_t>(code.size());
      items.PushBack(item);
    }
    // Without a default the control receives null, not an empty CString. A given default is not
    // compared with the choices.
    CString* def = defaultChoice ? new CString(defaultChoice) : nullptr;
    return Keep(new PPDXPopupControl(keyword, nullptr, flags, visible, false, items, def), parented);
  }

  PPDXBooleanControl* Boolean(const char* keyword, bool visible = true, bool parented = true) {
    PointerList flags;
    return Keep(new PPDXBooleanControl(keyword, nullptr, flags, visible, new CString("True"),
                                       Code("true\n"), 5, new CString("False"), Code("false\n"), 6,
                                       true),
                parented);
  }

  // The code holds the whole keyword, asterisk included: "*Copies" gives "<*Copies> setcopies\n",
  // 20 bytes.
  PPDXRangeControl* Range(const char* keyword, bool visible = true, bool parented = true) {
    PointerList flags;
    std::string code = std::string("<") + keyword + "> setcopies\n";
    return Keep(new PPDXRangeControl(keyword, nullptr, flags, Code(code),
                                     static_cast<long>(code.size()), 1, 99, 1, 1, visible),
                parented);
  }

  // Parented in every case, and passes null and length 0 where Range passes its code.
  PPDXFloatRangeControl* FloatRange(const char* keyword) {
    PointerList flags;
    return Keep(new PPDXFloatRangeControl(keyword, nullptr, flags, nullptr, 0, 0, 10, 1, 5, true),
                true);
  }

  PPDXJobNote* JobNote(const char* keyword, bool visible = true, bool parented = true) {
    PointerList flags;
    return Keep(new PPDXJobNote(keyword, nullptr, flags, nullptr, 0, new CString("note"), nullptr,
                                visible, 64, 0, 0),
                parented);
  }

  // Left without a parent. The value must not be null, because a std::string is built from it.
  PPDXSpecialOption* Special(const char* keyword, const char* value = "True") {
    PointerList flags;
    std::string text = value;
    return Keep(new PPDXSpecialOption(keyword, nullptr, flags, text.data(), nullptr, 0, false),
                false);
  }

  // Takes a control made elsewhere (a rebuilt one) into the fixture.
  template <typename T>
  T* Adopt(T* control) {
    // The control must come from new and have no other owner, or it would be deleted twice.
    mControls.emplace_back(control);
    return control;
  }

  PPDXGroup* Group() const { return mGroup.get(); }

 private:
  // Returns the concrete type, so a test can call a popup's own methods although the vector stores
  // base pointers.
  template <typename T>
  T* Keep(T* control, bool parented) {
    if (parented) control->SetParent(mGroup.get());
    mControls.emplace_back(control);
    return control;
  }

  // Declared before mControls and so destroyed after them: the controls go while the group they
  // were given as parent still exists.
  std::unique_ptr<PPDXRollDown> mGroup;
  std::vector<std::unique_ptr<PPDXControl>> mControls;
};

}  // namespace lists_test
