/*
 * Checks how a workpiece is set up and what works on it as a whole: the choice of pitch, the
 * exchange with the undo copy, the volume difference, thinning and sharing with a peer. Most tests
 * get a filled grid from the shared fixture's make_grid, change heights directly and then call one
 * operation. An undo swap exchanges two generations, so a second swap brings the edited state
 * back, and several tests rely on that.
 */
#include "workpiece/work_setup.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "cut_fixture.h"
#include "workpiece/grid_projection.h"

namespace {

using namespace cut_test;

class WorkSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_grid_reset();
    work_setup_reset();
  }
  void TearDown() override {
    work_grid_reset();
    work_setup_reset();
    // The hooks may point at local arrays of a test that has ended.
    g_work_hooks = WorkHooks{};
  }
};

TEST_F(WorkSetupTest, AutomaticPitchChoice) {
  // A pitch fits when the points in X times those in Y stay within the budget: 101 * 101 = 10201
  // is under 20000, 201 * 201 = 40401 is not. A budget of exactly 40401 is still enough for 0.5.
  const struct {
    double box;
    int budget;
    double min_pitch;
    double expected;
  } cases[] = {
      {100.0, 20000, 0.0, 1.0},                            // 101 x 101 fits, 0.5 would need 201 x 201
      {100.0, 40401, 0.0, 0.5},  {10.0, 20000, 0.2, 0.2},  // the automatic 0.1 is raised to the minimum
      {1.0e6, 20000, 0.0, 0.77},                           // nothing fits: the setting keeps its value
      {100.0, 0, 0.0, 1.0},                                // no budget means 20000
  };
  for (const auto& c : cases) {
    g_pitch_settings = WorkPitchSettings{};
    g_pitch_settings.pitch_auto = true;
    // An odd value that the automatic choice would not give, so the fallback can be told from a
    // real choice.
    g_pitch_settings.pitch_setting = 0.77;
    g_pitch_settings.auto_cells = c.budget;
    g_pitch_settings.min_pitch = c.min_pitch;
    g_pitch_settings.move_auto = true;
    g_pitch_settings.move_factor = 2.0;
    g_work_grid.box_min[0] = g_work_grid.box_min[1] = 0.0;
    g_work_grid.box_max[0] = g_work_grid.box_max[1] = c.box;
    work_select_pitch();
    EXPECT_DOUBLE_EQ(g_work_grid.pitch, c.expected) << c.box << " " << c.budget;
    EXPECT_DOUBLE_EQ(g_pitch_settings.move_pitch, 2.0 * c.expected);
  }
  g_pitch_settings = WorkPitchSettings{};
  g_pitch_settings.pitch_setting = 0.3;
  work_select_pitch();
  EXPECT_DOUBLE_EQ(g_work_grid.pitch, 0.3) << "without AUTO the setting is the pitch";
  EXPECT_EQ(work_points_for_span(100.0, 1.0), 101);
  // A span of 0 still gives the two points a grid needs; a count too large to hold gives 0.
  EXPECT_EQ(work_points_for_span(0.0, 1.0), 2);
  EXPECT_EQ(work_points_for_span(1.0e300, 0.001), 0);
}

TEST_F(WorkSetupTest, NewGridIsSetUp) {
  make_grid(101, 101, 1.0, 30.0, 1);
  EXPECT_EQ(g_work_grid.work_state, 1);
  EXPECT_EQ(height(0, 0), 30.0f);
  EXPECT_EQ(height(100, 100), 30.0f);
  // One more than the 10201 cells, so the index matches no cell of the grid.
  EXPECT_EQ(g_watch_cell.index, 101 * 101 + 1);
  EXPECT_DOUBLE_EQ(g_view_projection.eye, 1000.0);
}

TEST_F(WorkSetupTest, TwoSwapsRestoreAllButLineNumbers) {
  make_grid(101, 101, 1.0, 30.0, 1);
  double control[3] = {1, 2, 3};
  double origin[3] = {4, 5, 6};
  g_work_hooks.control_point = control;
  g_work_hooks.work_origin = origin;
  work_undo_save();
  WorkGrid& g = g_work_grid;
  g.z[5] = 12.0f;
  g.attr[5] = 0x16;
  g.line[5] = 77;
  g.work_state = 2;
  g.marks_state = 2;
  control[0] = 50.0;
  origin[2] = -1.0;
  // Copied by value, because after a swap g.z no longer shows these heights.
  const std::vector<float> cut(g.z, g.z + g.cells);

  work_undo_swap();
  EXPECT_EQ(g.z[5], 30.0f);
  EXPECT_EQ(g.attr[5], 0);
  EXPECT_EQ(g.work_state, 1);
  EXPECT_EQ(g.marks_state, 0);
  EXPECT_EQ(control[0], 1.0);
  EXPECT_EQ(origin[2], 6.0);
  EXPECT_EQ(g.line[5], 0);

  // Set between the swaps: the second one must clear the line number rather than carry it along.
  g.line[5] = 99;
  work_undo_swap();
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), g.z));
  EXPECT_EQ(g.attr[5], 0x16);
  EXPECT_EQ(g.work_state, 2);
  EXPECT_EQ(g.marks_state, 2);
  EXPECT_EQ(control[0], 50.0);
  EXPECT_EQ(origin[2], -1.0);
  EXPECT_EQ(g.line[5], 0) << "line numbers are not part of the backup";
}

TEST_F(WorkSetupTest, SwapWithoutUndoBuffersDoesNothing) {
  make_grid(11, 11, 1.0, 30.0, 4);
  // Without undo buffers there is nothing to exchange, so the edited height and the live array
  // must both stay.
  g_work_grid.z[3] = 1.0f;
  work_undo_swap();
  EXPECT_EQ(g_work_grid.z[3], 1.0f);
  EXPECT_EQ(g_work_grid.z, g_work_grid.z_a);
}

TEST_F(WorkSetupTest, VolumeAgainstTheUndoCopy) {
  const struct {
    std::vector<int> lowered;
    double volume;
  } cases[] = {{{4}, -2.0}, {{0}, -0.5}, {{8}, -0.5}, {{1}, -1.0}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}, -8.0}};
  // A point counts with the share of cells around it: a middle point lowered by 2 removes 2, an
  // edge point half of that, a corner a quarter. All nine give 4 cells * 2 = 8.
  for (const auto& c : cases) {
    make_grid(3, 3, 1.0, 30.0, 1);
    work_cut_volume();
    EXPECT_EQ(g_work_volume_change, 0.0) << "right after the undo copy";
    for (int i : c.lowered) g_work_grid.z[i] -= 2.0f;
    work_cut_volume();
    EXPECT_DOUBLE_EQ(g_work_volume_change, c.volume);
    work_undo_swap();
    work_cut_volume();
    EXPECT_DOUBLE_EQ(g_work_volume_change, -c.volume) << "one swap changes the sign";
    work_undo_swap();
    work_cut_volume();
    EXPECT_DOUBLE_EQ(g_work_volume_change, c.volume);
  }
}

TEST_F(WorkSetupTest, ThinningKeepsEveryKthPoint) {
  for (int keep : {0, 1}) {
    make_grid(11, 11, 1.0, 30.0, 1);
    WorkGrid& g = g_work_grid;
    for (int iy = 0; iy < 11; ++iy)
      for (int ix = 0; ix < 11; ++ix) g.z[g.index(ix, iy)] = static_cast<float>(ix + 100 * iy);
    // Of 11 points, 0, 3, 6 and 9 stay; keeping the last adds point 10 as a fifth.
    g_thin_settings.factor = 3;
    g_thin_settings.keep_last_x = keep;
    g_thin_settings.keep_last_y = keep;
    work_coarsen();
    const int n = keep ? 5 : 4;
    EXPECT_EQ(g.nx, n);
    EXPECT_EQ(g.ny, n);
    EXPECT_DOUBLE_EQ(g.pitch, 3.0);
    // The thinned grid has one pitch throughout, so with five points the limit is 12, although the
    // last column holds the heights from X = 10.
    EXPECT_DOUBLE_EQ(g.work_max[0], (n - 1) * 3.0);
    EXPECT_EQ(g.z[1], 3.0f);
    EXPECT_EQ(g.z[3], 9.0f);
    // Point (1, 1) of the new grid is (3, 3) of the old one: 3 + 100 * 3.
    EXPECT_EQ(g.z[n + 1], 303.0f);
    if (keep) {
      EXPECT_EQ(g.z[4], 10.0f) << "the last column is kept";
    }
  }
}

TEST_F(WorkSetupTest, ShareModeKeepsThePeersViewLive) {
  make_grid(11, 11, 1.0, 30.0, 1, "morvex_test_share" + std::to_string(getpid()));
  ASSERT_TRUE(g_work_grid.shm_z.is_open());
  EXPECT_EQ(g_work_grid.work_state, 2) << "a shared workpiece is never uniform";
  SharedMemory peer;
  // The size is that of the heights: 4 bytes for each of the 121 points.
  ASSERT_TRUE(peer.open(g_work_grid.share_name + "_TOP", 4 * 121));
  float* seen = static_cast<float*>(peer.data());
  EXPECT_EQ(seen[7], 30.0f);
  g_work_grid.z[7] = 10.0f;
  EXPECT_EQ(seen[7], 10.0f);
  // The peer has mapped this one buffer, so the swap must bring the old heights into it;
  // exchanging pointers alone would leave the peer with the cut state.
  work_undo_swap();
  EXPECT_EQ(g_work_grid.z, g_work_grid.z_a) << "the live generation stays in the shared buffer";
  EXPECT_EQ(seen[7], 30.0f);
  work_undo_swap();
  EXPECT_EQ(seen[7], 10.0f);
  // Kept before the reset, because the names are removed after the grid is gone.
  const std::string name = g_work_grid.share_name;
  work_grid_reset();
  for (const char* s : {"_TOP", "_TOPC", "_TOPN"}) shared_memory_remove(name + s);
}

}  // namespace
