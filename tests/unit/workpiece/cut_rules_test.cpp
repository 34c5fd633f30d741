/*
 * Applies single tool steps to a small height grid and checks the rules that decide a cell's fate:
 * where the tool surface lies, and whether material above it is cut, painted, measured or only
 * classified. Tool, profile, settings, motion, grid and results are globals shared by the tests,
 * so they are reset around every test. A test usually picks the tool, changes settings and
 * heights, calls begin_run, makes a step, then reads the grid and g_cut_result. The surface and
 * box functions are also called directly, without a run.
 */
#include <gtest/gtest.h>

#include "common/machine_def.h"
#include "common/tool_tables.h"
#include "cut_fixture.h"
#include "support/test_support.h"
#include "workpiece/grid_projection.h"

namespace {

using namespace cut_test;

class CutRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cut_reset();
    // At pitch 1 a cell index equals its coordinate in mm, so cell (20, 20) lies under a tip at
    // (20, 20); tests that rebuild the grid at pitch 0.5 must halve the index.
    make_grid(41, 41, 1.0, 30.0, 1);
    g_cut_motion.no_display = 1;
  }
  void TearDown() override {
    cut_reset();
    work_grid_reset();
    tool_profile_reset();
    tool_tables_reset();
  }
  // One step at (x, y, z) coming from the same XY point (a plunge step).
  void step_at(double x, double y, double z, int motion_type = 1) {
    // Type 0 is a rapid and 1 a feed. The value stays set, so a later direct call of move runs
    // with the type of the last step.
    g_cut_motion.motion_type = motion_type;
    move(x, y, z + 0.5, x, y, z, 1.0);
  }
  // This overwrites the whole grid, so single posts have to be planted after it.
  void fill(float h) { std::fill(g_work_grid.z, g_work_grid.z + g_work_grid.cells, h); }
};

TEST_F(CutRulesTest, ToolSurfaceByZone) {
  set_plain_tool(kToolBall, 10.0, 5.0);
  EXPECT_DOUBLE_EQ(tool_profile_z_sq(0.0, 5.0, 9.0), 1.0) << "ball at distance 3: 5 - sqrt(25 - 9)";
  EXPECT_DOUBLE_EQ(tool_profile_z(0.0, 5.0, 0.0, 0.0), 0.0);
  set_plain_tool(kToolFlat, 10.0, 0.0);
  // The argument is a squared distance: 24 lies just inside the rim at 5 * 5 = 25, where a flat
  // tool's surface is still the tip height 2.
  EXPECT_DOUBLE_EQ(tool_profile_z_sq(2.0, 2.0, 24.0), 2.0);
  // A concave corner of R 2 (R' 2) from c_r 3: z_c - R' out to c_r, rising to z_c at c_r + R'.
  set_plain_tool(kToolBull, 10.0, 2.0);
  g_current_tool.tool.corner_r = -2.0f;
  g_tool_profile.corner_centre_height = 2.0;
  EXPECT_DOUBLE_EQ(tool_profile_z_sq(0.0, 2.0, 3.0 * 3.0), 0.0);
  EXPECT_DOUBLE_EQ(tool_profile_z_sq(0.0, 2.0, 5.0 * 5.0), 2.0);
  // Only this probe tells the concave corner from a convex one. Both give 0 at distance 3 and 2 at
  // distance 5, but at 4 a convex corner would give 2 - sqrt(3) = 0.27 and the concave one gives
  // sqrt(3) = 1.73.
  EXPECT_NEAR(tool_profile_z_sq(0.0, 2.0, 4.0 * 4.0), 2.0 - 2.0 + std::sqrt(4.0 - 1.0), 1e-12);
}

TEST_F(CutRulesTest, HolderSurfaceByKind) {
  set_necked_ball_with_holder();
  ToolProfile& p = g_tool_profile;
  // The first holder step spans heights 20 to 40, so a radius halfway along a slope gives 30: 7 is
  // midway between the neck radius 4 and 10, and 8 is midway between 6 and 10. Without the taper,
  // 8 is already outside radius 6 and gets the next height, 40.
  const struct {
    int kind;
    int taper;
    double rho;
    double z;
  } cases[] = {
      {0, 0, 7.0, 20.0},  // ARBOR: the step's base height
      {1, 0, 7.0, 30.0},  // ARBOR2: interpolated from the neck to the step radius
      {2, 1, 8.0, 30.0},  // ARBOR3 with a tapered step from radius 6 to 10
      {2, 1, 5.0, 20.0}, {2, 0, 8.0, 40.0},
  };
  for (const auto& c : cases) {
    g_current_tool.arbor.kind = c.kind;
    g_current_tool.arbor.taper[0] = c.taper;
    // The profile stores radii beside their squares, so both are changed together here; a stale
    // square would make the two forms of the same radius disagree.
    if (c.kind == 2) {
      p.holder_radius[1] = 6.0;
      p.holder_radius2[1] = 36.0;
      p.holder_radius[2] = 10.0;
      p.holder_radius2[2] = 100.0;
    } else {
      p.holder_radius[1] = 10.0;
      p.holder_radius2[1] = 100.0;
    }
    EXPECT_DOUBLE_EQ(tool_profile_z(0.0, 3.0, c.rho, c.rho * c.rho), c.z) << c.kind << " " << c.rho;
  }
}

TEST_F(CutRulesTest, ClearanceOfARapidMove) {
  set_plain_tool(kToolFlat, 4.0, 0.0);
  g_tool_profile.clearance_extra = 0.5;
  g_tool_profile.clearance_radius = 2.5;
  g_cut_settings.tool_clearance = 1;
  // The arbor and interference checks are off, so the clearance classification is the only one
  // that can react to the posts.
  g_cut_settings.arbor_check = kArborNo;
  g_cut_settings.interference = 0;
  fill(0.0f);
  g_work_grid.z[g_work_grid.index(20, 22)] = 20.0f;  // 2 mm from the tip: under the tool
  begin_run();
  step_at(20, 20, 25, 0);
  EXPECT_EQ(g_cut_result.clearance, 0) << "the tip passes above the material";
  // The first post has to go: at 2 mm it stands within the tool radius and would hide whether the
  // ring between 2 and 2.5 mm is examined.
  g_work_grid.z[g_work_grid.index(20, 22)] = 0.0f;
  g_work_grid.z[g_work_grid.index(22, 21)] = 20.0f;  // 2.24 mm: outside the tool, inside the enlarged one
  step_at(20, 20, 10, 0);
  EXPECT_EQ(g_cut_result.clearance, 1);
  EXPECT_NEAR(g_cut_result.contact.max_radius, std::sqrt(5.0), 1e-12);
  EXPECT_FLOAT_EQ(height(22, 21), 20.0f) << "the classification does not cut";
  EXPECT_EQ(g_cut_result.cut, 0);
  // Same position and same post as before; only the motion type differs, so the earlier result of
  // 1 must have been cleared.
  step_at(20, 20, 10, 1);
  EXPECT_EQ(g_cut_result.clearance, 0) << "feed moves are not classified";
}

TEST_F(CutRulesTest, CellIsCutOnlyAboveTheSurface) {
  set_plain_tool(kToolBall, 10.0, 5.0);
  begin_run();
  g_work_grid.z[g_work_grid.index(23, 20)] = 2.0f;  // distance 3 from the tip: surface 1
  g_work_grid.z[g_work_grid.index(20, 23)] = 0.5f;  // below the surface: stays
  // Cells still at the stock height drop below the lowest point of the ball, which leaves the two
  // planted cells as the only ones of interest.
  for (int i = 0; i < g_work_grid.cells; ++i)
    if (g_work_grid.z[i] == 30.0f) g_work_grid.z[i] = -5.0f;
  step_at(20, 20, 0);
  EXPECT_EQ(height(23, 20), 1.0f);
  EXPECT_EQ(height(20, 23), 0.5f);
}

TEST_F(CutRulesTest, TipAboveTheTopCutsNothing) {
  set_plain_tool(kToolFlat, 10.0, 0.0);
  begin_run();
  // A stale flag is planted to prove that a step which ends early, with its tip above the
  // material, still clears the previous results.
  g_cut_result.cut = 1;
  move(20, 20, 30.001, 20, 20, 30.001, 1.0);
  EXPECT_EQ(g_cut_result.cut, 0) << "the results are reset before the step ends";
  EXPECT_EQ(count_below(30.0f), 0);
  // A tip exactly at the top is processed (nothing stands above it here).
  move(20, 20, 30.0, 20, 20, 30.0, 1.0);
  EXPECT_EQ(g_cut_result.cut, 0);
}

TEST_F(CutRulesTest, UndefinedToolCutsNothing) {
  set_plain_tool(kToolFlat, 10.0, 0.0);
  // The geometry stays valid and the tip would go 5 mm into the stock, so the cleared flag alone
  // must stop the cut.
  g_current_tool.tool.defined = 0;
  begin_run();
  step_at(20, 20, 25);
  EXPECT_EQ(count_below(30.0f), 0);
  EXPECT_EQ(g_cut_result.cut, 0);
}

TEST_F(CutRulesTest, NeckInterferenceByArborCheck) {
  // Neck of radius 4 from 12 above the tip: material at 20 over a neck cell (distance 3.5, neck surface at
  // 12 + 3 * 0.5 = 13.5) with the tip at 5.
  const struct {
    int mode;
    float height;
    unsigned paint_neighbour;
    int taper_hit;
  } cases[] = {
      {kArborNo, 20.0f, 0, 0}, {kArborCut, 18.5f, 0, 0}, {kArborYes, 18.5f, 1, 1}, {kArborStop, 18.5f, 1, 1}};
  for (const auto& c : cases) {
    // Cuts and paint persist in the grid, so each mode starts from a new one.
    make_grid(41, 41, 0.5, 30.0, 1);
    set_necked_ball_with_holder();
    // The rest of the material lies below the tip at 5, so the post is the only thing the tool can
    // meet. Its cut height is 5 + 13.5 = 18.5.
    fill(4.0f);
    const int ix = 27, iy = 20;  // 3.5 mm from the tip at (10, 10)
    g_work_grid.z[g_work_grid.index(ix, iy)] = 20.0f;
    g_cut_settings.arbor_check = c.mode;
    begin_run();
    step_at(10, 10, 5);
    EXPECT_FLOAT_EQ(height(ix, iy), c.height) << "mode " << c.mode;
    // Bit 0 of the attribute is the interference paint. YES and STOP spread it to the cell beside
    // the post and report a taper hit; CUT does neither.
    EXPECT_EQ(attr(ix + 1, iy) & 1u, c.paint_neighbour) << "mode " << c.mode;
    EXPECT_EQ(g_cut_result.hit_taper, c.taper_hit) << "mode " << c.mode;
    if (c.mode == kArborCut) {
      EXPECT_EQ(attr(ix, iy) & 1u, 1u) << "CUT paints the cell itself";
    }
  }
}

TEST_F(CutRulesTest, HolderHitAndBoxRadius) {
  make_grid(41, 41, 0.5, 30.0, 1);
  set_necked_ball_with_holder();
  // Cell 36 is at 18 mm, 8 mm from the tip and thus beyond the neck but under the holder.
  fill(4.0f);
  // A post 8 mm from the tip reaching above the holder base (tip 5 + 20).
  g_work_grid.z[g_work_grid.index(36, 20)] = 27.0f;
  g_cut_settings.arbor_check = kArborYes;
  begin_run();
  step_at(10, 10, 5);
  EXPECT_EQ(g_cut_result.hit_arbor, 1);
  EXPECT_FLOAT_EQ(height(36, 20), 25.0f);
  EXPECT_DOUBLE_EQ(g_cut_result.contact.max_radius, 8.0);
  // The contact height is that of the holder surface above the tip, 25 - 5 = 20, not that of the
  // post's top, which would be 22.
  EXPECT_DOUBLE_EQ(g_cut_result.contact.max_height, 20.0);
  EXPECT_EQ(g_work_grid.marks_state, 2);
}

TEST_F(CutRulesTest, FluteLengthCheck) {
  // The last argument is the flute length, so the flutes end at 5 + 10 = 15. Material at 15.01 is
  // a hit, while material exactly at 15 is not.
  set_plain_tool(kToolFlat, 10.0, 0.0, 3, 10.0);
  g_cut_settings.height_check = kCheckYes;
  const struct {
    float above;
    int hit;
  } cases[] = {{0.01f, 1}, {0.0f, 0}};
  for (const auto& c : cases) {
    fill(15.0f + c.above);
    begin_run();
    step_at(20, 20, 5);
    EXPECT_EQ(g_cut_result.hit_length, c.hit) << c.above;
  }
  g_cut_settings.height_check = kCheckOutput;
  fill(18.0f);
  // Cleared so that the requirement comes from this step alone: material at 18 over a tip at 5
  // needs 13 mm of flute. The OUTPUT mode records that length instead of raising a hit.
  g_req_lengths = ReqLengths{};
  step_at(20, 20, 5);
  EXPECT_DOUBLE_EQ(g_req_lengths.flute_height, 13.0);
  EXPECT_EQ(g_cut_result.hit_length, 0);
}

TEST_F(CutRulesTest, RapidFeedCountsAsRapid) {
  set_plain_tool(kToolFlat, 4.0, 0.0);
  g_cut_settings.interference = 1;
  g_cut_settings.rapid_feedrate = 5000.0;
  // The motion type stays a feed in both passes, so only the feedrate decides, and the limit
  // itself already counts as rapid.
  for (double feed : {4999.0, 5000.0}) {
    make_grid(41, 41, 1.0, 30.0, 1);
    begin_run();
    g_cut_motion.feed = feed;
    step_at(20, 20, 25);
    EXPECT_EQ(attr(20, 23) & 1u, feed >= 5000.0 ? 1u : 0u) << feed;
    EXPECT_EQ(g_work_grid.marks_state, feed >= 5000.0 ? 2 : 0);
    // Rapid interference shows in the paint and in marks_state, but raises none of these three
    // flags.
    EXPECT_EQ(g_cut_result.hit_taper + g_cut_result.hit_arbor + g_cut_result.hit_length, 0);
  }
}

TEST_F(CutRulesTest, OutputNeckSlopeRequirement) {
  // LENGTH2 neck from L1 2; material 3 above the tip at r_t + 1: k becomes 1 and T = r_n - r_t.
  make_grid(41, 41, 0.5, 30.0, 1);
  set_necked_ball_with_holder();
  g_current_tool.length.l[1] = 2.0f;
  g_current_tool.length.l[5] = 10.0f;
  g_tool_profile.neck_radius = 5.0;
  g_tool_profile.neck_radius2 = 25.0;
  g_tool_profile.neck_slope = 1.5;
  g_tool_profile.flute_clearance_radius = 3.0;
  // With no holder and the outer radius cut back to the neck's 5 mm, the neck alone can set a
  // requirement.
  g_current_tool.arbor.defined = 0;
  g_tool_profile.max_radius2 = 25.0;
  fill(-10.0f);
  g_work_grid.z[g_work_grid.index(28, 20)] = 3.0f;  // 4 mm from the tip
  g_cut_settings.arbor_check = kArborOutput;
  begin_run();
  step_at(10, 10, 0);
  // The post is 3 - 2 = 1 above L1 and 4 - 3 = 1 outside r_t, hence a slope of 1; T is 5 - 3 = 2.
  EXPECT_DOUBLE_EQ(g_req_lengths.neck_slope, 1.0);
  EXPECT_DOUBLE_EQ(g_req_lengths.taper, 2.0);
  EXPECT_FLOAT_EQ(height(28, 20), 3.0f) << "OUTPUT cuts nothing outside the flutes";
}

TEST_F(CutRulesTest, VolumeOfTheStepCountsEdgesByArea) {
  set_plain_tool(kToolFlat, 2.0, 0.0);
  g_cut_motion.tool_limit_type = 1;
  begin_run();
  // At the grid corner the radius of 1 reaches three cells; (1, 1) is 1.41 away and stays out.
  step_at(0, 0, 29);
  // Cells (0,0) quarter, (1,0) and (0,1) half: 1 mm deep.
  EXPECT_DOUBLE_EQ(g_cut_result.volume, 0.25 + 0.5 + 0.5);
  g_cut_motion.tool_limit_type = 0;
  // The stock is untouched here, so a volume of 0 cannot come from a lack of material to remove.
  step_at(10, 10, 29);
  EXPECT_EQ(g_cut_result.volume, 0.0) << "no volume without a limit or an optimising run";
}

TEST_F(CutRulesTest, WatchCellAndScreenPoints) {
  set_plain_tool(kToolFlat, 4.0, 0.0);
  g_view_projection.zoom = 2.0;
  g_view_projection.draw_step = 4;
  g_watch_cell.index = g_work_grid.index(20, 20);
  begin_run();
  step_at(20, 20, 25);
  EXPECT_EQ(g_watch_cell.flag, 0) << "never in a run without display";
  g_cut_motion.no_display = 0;
  // One mm deeper than the step before, so the watched cell changes again, now with the display
  // on.
  step_at(20, 20, 24);
  EXPECT_EQ(g_watch_cell.flag, 1);
  std::int32_t sx, sy;
  // The expected point comes from the same projection function, so this checks that the cut stores
  // the point, not the projection formula.
  view_project_int(20.0, 20.0, 24.0, sx, sy);
  const std::int64_t k = g_work_grid.index(20, 20);
  EXPECT_EQ(g_work_grid.screen[k], sx);
  EXPECT_EQ(g_work_grid.screen_y()[k], sy);
  EXPECT_FALSE(g_dirty_rect.empty());
  EXPECT_LE(g_dirty_rect.min_x, sx);
  EXPECT_GE(g_dirty_rect.max_y, sy);
}

TEST_F(CutRulesTest, BoxToCells) {
  const double tip[3] = {10.3, 20.0, 0.0};
  int x0, x1, y0, y1;
  ASSERT_EQ(cut_box_to_cells(tip, 5.0, 1.0, 100, 100, 0, 0.0, 0.0, x0, x1, y0, y1), 1);
  // The box spans 5.3 to 15.3 in X, and only cells inside it count: the low edge rounds up to 6,
  // the high edge down to 15.
  EXPECT_EQ(x0, 6);
  EXPECT_EQ(x1, 15);
  EXPECT_EQ(y0, 15);
  EXPECT_EQ(y1, 25);
  ASSERT_EQ(cut_box_to_cells(tip, 5.0, 1.0, 100, 100, 1, 0.5, 0.0, x0, x1, y0, y1), 1);
  // The previous tip was at 10.3 - 0.5 = 9.8, which rounds up to 10. Along -Y below, it was at
  // 20.5, which rounds down to 20.
  EXPECT_EQ(x0, 10) << "along +X only back to the previous tip";
  EXPECT_EQ(x1, 15);
  ASSERT_EQ(cut_box_to_cells(tip, 5.0, 1.0, 100, 100, -2, 0.0, -0.5, x0, x1, y0, y1), 1);
  EXPECT_EQ(y0, 15);
  EXPECT_EQ(y1, 20);
  EXPECT_EQ(cut_box_to_cells(tip, 5.0, 1.0, 5, 100, 0, 0.0, 0.0, x0, x1, y0, y1), 0) << "x0 beyond the grid";
  // Such a value does not fit an int, and converting it would be undefined in C++, so the box has
  // to be refused.
  const double far[3] = {-1.0e300, 0.0, 0.0};
  EXPECT_EQ(cut_box_to_cells(far, 5.0, 1.0, 100, 100, 0, 0.0, 0.0, x0, x1, y0, y1), 0);
}

TEST_F(CutRulesTest, ToolLeftOfTheGrid) {
  set_plain_tool(kToolFlat, 4.0, 0.0);
  begin_run();
  // With radius 2 the tool reaches x = 1.5: cells 0 and 1 are covered although the tip itself is
  // off the grid.
  step_at(-0.5, 10, 25);
  EXPECT_EQ(height(0, 10), 25.0f);
  EXPECT_EQ(height(1, 10), 25.0f);
  EXPECT_EQ(height(2, 10), 30.0f);
}

TEST_F(CutRulesTest, ScriberMarksBelowTheStartSurface) {
  set_plain_tool(kToolScriber, 2.0, 0.0, 2, 0.1);
  fill(10.0f);
  // The saved heights are the reference for scribing, so they are taken before the lower cell is
  // planted.
  work_undo_save();
  begin_run();
  g_work_grid.z[g_work_grid.index(21, 20)] = 9.0f;  // cut below the scribed level during the run
  g_cut_result.hit_arbor = 1;                       // left over from an earlier tool
  // The depth follows the saved surface, not the tool's Z: the level is 10 - 0.1 = 9.9 although
  // the tip goes to -1.
  move(20, 20, 0, 20, 20, -1, 1.0);
  EXPECT_FLOAT_EQ(height(20, 20), 9.9f);
  EXPECT_FLOAT_EQ(height(19, 20), 9.9f);
  EXPECT_FLOAT_EQ(height(21, 20), 9.0f);
  EXPECT_EQ(attr(20, 20), 0x04u);
  EXPECT_EQ(g_cut_result.hit_arbor, 0) << "a scriber step starts from clear results";
  EXPECT_EQ(g_cut_result.cut, 0);
  g_work_grid.attr[g_work_grid.index(20, 20)] = 0;
  move(20, 20, 0, 20, 20, -1, 1.0);
  // Measuring from the already scribed surface would have given 9.8 here.
  EXPECT_FLOAT_EQ(height(20, 20), 9.9f) << "a second pass changes nothing further";
  EXPECT_EQ(attr(20, 20), 0x04u) << "but marks again";
  g_cut_motion.motion_type = 0;
  // This cell lies within the tool radius and is back at the start height, so a feed step would
  // scribe it again.
  g_work_grid.z[g_work_grid.index(20, 19)] = 10.0f;
  move(20, 20, 0, 20, 20, -1, 1.0);
  EXPECT_FLOAT_EQ(height(20, 19), 10.0f) << "nothing on a rapid motion";
  g_cut_motion.motion_type = 1;
  g_cut_motion.feed = g_cut_settings.rapid_feedrate;
  move(20, 20, 0, 20, 20, -1, 1.0);
  EXPECT_FLOAT_EQ(height(20, 19), 10.0f) << "nothing at the rapid feed";
}

TEST_F(CutRulesTest, ScriberWithoutUndoUsesTheRunsStartSurface) {
  make_grid(41, 41, 1.0, 10.0, 4);
  set_plain_tool(kToolScriber, 2.0, 0.0, 0, 0.0);
  begin_run();
  move(20, 20, 0, 20, 20, -1, 1.0);
  EXPECT_FLOAT_EQ(height(20, 20), 10.0f);
  EXPECT_EQ(attr(20, 20), 0x01u) << "pen 0 and depth 0 only paint";
  // A paused run that goes on keeps the reference of its start.
  g_current_tool.tool.flute_length = 1.0f;
  // If the second begin_run took a new reference, this cell would be scribed to 5 - 1 = 4. With
  // the old one the level is 10 - 1 = 9, and the cell, already lower, stays at 5.
  g_work_grid.z[g_work_grid.index(21, 20)] = 5.0f;
  begin_run();
  move(20, 20, 0, 20, 20, -1, 1.0);
  EXPECT_FLOAT_EQ(height(20, 20), 9.0f);
  EXPECT_FLOAT_EQ(height(21, 20), 5.0f);
  cut_threads_stop();
}

TEST_F(CutRulesTest, RadiusToolCutsTheRingNotTheCentre) {
  // D 20, R 3, F 1 from the tool file, selected as a run selects it: the ring of arc centres at 7, lowest at
  // the tip height; the flat centre out to E = 7 - sqrt(5) at F above the tip.
  tool_tables_reset();
  machine_reset();
  test_support::TempDir dir;
  ttl_read_file(dir.write("radius.ttl", "MAGAZINE 1 RADIUS 20,3,1\n").string(), {});
  tool_select(1, 1, 0.0);
  tool_select(1, 0, g_work_grid.pitch);
  ASSERT_EQ(g_current_tool.tool.type, kToolRadius);
  // Half a mm lies between the ring's lowest point at 0 and the flat centre at 1, so the ring can
  // cut while the centre passes above the material.
  fill(0.5f);
  begin_run();
  step_at(20, 20, 0);
  EXPECT_FLOAT_EQ(height(20, 20), 0.5f) << "material below the flat centre stays";
  EXPECT_FLOAT_EQ(height(23, 20), 0.5f);
  EXPECT_FLOAT_EQ(height(27, 20), 0.0f) << "the lowest point of the ring";
  EXPECT_EQ(g_cut_result.cut, 1);
  fill(3.0f);
  step_at(20, 20, 0);
  EXPECT_FLOAT_EQ(height(20, 20), 1.0f) << "the flat centre cuts at F above the tip";
  EXPECT_FLOAT_EQ(height(24, 20), 1.0f);
  g_cut_settings.chipw_check = kCheckOutput;
  fill(2.0f);
  step_at(20, 20, 0);
  EXPECT_FLOAT_EQ(height(20, 20), 2.0f) << "OUTPUT leaves the centre standing";
  EXPECT_DOUBLE_EQ(g_req_lengths.centre_height, 1.0);
}

}  // namespace
