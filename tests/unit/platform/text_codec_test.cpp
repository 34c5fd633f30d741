#include "platform/text_codec.h"

#include <gtest/gtest.h>

TEST(TextCodec, KeepsUtf8AndDecodesShiftJis) {
  EXPECT_EQ(text_to_utf8("abc"), "abc");
  EXPECT_EQ(text_to_utf8("\xEF\xBB\xBF"
                         "abc"),
            "abc");
  EXPECT_EQ(text_to_utf8("\xE5\xB7\xA5\xE5\x85\xB7"), "\xE5\xB7\xA5\xE5\x85\xB7");  // already UTF-8
  // "工具" in Shift-JIS.
  EXPECT_EQ(text_to_utf8("\x8D\x48\x8B\xEF"), "\xE5\xB7\xA5\xE5\x85\xB7");
  // A lone lead byte at the end cannot be decoded.
  EXPECT_EQ(text_to_utf8("A\x8D"), "A?");
}

TEST(TextCodec, RejectsOverlongAndTruncatedUtf8) {
  EXPECT_FALSE(utf8_valid("\xC0\xAF"));
  EXPECT_FALSE(utf8_valid("\xE5\xB7"));
  EXPECT_TRUE(utf8_valid("\xE3\x80\x80"));
}
