#include "workpiece/work_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/stl_export.h"
#include "workpiece/work_grid.h"

namespace {

void make_grid(int nx, int ny, float top, double x0 = 0, double y0 = 0) {
  work_grid_reset();
  dmf_reset();
  WorkGrid& g = g_work_grid;
  g.work_min[0] = x0;
  g.work_min[1] = y0;
  g.work_min[2] = 0;
  ASSERT_TRUE(work_grid_set_size(nx, ny, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  std::fill(g.z, g.z + g.cells, top);
  g.work_max[2] = top;
  g.work_state = 1;
}

class WorkModel : public ::testing::Test {
 protected:
  void TearDown() override { work_grid_reset(); }
  test_support::TempDir dir;
};

}  // namespace

TEST_F(WorkModel, ResampleInterpolatesAndMarksOutside) {
  // A plane z = x + 2y on a 3 x 3 grid, sampled at half a cell off.
  const float src[9] = {0, 1, 2, 2, 3, 4, 4, 5, 6};
  float dst[9];
  grid_resample(3, 3, 0, 0, 1.0, src, 3, 3, 0.5, 0.25, 1.0, dst);
  EXPECT_FLOAT_EQ(dst[0], 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(dst[1 + 3], 1.5f + 2.5f);
  EXPECT_FLOAT_EQ(dst[2], kNoMaterial);      // x = 2.5 lies beyond the source
  EXPECT_FLOAT_EQ(dst[2 * 3], kNoMaterial);  // y = 2.25 too
}

TEST_F(WorkModel, BasicModelFromDmfDirectOrResampled) {
  make_grid(5, 5, 7.0f, 10, 10);
  const auto same = (dir.path() / "same.dmf").string();
  ASSERT_EQ(dmf_write(same, 1), 1);
  make_grid(5, 5, 3.0f, 12, 10);
  const auto shifted = (dir.path() / "shifted.DMFZ").string();
  ASSERT_EQ(dmf_write(shifted, 1, true), 1);

  make_grid(5, 5, 0.0f, 10, 10);
  ASSERT_EQ(model_load(same, false), ModelLoadStatus::ok);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(g_work_grid.basic_z[k], 7.0f);
  ASSERT_EQ(model_load(shifted, false), ModelLoadStatus::ok);
  EXPECT_EQ(g_work_grid.basic_z[0], kNoMaterial);  // x = 10 is left of the model at 12..16
  EXPECT_EQ(g_work_grid.basic_z[1], kNoMaterial);
  EXPECT_EQ(g_work_grid.basic_z[2], 3.0f);
  EXPECT_EQ(g_work_grid.basic_z[4 + 4 * 5], 3.0f);
  EXPECT_EQ(model_load((dir.path() / "x.obj").string(), false), ModelLoadStatus::unknown_format);
  EXPECT_EQ(model_load((dir.path() / "none.dmf").string(), false), ModelLoadStatus::cannot_open);
  EXPECT_EQ(g_work_grid.basic_z, nullptr);
}

TEST_F(WorkModel, CompressedModelHalfAPitchOffIsResampledInMemory) {
  make_grid(5, 5, 4.0f, 10.5, 10);
  const auto shifted = (dir.path() / "half.dmfz").string();
  ASSERT_EQ(dmf_write(shifted, 1, true), 1);
  make_grid(5, 5, 0.0f, 10, 10);
  // The file is unpacked in memory: nothing appears in the current folder.
  const auto here = std::filesystem::current_path();
  test_support::TempDir cwd;
  std::filesystem::current_path(cwd.path());
  const ModelLoadStatus s = model_load(shifted, false);
  const bool empty = std::filesystem::is_empty(cwd.path());
  std::filesystem::current_path(here);
  ASSERT_EQ(s, ModelLoadStatus::ok);
  EXPECT_TRUE(empty);
  for (int iy = 0; iy < 5; ++iy) {
    EXPECT_EQ(g_work_grid.basic_z[iy * 5], kNoMaterial);  // x = 10 lies left of the model at 10.5..14.5
    for (int ix = 1; ix < 5; ++ix) EXPECT_FLOAT_EQ(g_work_grid.basic_z[ix + iy * 5], 4.0f);
  }
}

TEST_F(WorkModel, MergeAddsOrCutsAnStlModel) {
  make_grid(11, 11, 5.0f);
  g_work_grid.z[60] = 2.0f;
  const std::uint8_t rgb[3] = {0, 0, 0};
  ASSERT_EQ(work_export_mesh(kExportStlBinary, (dir.path() / "m.stl").string(), rgb), 1);
  // Workpiece 0..10 at height 1 with one cell cut to 0.5; model: the box at 5 with a pit at 2.
  make_grid(11, 11, 1.0f);
  g_work_grid.z[0] = 0.5f;
  g_work_grid.attr[0] = 0x12;
  ASSERT_EQ(model_load((dir.path() / "m.stl").string(), true), ModelLoadStatus::ok);
  model_merge_apply(1);
  EXPECT_FLOAT_EQ(g_work_grid.z[0], 5.0f);
  EXPECT_EQ(g_work_grid.attr[0], 0);
  EXPECT_FLOAT_EQ(g_work_grid.z[60], 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(g_work_grid.work_max[2]), 5.0f);
  EXPECT_EQ(g_work_grid.work_state, 2);

  // Cutting with a model whose outside has no value leaves the outside alone.
  make_grid(3, 1 + 2, 4.0f);
  ASSERT_EQ(work_merge_alloc(), 1);
  std::fill(g_work_grid.merge_z, g_work_grid.merge_z + 9, kNoMaterial);
  g_work_grid.merge_z[4] = 1.0f;
  model_merge_apply(-1);
  EXPECT_FLOAT_EQ(g_work_grid.z[4], 1.0f);
  EXPECT_FLOAT_EQ(g_work_grid.z[0], 4.0f);
}

TEST_F(WorkModel, FlipTurnsTheBlockUpsideDown) {
  make_grid(3, 2, 30.0f);
  WorkGrid& g = g_work_grid;
  for (int k = 0; k < 6; ++k) g.attr[k] = 0xFF;
  work_flip(1, false, true, false);
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(g.z[k], 10.0f);
    EXPECT_EQ(g.attr[k], 0x0E);
    EXPECT_EQ(g.line[k], 0);
  }
  make_grid(3, 2, 30.0f);
  g.z[0] = 20.0f;  // (0, 0) 10 below the top
  work_flip(1, true, true, true);
  EXPECT_FLOAT_EQ(g.z[2], 20.0f);  // moved to (2, 0), 10 mm higher than the rest
  EXPECT_FLOAT_EQ(g.z[0], 10.0f);
  make_grid(3, 2, 30.0f);
  g.z[0] = 20.0f;
  work_flip(2, true, true, true);
  EXPECT_FLOAT_EQ(g.z[3], 20.0f);  // moved to (0, 1)
}

TEST_F(WorkModel, FlipKeepsPointsWithoutMaterialEmpty) {
  make_grid(3, 2, 30.0f);
  WorkGrid& g = g_work_grid;
  g.z[0] = kNoMaterial;
  g.z[4] = 25.0f;
  work_flip(1, true, true, true);
  EXPECT_FLOAT_EQ(g.z[2], kNoMaterial);  // (0, 0) went to (2, 0) and stays empty
  EXPECT_FLOAT_EQ(g.z[4], 15.0f);        // the empty point did not count for the top: 30 + 10 - 25
  EXPECT_FLOAT_EQ(g.z[0], 10.0f);
  EXPECT_FLOAT_EQ(g.work_max[2], 30.0f);  // the top does not rise to 100000
}
