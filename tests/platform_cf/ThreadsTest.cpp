#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CoreFoundation.h"

// Worker threads and the main thread share strings and convert text at the
// same time: counts stay exact and each thread's converters are its own.
TEST(CFThreads, SharedObjectsAndConversionsOnSeveralThreads) {
  CFStringRef shared = CFStringCreateWithCString(nullptr, "shared", kCFStringEncodingUTF8);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, shared, &failures] {
      for (int i = 0; i < 2000; ++i) {
        CFRetain(shared);
        if (CFSTR("constant") != CFSTR("constant")) ++failures[t];
        CFStringRef s = CFStringCreateWithCString(nullptr, "\x82\xA0", kCFStringEncodingShiftJIS);
        char out[8];
        if (!s || !CFStringGetCString(s, out, sizeof out, kCFStringEncodingUTF8) ||
            std::string(out) != "\xE3\x81\x82")
          ++failures[t];
        if (s) CFRelease(s);
        CFRelease(shared);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  EXPECT_EQ(CFGetRetainCount(shared), 1);
  CFRelease(shared);
}
