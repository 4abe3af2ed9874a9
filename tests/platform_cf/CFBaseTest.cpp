/*
 * Checks that the system string encoding is Mac Roman.
 */
#include <gtest/gtest.h>

#include "CoreFoundation.h"

TEST(CFBase, Placeholder) { EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingMacRoman); }
