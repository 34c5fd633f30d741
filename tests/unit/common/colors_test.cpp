/*
 * Checks how the text of a colour scheme file becomes display colours. The reader fills the edit
 * copy, and colors_from_edit then carries it over to the current colours. Both copies are global,
 * so the fixture resets them around every test.
 */
#include "common/colors.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

class ColorSchemeTest : public testing::Test {
 protected:
  void SetUp() override { colors_reset(); }
  void TearDown() override { colors_reset(); }
  int read(const std::string& text) { return color_read_file(dir_.write("scheme.ctc", text).string()); }
  test_support::TempDir dir_;
};

TEST_F(ColorSchemeTest, OneLineChangesOnlyThatColourInTheEditCopy) {
  const ColorValues before = g_display_colors.current;
  ASSERT_EQ(read("; my scheme\nPEN3 COLOR (0,0,255)\n"), 1);
  // Walks the whole key table, so a line that also touched a neighbouring colour would show.
  for (const ColorKey& k : kColorKeys) {
    ColorRef expected = k.id == ColorId::kPen3 ? color_rgb(0, 0, 255) : k.default_value;
    EXPECT_EQ(color_value(g_display_colors.edit, k.id), expected) << k.scheme_key;
    EXPECT_EQ(color_value(g_display_colors.current, k.id), color_value(before, k.id)) << k.scheme_key;
  }
  colors_from_edit();
  EXPECT_EQ(g_display_colors.current.work_pens[3], color_rgb(0, 0, 255));
}

TEST_F(ColorSchemeTest, KeysAndValues) {
  // Besides plain triples, the cases cover lower-case keys, CRLF, a missing final newline and
  // colour names. Components are clamped (300 becomes 255, -5 becomes 0) and absent ones are 0, so
  // (7) gives 7,0,0.
  struct Case {
    const char* line;
    ColorId id;
    ColorRef expected;
  } cases[] = {
      {"work color2 (10,20,30)\n", ColorId::kDiscolor, color_rgb(10, 20, 30)},
      {"WORK COLOR (200,100,50)\r\n", ColorId::kWork, color_rgb(200, 100, 50)},
      {"BACKGROUND COLOR (0,0,0)\n", ColorId::kBackground, color_rgb(0, 0, 0)},
      {"UP-CUT COLOR (300,-5,128)\n", ColorId::kUpCut, color_rgb(255, 0, 128)},
      {"PEN1 COLOR = 255,0,0\n", ColorId::kPen1, color_rgb(255, 0, 0)},
      {"CUT-PATH COLOR (7)\n", ColorId::kCutPath, color_rgb(7, 0, 0)},
      {"MINUS COLOR WHITE\n", ColorId::kMinus, color_rgb(255, 255, 255)},
      {"PLUS COLOR black", ColorId::kPlus, color_rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    colors_reset();
    ASSERT_EQ(read(c.line), 1);
    EXPECT_EQ(color_value(g_display_colors.edit, c.id), c.expected) << c.line;
  }
}

TEST_F(ColorSchemeTest, SettingsKeyOfBackgroundIsIgnoredAndLaterLineWins) {
  // Without the word COLOR the first line is no scheme key, so the background stays white, yet the
  // read still answers 1.
  ASSERT_EQ(read("BACKGROUND (0,0,0)\nPEN2 COLOR (1,2,3)\nPEN2 COLOR (4,5,6)\n"), 1);
  EXPECT_EQ(g_display_colors.edit.background, color_rgb(255, 255, 255));
  EXPECT_EQ(g_display_colors.edit.work_pens[2], color_rgb(4, 5, 6));
}

TEST_F(ColorSchemeTest, MissingFileChangesNothing) {
  // A value other than the default shows that a failed read does not reset the edit copy either.
  g_display_colors.edit.work_pens[0] = color_rgb(1, 1, 1);
  EXPECT_EQ(color_read_file((dir_.path() / "absent.ctc").string()), 0);
  EXPECT_EQ(g_display_colors.edit.work_pens[0], color_rgb(1, 1, 1));
}

}  // namespace
