/*
 * Checks the conversion of tool, tool length and arbor records between the plug-in's form and the
 * program's own, the geometry derived from a tool's shape, and the refusal of impossible records.
 * The plug-in form packs flags into the type code and passes extra values in separate arrays, so
 * the conversions have to split and rejoin them. The conversions and the derivation change the
 * given record in place.
 */
#include "common/plugin_tool.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The fields up to extra are inputs, those from type on are expected results. The cases are filled
// by position, so the field order must not change.
struct FromPluginCase {
  const char* name;
  int code;
  float d, radius[2], bottom[2], side[2], extra[2];
  int type;
  float r, e, f, bottom_value, side_value;
};

TEST(ToolRecordFromPlugin, TypeCodesAndTThrows) {
  // In the type code, 1000 announces a bottom value and 100 a side value, taken from index 1 of
  // their arrays. Code 1000 therefore ignores the 20 in side, and 102 is a flat tool with a side
  // value. For the T-throw of diameter 10 the radius decides the shape: 5 is a ball, 0 is flat,
  // and 2 is a bull with e = 10/2 - 2 = 3.
  const FromPluginCase cases[] = {
      {"drill with bottom and side values",
       1100,
       10,
       {0, 0},
       {118, 0.5f},
       {10, 20},
       {0, 0},
       kToolPointed,
       0,
       0,
       0,
       0.5f,
       20},
      {"drill with a bottom value",
       1000,
       10,
       {0, 0},
       {118, 0.5f},
       {10, 20},
       {0, 0},
       kToolPointed,
       0,
       0,
       0,
       0.5f,
       0},
      {"flat with a side value", 102, 10, {0, 0}, {0, 0}, {5, 12}, {0, 0}, kToolFlat, 0, 0, 0, 0, 12},
      {"T-throw with 2R = D: ball", 7, 10, {5, 1}, {0, 0}, {0, 0}, {2, 3}, kToolBall, 5, 0, 5, 0, 0},
      {"T-throw with R 0: flat", 7, 10, {0, 1}, {0, 0}, {0, 0}, {2, 3}, kToolFlat, 0, 5, 0, 0, 0},
      {"T-throw with R 2: bull", 7, 10, {2, 1}, {0, 0}, {0, 0}, {2, 3}, kToolBull, 2, 3, 2, 0, 0},
  };
  for (const FromPluginCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRecord t;
    // The plug-in's code goes into the same field that later holds the converted type.
    t.type = c.code;
    t.diameter = c.d;
    tool_record_from_plugin(&t, c.radius, c.bottom, c.side, c.extra);
    EXPECT_EQ(t.type, c.type);
    EXPECT_FLOAT_EQ(t.corner_r, c.r);
    EXPECT_FLOAT_EQ(t.e_width, c.e);
    EXPECT_FLOAT_EQ(t.f_height, c.f);
    EXPECT_FLOAT_EQ(t.bottom_value, c.bottom_value);
    EXPECT_FLOAT_EQ(t.side_value, c.side_value);
    // Only the T-throw carries a second radius and uses the extra values; its flute must also be
    // at least as long as its corner radius.
    if (c.code == 7) {
      EXPECT_FLOAT_EQ(t.corner_r2, 1);
      EXPECT_FLOAT_EQ(t.aux[1], 3);
      EXPECT_GE(t.flute_length, t.corner_r);
    }
  }
}

TEST(ToolRecordToPlugin, SideValueAddsOneHundredAndLengthsKeepTheirExtraValues) {
  ToolRecord t;
  t.type = kToolFlat;
  t.corner_r = 1;
  t.side_angle = 5;
  // A side value that is not zero turns the flat tool's code into 102.
  t.side_value = 12;
  t.x3 = 4;
  int type = 0;
  float radius[2], side[2], extra[2];
  tool_record_to_plugin(&t, &type, radius, side, extra);
  EXPECT_EQ(type, 102);
  EXPECT_FLOAT_EQ(radius[0], 1);
  EXPECT_FLOAT_EQ(side[0], 5);
  EXPECT_FLOAT_EQ(extra[0], 4);

  ToolLengthRecord l;
  l.type = 3;
  // The extra lengths do not land in index order: the first goes to l[5], the second to l[3].
  const float more[3] = {7, 8, 9};
  toollen_record_from_plugin(&l, more);
  float back[3];
  toollen_record_to_plugin(&l, back);
  EXPECT_FLOAT_EQ(l.l[5], 7);
  EXPECT_FLOAT_EQ(l.l[3], 8);
  EXPECT_FLOAT_EQ(back[2], 9);
}

TEST(ToolRecordDeriveGeometry, ByShape) {
  ToolRecord ball;
  ball.type = kToolBall;
  ball.diameter = 6;
  tool_record_derive_geometry(&ball);
  EXPECT_FLOAT_EQ(ball.corner_r, 3);
  EXPECT_FLOAT_EQ(ball.f_height, 3);

  ToolRecord bull;
  bull.type = kToolBull;
  bull.diameter = 10;
  bull.corner_r = 2;
  tool_record_derive_geometry(&bull);
  EXPECT_FLOAT_EQ(bull.e_width, 3);
  EXPECT_FLOAT_EQ(bull.f_height, 2);

  ToolRecord radius;
  radius.type = kToolRadius;
  radius.diameter = 10;
  radius.corner_r = 2;
  // The full formula is e = d/2 - r - h, here 5 - 2 - 1.732 = 1.268.
  radius.f_height = 1;  // h = sqrt(4 - 1)
  tool_record_derive_geometry(&radius);
  EXPECT_NEAR(radius.e_width, 5 - 2 - std::sqrt(3.0), 1e-6);
}

TEST(ToolRecordPluginValid, RefusesGeometryNoToolCanHave) {
  // Gives a flute length and otherwise default values, so that a refusal below comes from the one
  // field under test.
  auto tool = [](int type, float d, float r) {
    ToolRecord t;
    t.type = type;
    t.diameter = d;
    t.corner_r = r;
    t.flute_length = 20;
    return t;
  };
  EXPECT_TRUE(tool_record_plugin_valid(tool(kToolFlat, 10, 0)));
  ToolRecord steep = tool(kToolPointed, 10, 0);
  steep.bottom_angle = 90;
  EXPECT_FALSE(tool_record_plugin_valid(steep));
  ToolRecord negative_e = tool(kToolRadius, 10, 2);
  negative_e.e_width = -0.1f;
  EXPECT_FALSE(tool_record_plugin_valid(negative_e));
  EXPECT_FALSE(tool_record_plugin_valid(tool(kToolFlat, 0, 0)));
  // Comparisons with NaN are false, so a test for "d <= 0" alone would let this through.
  EXPECT_FALSE(tool_record_plugin_valid(tool(kToolFlat, NAN, 0)));
  EXPECT_FALSE(tool_record_plugin_valid(tool(kToolBull, 10, -1)));
  EXPECT_FALSE(tool_record_plugin_valid(tool(42, 10, 0)));

  ToolLengthRecord l;
  // Type 4 is refused but 13 is accepted, so the rule is not a simple upper limit.
  l.type = 4;
  EXPECT_FALSE(toollen_record_plugin_valid(l));
  l.type = 13;
  EXPECT_TRUE(toollen_record_plugin_valid(l));
  ArborRecord a;
  a.count = 11;
  EXPECT_FALSE(arbor_record_plugin_valid(a));
  a.count = 10;
  a.kind = 3;
  EXPECT_FALSE(arbor_record_plugin_valid(a));
}

}  // namespace
