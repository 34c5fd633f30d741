/*
 * Checks the cutter, neck, holder and attachment shapes that tool_select derives from the tool
 * tables, plus clearances and feed bounds. Most tests write a small table, read it into the global
 * tables, select a pocket and compare g_tool_profile or g_current_tool with numbers worked out by
 * hand. Reading a table selects nothing, so tool_select has to follow it. The shipped example
 * tools are compared along their whole radius through cutting_height, which turns the profile
 * fields back into a height. The state is global, which is why SetUp resets it before each test.
 */
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "support/test_support.h"

namespace {

constexpr double kDeg = M_PI / 180;

// Height of the cutting part (bottom, corner and side zones) above the tip at radius r, evaluated from the
// profile the way the cutting engine does.
double cutting_height(double r) {
  // The zones are tried from the axis outwards, and each test assumes the earlier ones failed.
  // Squared radii are compared, so a root is taken only where a formula needs it.
  const ToolProfile& p = g_tool_profile;
  const ToolRecord& t = g_current_tool.tool;
  const double r2 = r * r;
  if (r2 <= p.bottom_radius2) {
    if (p.bottom_slope == 0) return 0;
    // The oval has to be picked out before the slope is used as a slope: its bottom_slope is -1,
    // as ZoneBoundaries shows, and r * -1 would put the bottom below the tip. From the ellipse's
    // half axis outwards the height stays at oval_f, which keeps the root's argument from going
    // negative.
    if (t.type == kToolOval)
      return r2 < p.oval_e2 ? p.oval_f * (1 - std::sqrt(1 - r2 / p.oval_e2)) : p.oval_f;
    if (p.tip_radius == 0) return p.bottom_slope * r;
    return r2 <= p.tip_radius2 ? 0 : p.bottom_slope * (r - p.tip_radius);
  }
  if (r2 <= p.corner_end_radius2) {
    const double rc = p.corner_radius, zc = p.corner_centre_height;
    // A corner centred on the axis is a ball. At r = rc the result is the centre height, so
    // rounding cannot lead to the root of a negative number.
    if (p.corner_centre_radius == 0) return r2 < rc * rc ? zc - std::sqrt(rc * rc - r2) : zc;
    const double u = r - p.corner_centre_radius;
    return u < rc ? zc - std::sqrt(rc * rc - u * u) : zc;
  }
  return p.side_slope * r + p.side_intercept;
}

class ToolProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_tables_reset();
    tool_profile_reset();
    machine_reset();
    settings_reset();
    // Set after settings_reset so that the reset cannot overwrite it.
    g_settings.tool_display = 0;
  }

  // The file name is fixed, so a second call within one test replaces the first table's file.
  void read(const std::string& text) { ttl_read_file(dir_.write("t.ttl", text).string(), {}); }

  test_support::TempDir dir_;
};

}  // namespace

TEST_F(ToolProfileTest, ShippedToolsMatchTheirClosedFormShapes) {
  ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), {});
  // Stops here if the example file was not read, since the cases below would then select undefined
  // pockets.
  ASSERT_EQ(g_def_file_stamps.ttl.status, 1);
  const double s = 3 * kDeg;
  struct Case {
    int pocket;
    const char* what;
    double radius;  // cutting radius at the flute top
    std::function<double(double)> shape;
  } cases[] = {
      {1, "flat D6", 3, [](double) { return 0.0; }},
      {3, "ball D6", 3, [](double r) { return 3 - std::sqrt(9 - r * r); }},
      {5, "bull D10 R1", 5, [](double r) { return r <= 4 ? 0.0 : 1 - std::sqrt(1 - (r - 4) * (r - 4)); }},
      {7, "taper ball R1 3deg",
       1.0 * (std::cos(s) + std::sin(s) * std::tan(s) - std::tan(s)) + 20 * std::tan(s),
       [s](double r) {
         // The ball meets the 3 degree cone tangentially at r = cos(s), height 1 - sin(s). Solving
         // the cone for height 20 gives the expected flute top radius in the table, about 1.997.
         return r <= std::cos(s) ? 1 - std::sqrt(1 - r * r)
                                 : 1 - std::sin(s) + (r - std::cos(s)) / std::tan(s);
       }},
      {8, "drill D8 118deg", 4, [](double r) { return r * std::tan(31 * kDeg); }},
      {9, "spot drill 90deg", 5, [](double r) { return r; }},
  };
  for (const auto& c : cases) {
    tool_select(c.pocket, 0, 0.0);
    // An out-of-range pocket leaves the old selection in place, so this makes sure the profile
    // compared is the one asked for.
    ASSERT_EQ(g_current_tool.pocket, c.pocket);
    EXPECT_NEAR(g_tool_profile.cutting_radius, c.radius, 1e-6) << c.what;  // D is stored as a float
    for (int i = 0; i <= 20; ++i) {
      // 21 samples include both the axis and the outer edge, where the roots in the closed forms
      // reach their limits.
      const double r = c.radius * i / 20.0;
      EXPECT_NEAR(cutting_height(r), c.shape(r), 1e-6) << c.what << " at r = " << r;
    }
  }
}

TEST_F(ToolProfileTest, ZoneBoundaries) {
  read(
      "MAGAZINE 1 BALL 10,20\nMAGAZINE 2 FLAT 10,20\nMAGAZINE 3 BULL 10,2,20\nMAGAZINE 4 DRILL 10,45,30\n"
      "MAGAZINE 5 KEGAKI 0.2,1\nMAGAZINE 6 OVAL 10,3,5,20\nMAGAZINE 7 CUTTER 10,0,0,0,45,0,20\n");
  // Expected end of the bottom zone, corner centre (radius, height), cutting radius and bottom
  // slope. For BULL 10,2,20 the corner centre is at 5 - 2 = 3 and height 2, and the flat bottom
  // ends at that same radius 3.
  struct Case {
    int pocket;
    double rb, cr, cz, rt, mb;
  } cases[] = {
      {1, 0, 0, 5, 5, 0},       {2, 5, 5, 0, 5, 0},    {3, 3, 3, 2, 5, 0},   {4, 5, 5, 5, 5, 1.0},
      {5, 0.1, 0.1, 0, 0.1, 0}, {6, 5, 5, 3, 5, -1.0}, {7, 5, 5, 5, 5, 1.0},
  };
  for (const auto& c : cases) {
    tool_select(c.pocket, 0, 0.0);
    const ToolProfile& p = g_tool_profile;
    EXPECT_NEAR(p.bottom_radius, c.rb, 1e-6) << c.pocket;
    EXPECT_NEAR(p.corner_centre_radius, c.cr, 1e-6) << c.pocket;
    EXPECT_NEAR(p.corner_centre_height, c.cz, 1e-6) << c.pocket;
    EXPECT_NEAR(p.cutting_radius, c.rt, 1e-6) << c.pocket;
    EXPECT_EQ(p.bottom_slope, c.mb) << c.pocket;  // exactly 1.0 at 45 degrees
  }
  tool_select(1, 0, 0.0);
  EXPECT_TRUE(g_tool_profile.full_ball);
  tool_select(6, 0, 0.0);
  EXPECT_DOUBLE_EQ(g_tool_profile.oval_rim_height, 3);
}

TEST_F(ToolProfileTest, OvalCornerMeetsTheEllipse) {
  read("MAGAZINE 1 OVALR 10,2,8,1.5,20\n");
  tool_select(1, 0, 0.0);
  const ToolProfile& p = g_tool_profile;
  const double rb = p.bottom_radius;
  // A flat bottom would meet an R1.5 corner at 5 - 1.5 = 3.5. The ellipse is already rising there,
  // so the contact lies further out, yet inside the cutting radius 5.
  ASSERT_GT(rb, 5 - 1.5);
  ASSERT_LT(rb, 5);
  // at r_b the ellipse height and the corner arc height agree
  const double ellipse = 2 * (1 - std::sqrt(1 - rb * rb / 64));
  const double u = rb - p.corner_centre_radius;
  const double arc = p.corner_centre_height - std::sqrt(1.5 * 1.5 - u * u);
  EXPECT_NEAR(ellipse, arc, 1e-6);
}

TEST_F(ToolProfileTest, NeckAndHolder) {
  read(
      "MAGAZINE 1 FLAT 6,15\nLENGTH3 40,12,3,0,30,10\n"
      "MAGAZINE 2 FLAT 6,15\nLENGTH2 40,12,3,5\n"
      "MAGAZINE 3 FLAT 6,15\nLENGTH2 40,12,4,10\nARBOR 20,30,40,25\n"
      "MAGAZINE 4 FLAT 6,15\nLENGTH 40\nARBOR3 12,20,1,24,25,0,32\n");
  tool_select(1, 0, 0.0);
  // DBL_MAX is stored as an exact marker for an unbounded cotangent, hence the exact comparison.
  EXPECT_EQ(g_tool_profile.neck_taper_cot, DBL_MAX);
  EXPECT_DOUBLE_EQ(g_tool_profile.neck_step_radius, 3);
  EXPECT_DOUBLE_EQ(g_tool_profile.neck_radius, 5);
  tool_select(2, 0, 0.0);  // neck diameter 5 is not above the cutting diameter 6
  EXPECT_DOUBLE_EQ(g_tool_profile.neck_radius, 3);
  EXPECT_DOUBLE_EQ(g_tool_profile.neck_slope, 0);
  tool_select(3, 0, 0.0);
  const ToolProfile& p = g_tool_profile;
  EXPECT_DOUBLE_EQ(p.neck_radius, 5);
  // The neck rises 4 while the radius grows from 3 to 5, so the slope is 4 / 2 = 2.
  EXPECT_DOUBLE_EQ(p.neck_slope, 2);
  EXPECT_DOUBLE_EQ(p.holder_height[0], 40);
  // Holder sections stack on the tool length: 40 + 30 = 70, then 70 + 25 = 95. The widest
  // diameter, 40, gives the squared radius 20 * 20 = 400.
  EXPECT_DOUBLE_EQ(p.holder_height[1], 70);
  EXPECT_DOUBLE_EQ(p.holder_top, 95);
  EXPECT_DOUBLE_EQ(p.holder_radius[2], 20);
  EXPECT_DOUBLE_EQ(p.max_radius2, 400);
  tool_select(4, 0, 0.0);
  // 40 + 20 + 25 = 85, and the last diameter 32 gives the outer radius 16.
  EXPECT_DOUBLE_EQ(g_tool_profile.holder_top, 85);
  EXPECT_DOUBLE_EQ(g_tool_profile.holder_outer_radius, 16);
}

TEST_F(ToolProfileTest, HolderClearanceWidensTheCopyOnly) {
  read("MAGAZINE 1 FLAT 6,15\nLENGTH 40\nARBOR 20,30\n");
  g_settings.arbor_clearance = 1;
  tool_select(1, 0, 0.5);
  // Mode 1 derives the widening from the third argument 0.5: radius 10 becomes the root of 10.5
  // squared plus 0.25 squared, a diameter of about 21.006. The table entry must stay at 20, or
  // repeated selections would add up.
  EXPECT_NEAR(g_current_tool.arbor.diameter[0], 2 * std::sqrt(0.0625 + 110.25), 1e-5);
  EXPECT_FLOAT_EQ(g_tool_tables.arbors[1].diameter[0], 20);
  g_settings.arbor_clearance = 2;
  g_settings.arbor_clearance_mm = 1.5;
  tool_select(1, 0, 0.5);
  // Mode 2 adds the fixed 1.5 on each side, 20 + 2 * 1.5 = 23, and an argument of 0 below switches
  // the widening off.
  EXPECT_FLOAT_EQ(g_current_tool.arbor.diameter[0], 23);
  tool_select(1, 0, 0.0);
  EXPECT_FLOAT_EQ(g_current_tool.arbor.diameter[0], 20);
}

TEST_F(ToolProfileTest, AttachmentAboveTheHolder) {
  machine_reset();
  const std::string m = dir_.write("m.mtl", "ATTACHMENT 2 SQUARE 100,50,80,30\nINI ATTACHMENT1\n").string();
  mtl_read_file(m);
  read("MAGAZINE 1 FLAT 6,15\nLENGTH 40\nARBOR 20,30\nMAGAZINE 2 FLAT 6,15\n");
  tool_select(1, 0, 0.0);
  const ToolProfile& p = g_tool_profile;
  EXPECT_EQ(p.attachment_check, 1);
  EXPECT_DOUBLE_EQ(p.attach_half_width[1], 50);
  // The holder ends at 40 + 30 = 70; the attachment's sections follow at 70 + 50 = 120 and 120 +
  // 30 = 150.
  EXPECT_DOUBLE_EQ(p.attach_height[1], 120);
  EXPECT_DOUBLE_EQ(p.attach_height[2], 150);
  EXPECT_DOUBLE_EQ(p.attach_outer_half_width, 40);
  tool_select(2, 0, 0.0);  // no length: no attachment
  EXPECT_EQ(g_tool_profile.attachment_check, 0);
}

TEST_F(ToolProfileTest, PocketZeroShiftMarkerAndUndefinedPockets) {
  read("MAGAZINE 1 BALL 10,20\n");
  tool_select(1, 0, 0.0);
  const double rt = g_tool_profile.cutting_radius;
  tool_select(3, 0, 0.0);  // undefined: the previous profile stays
  EXPECT_EQ(g_current_tool.tool.defined, 0);
  EXPECT_DOUBLE_EQ(g_tool_profile.cutting_radius, rt);
  tool_select(5000, 0, 0.0);  // outside the magazine: nothing changes
  EXPECT_EQ(g_current_tool.pocket, 3);
  g_tool_tables.tools[0] = g_tool_tables.tools[1];
  // This table value has to come out as a shift of 0 in the current tool, not as a small negative
  // offset.
  g_tool_tables.shift[0] = -0.0123f;
  tool_select(0, 0, 0.0);
  EXPECT_EQ(g_current_tool.shift, 0);
}

TEST_F(ToolProfileTest, ClearanceRadii) {
  read("MAGAZINE 1 FLAT 6,15\nLENGTH 40\n");
  g_settings.tool_clearance = 1;
  tool_select(1, 0, 0.5);
  const double q = std::sqrt(3.5 * 3.5 + 0.0625);
  EXPECT_NEAR(g_tool_profile.clearance_extra, q - 3, 1e-12);
  EXPECT_NEAR(g_tool_profile.flute_clearance_radius, q, 1e-12);
  g_tool_select_options.run_fast = true;
  // Recomputes the radii of the tool already selected, so changed options take effect without
  // another tool_select.
  tool_derived_radii(0.5);
  EXPECT_EQ(g_tool_profile.clearance_extra, 0);
  g_settings.length_type = 3;
  tool_derived_radii(0.5);
  EXPECT_DOUBLE_EQ(g_tool_profile.flute_clearance_radius, 3);
}

TEST_F(ToolProfileTest, FeedBounds) {
  machine_reset();
  mtl_read_file(dir_.write("m.mtl", "MAXIMUM FEEDRATE=4000\nMAXIMUM FEEDRATE(Z)=6000\n").string());
  read("MAGAZINE 1 FLAT 6,15\nOPT-F 1200,0.5,1000,1.0,800\nMAGAZINE 2 FLAT 6,15\n");
  tool_select(1, 0, 0.0);
  EXPECT_FLOAT_EQ(g_current_tool.opt_feed_low, 1200);
  // Low and high are the first and last feeds of the OPT-F list, not its minimum and maximum, so
  // high may be below low.
  EXPECT_FLOAT_EQ(g_current_tool.opt_feed_high, 800);
  tool_select(2, 0, 0.0);
  EXPECT_FLOAT_EQ(g_current_tool.opt_feed_low, 50);
  // Without OPT-F the bounds are 50 and the larger of the two machine limits, here the Z one.
  EXPECT_FLOAT_EQ(g_current_tool.opt_feed_high, 6000);
}
