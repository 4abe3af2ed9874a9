// Shared helpers of the toolkit tests (the dialog and panel tests take them in too).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "CoreFoundation.h"
#include "HIToolbox.h"
#include "ScriptedInput.h"

inline std::string FixtureResources() { return std::string(QDX_TEST_DIR) + "/fixtures/Test.bundle/Contents/Resources"; }

// A string made and released in one expression's scope.
struct Str {
  explicit Str(const char* s) : ref(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8)) {}
  ~Str() {
    if (ref) CFRelease(ref);
  }
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  operator CFStringRef() const { return ref; }  // NOLINT
  CFStringRef ref;
};

inline std::string Text(CFStringRef s) {
  char buf[1024] = {0};
  if (s) CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
  return buf;
}

// A window from the fixture NIB, disposed with the object.
struct NibWindow {
  explicit NibWindow(const char* name) {
    Str nibName("testui");
    EXPECT_EQ(QDXCreateNibReferenceFromFolder(FixtureResources().c_str(), nibName, &nib), noErr);
    if (nib) {
      Str n(name);
      EXPECT_EQ(CreateWindowFromNib(nib, n, &window), noErr);
    }
  }
  ~NibWindow() {
    if (window) DisposeWindow(window);
    if (nib) DisposeNibReference(nib);
  }
  NibWindow(const NibWindow&) = delete;
  NibWindow& operator=(const NibWindow&) = delete;
  // A signature shorter than four characters is padded with spaces.
  ControlRef Control(const char* sig, SInt32 id) const {
    OSType s = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
      ended = ended || !sig[i];
      s = (s << 8) | UInt8(ended ? ' ' : sig[i]);
    }
    ControlID cid{s, id};
    ControlRef c = nullptr;
    GetControlByID(window, &cid, &c);
    return c;
  }
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
};

// Leaves the scripted-input state clean for the next test.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedInput::Clear();
    ScriptedInput::ClearFailures();
    ScriptedInput::SetFixedTextWidth(0);
    ScriptedInput::ResetBeepCount();
  }
  void TearDown() override {
    ScriptedInput::Pump();
    ScriptedInput::Clear();
    ScriptedInput::SetFixedTextWidth(0);
  }
};
