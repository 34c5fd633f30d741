/*
 * Checks the offset of a height field, from its parts up to the commands. The first tests take the
 * kernel, the row slices and work_offset_run on plain vectors, where a single spike lets each
 * result be worked out by hand. The later ones run the shifts and offsets on the global grid and
 * also check marks, top and bottom, with an undo copy saved before each edit. Settings, hooks and
 * offset state are global too, so the fixture puts them back.
 */
#include "workpiece/work_offset.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/settings.h"
#include "cut_fixture.h"

namespace {

using namespace cut_test;

class WorkOffsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_offset_reset();
    // Zero threads means the calling thread does the work; tests that want workers ask for them.
    g_settings.offset_threads = 0;
  }
  void TearDown() override {
    work_grid_reset();
    work_setup_reset();
    work_offset_reset();
    // A hook left behind, such as the Escape one, would stop the offsets of later tests.
    g_offset_hooks = OffsetHooks{};
    g_settings = Settings{};
  }
};

// A 9 x 9 floor at 0 with one spike of 10 in the middle (point 4, 4).
std::vector<float> spike_field() {
  // Rows lie one after another, so point (ix, iy) is at ix + iy * 9.
  std::vector<float> f(81, 0.0f);
  f[4 + 4 * 9] = 10.0f;
  return f;
}

TEST_F(WorkOffsetTest, KernelWidthsAndCaps) {
  // The radius is shorter than one pitch, so no neighbour is reached and only the centre counts.
  const OffsetKernel small = offset_kernel_build(0.4, 1.0, 100, 100);
  EXPECT_EQ(small.n, 0);
  EXPECT_FLOAT_EQ(small.cap_at(0, 0), 0.4f);

  const OffsetKernel k = offset_kernel_build(2.0, 1.0, 100, 100);
  ASSERT_EQ(k.n, 2);
  // Half widths for rows 0, 1 and 2 away: 2, then sqrt(4 - 1) = 1.73 cut to 1, then 0. lower holds
  // the same widths as negative start columns.
  EXPECT_EQ(k.width, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(k.lower, (std::vector<int32_t>{-2, -1, 0}));
  EXPECT_FLOAT_EQ(k.cap_at(0, 0), 2.0f);
  // A cap is the height of the ball above a point: sqrt(4 - 1) = 1.732 one step away, sqrt(4 - 2)
  // = 1.414 on the diagonal, 0 at the full radius.
  EXPECT_FLOAT_EQ(k.cap_at(1, 0), static_cast<float>(2.0 * std::sqrt(0.75)));
  EXPECT_FLOAT_EQ(k.cap_at(1, 1), static_cast<float>(2.0 * std::sqrt(0.5)));
  EXPECT_FLOAT_EQ(k.cap_at(0, 2), 0.0f);

  // A huge offset on a small grid keeps the kernel within the grid.
  const OffsetKernel big = offset_kernel_build(1.0e6, 0.001, 8, 8);
  // The radius would be 1e9 cells; it is held to 8. The caps cover one quadrant, 0 to 8 both ways,
  // 9 * 9 = 81 values.
  EXPECT_EQ(big.n, 8);
  EXPECT_EQ(big.cap.size(), 81u);
}

TEST_F(WorkOffsetTest, SlicesSplitTheRowsEvenly) {
  const std::vector<OffsetSlice> s = offset_slices(10, 4);
  ASSERT_EQ(s.size(), 4u);
  // Bounds are i * 10 / 4 rounded down: 0, 2, 5, 7, 10. Each slice starts where the one before
  // ends, so no row is done twice or left out.
  const int expected[4][2] = {{0, 2}, {2, 5}, {5, 7}, {7, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].first_row, expected[i][0]);
    EXPECT_EQ(s[i].end_row, expected[i][1]);
    EXPECT_EQ(s[i].worker, 1);
  }
  const std::vector<OffsetSlice> caller = offset_slices(10, 0);
  ASSERT_EQ(caller.size(), 1u);
  EXPECT_EQ(caller[0].end_row, 10);
  EXPECT_EQ(caller[0].worker, 0);
}

TEST_F(WorkOffsetTest, SpikeUnderEachKernel) {
  const float r3 = static_cast<float>(2.0 * std::sqrt(0.75));  // a direct neighbour's cap
  const float r2 = static_cast<float>(2.0 * std::sqrt(0.5));   // a diagonal neighbour's cap
  const struct {
    const char* name;
    double d;
    int shape;
    // Growing takes the highest neighbour plus cap: two steps from the spike that is 10 + 0, while
    // (6, 5) is sqrt(5) away, out of reach, and gets its own 0 + 2. Shrinking takes the lowest
    // neighbour minus cap: the spike falls to 0 - 1.732, because its side neighbours undercut its
    // own 10 - 2. The flat shape uses the same reach without caps, so the floor keeps its height.
    float centre, side, diagonal, two_away, knight, far;  // (4,4) (5,4) (5,5) (6,4) (6,5) (0,0)
  } cases[] = {
      {"ball grows", 2.0, 1, 12.0f, 10.0f + r3, 10.0f + r2, 10.0f, 2.0f, 2.0f},
      {"ball shrinks", -2.0, 1, -r3, -2.0f, -2.0f, -2.0f, -2.0f, -2.0f},
      {"flat grows", 2.0, 3, 10.0f, 10.0f, 10.0f, 10.0f, 0.0f, 0.0f},
      {"flat shrinks", -2.0, 3, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const std::vector<float> in = spike_field();
    std::vector<float> out = in;
    EXPECT_EQ(work_offset_run(out.data(), in.data(), 9, 9, 1.0, c.d, c.shape, 0), 1) << c.name;
    EXPECT_FLOAT_EQ(out[4 + 4 * 9], c.centre) << c.name;
    EXPECT_FLOAT_EQ(out[5 + 4 * 9], c.side) << c.name;
    // The neighbour in Y must match the one in X, which shows that the kernel works alike across
    // rows.
    EXPECT_FLOAT_EQ(out[4 + 3 * 9], c.side) << c.name;
    EXPECT_FLOAT_EQ(out[5 + 5 * 9], c.diagonal) << c.name;
    EXPECT_FLOAT_EQ(out[6 + 4 * 9], c.two_away) << c.name;
    EXPECT_FLOAT_EQ(out[6 + 5 * 9], c.knight) << c.name;
    EXPECT_FLOAT_EQ(out[0], c.far) << c.name;
  }
}

TEST_F(WorkOffsetTest, SmallBallOffsetRaisesEveryPointAndKeepsVoids) {
  std::vector<float> in = spike_field();
  // 0.4 is below the pitch, so each point sees only itself; the void must stay exactly kNoMaterial
  // instead of rising by 0.4.
  in[2 + 7 * 9] = kNoMaterial;
  std::vector<float> out = in;
  ASSERT_EQ(work_offset_run(out.data(), in.data(), 9, 9, 1.0, 0.4, 1, 0), 1);
  for (int i = 0; i < 81; ++i) {
    if (i == 2 + 7 * 9)
      EXPECT_EQ(out[i], kNoMaterial);
    else
      EXPECT_FLOAT_EQ(out[i], in[i] + 0.4f) << i;
  }
}

TEST_F(WorkOffsetTest, SliceCountDoesNotChangeTheResult) {
  const int nx = 37, ny = 23;
  std::vector<float> in(static_cast<std::size_t>(nx) * ny);
  std::uint32_t seed = 12345;
  for (float& v : in) {
    // A fixed seed gives the same heights, 0 to 9.99, on each run; unsigned arithmetic wraps by
    // definition.
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>((seed >> 8) % 1000) / 100.0f;
  }
  for (const double d : {1.7, -1.7}) {
    for (const int shape : {1, 3}) {
      std::vector<float> reference = in;
      ASSERT_EQ(work_offset_run(reference.data(), in.data(), nx, ny, 0.5, d, shape, 1), 1);
      // Makes sure the offset did something, or the comparisons below would hold for untouched
      // copies as well.
      EXPECT_NE(reference, in);
      // 0 runs on the calling thread, and 64 asks for more slices than there are rows (23). The
      // reach of 1.7 / 0.5 = 3.4 cells crosses slice borders, so workers need input rows outside
      // their own slice.
      for (const int t : {0, 2, 4, 64}) {
        std::vector<float> out = in;
        ASSERT_EQ(work_offset_run(out.data(), in.data(), nx, ny, 0.5, d, shape, t), 1);
        EXPECT_EQ(out, reference) << "d " << d << " shape " << shape << " threads " << t;
      }
    }
  }
}

TEST_F(WorkOffsetTest, EscapeStopsTheWorkersBeforeReturning) {
  // A job of seconds: the calling thread sees Escape at its first look and stops the workers.
  const int nx = 400, ny = 400;
  std::vector<float> in(static_cast<std::size_t>(nx) * ny, 1.0f);
  std::vector<float> out = in;
  // Reports Escape as pressed from the first query on.
  g_offset_hooks.escape_down = [] { return true; };
  EXPECT_EQ(work_offset_run(out.data(), in.data(), nx, ny, 0.05, 3.0, 1, 4), 0);
  // The buffers belong to this test, so no worker may still be running once the call has returned.
  EXPECT_EQ(g_offset_run.running.load(), 0);
  EXPECT_FLOAT_EQ(out[0], 4.0f) << "the first row of a slice is done";
  // out began as a copy of in, which is why a row not reached still reads 1.
  EXPECT_FLOAT_EQ(out.back(), 1.0f) << "rows not reached keep their output";
}

TEST_F(WorkOffsetTest, ZShiftMovesEveryHeight) {
  for (const int level : {1, 4}) {  // with and without undo buffers
    make_grid(11, 11, 1.0, 30.0, level);
    WorkGrid& g = g_work_grid;
    g.z[g.index(3, 3)] = 25.0f;
    g.z[g.index(8, 1)] = kNoMaterial;
    // Paint and pen marks are set here to show that the shift clears both.
    g.attr[g.index(3, 3)] = kCellPaint | 0x06;
    g.marks_state = 2;
    work_undo_save();
    work_shift_z(2.0);
    for (int iy = 0; iy < 11; ++iy)
      for (int ix = 0; ix < 11; ++ix) {
        const float expected = ix == 3 && iy == 3 ? 27.0f : ix == 8 && iy == 1 ? kNoMaterial : 32.0f;
        EXPECT_FLOAT_EQ(height(ix, iy), expected) << ix << "," << iy << " level " << level;
        EXPECT_EQ(attr(ix, iy), 0u);
      }
    EXPECT_DOUBLE_EQ(g.work_max[2], 32.0);
    EXPECT_EQ(g.marks_state, 0);

    work_undo_save();
    // The lowest point is now (3, 3): 27 - 40 = -13. The bottom has to go down to it, or it would
    // lie above material.
    work_shift_z(-40.0);
    EXPECT_FLOAT_EQ(height(0, 0), -8.0f);
    EXPECT_DOUBLE_EQ(g.work_max[2], -8.0);
    EXPECT_DOUBLE_EQ(g.base_z, -13.0) << "lowered to the lowest height";
    EXPECT_DOUBLE_EQ(g.work_min[2], -13.0);
  }
}

TEST_F(WorkOffsetTest, ZShiftOfPaintedPointsOnly) {
  make_grid(5, 5, 1.0, 10.0);
  WorkGrid& g = g_work_grid;
  g.attr[g.index(1, 1)] = kCellPaint;
  // A pen mark alone does not count as painted: this point keeps both its height and its mark.
  g.attr[g.index(2, 1)] = 0x04;
  work_undo_save();
  work_shift_z_painted(1.5);
  EXPECT_FLOAT_EQ(height(1, 1), 11.5f);
  EXPECT_FLOAT_EQ(height(2, 1), 10.0f);
  EXPECT_EQ(attr(1, 1), 0u);
  EXPECT_EQ(attr(2, 1), 0x04u);
  EXPECT_DOUBLE_EQ(g.work_max[2], 11.5);
}

TEST_F(WorkOffsetTest, WholeOffsetWithAndWithoutUndo) {
  std::vector<float> results[2];
  int slot = 0;
  for (const int level : {1, 4}) {
    make_grid(9, 9, 1.0, 0.0, level);
    WorkGrid& g = g_work_grid;
    g.z[g.index(4, 4)] = 10.0f;
    g.attr[g.index(4, 4)] = kCellPaint;
    g.work_state = 2;
    g.marks_state = 1;
    // Level 1 runs with two workers and undo buffers, level 4 on the calling thread without them;
    // the comparison at the end covers both differences at once.
    g_settings.offset_threads = level == 1 ? 2 : 0;
    work_undo_save();
    ASSERT_EQ(work_offset_whole(2.0, 1), 1);
    EXPECT_FLOAT_EQ(height(4, 4), 12.0f);
    EXPECT_FLOAT_EQ(height(0, 0), 2.0f);
    EXPECT_DOUBLE_EQ(g.work_max[2], 12.0);
    EXPECT_EQ(g.marks_state, 0);
    EXPECT_EQ(attr(4, 4), 0u);
    results[slot++].assign(g.z, g.z + g.cells);

    work_undo_save();
    // The floor stands at 2 after the first offset, so it comes to -3, below the old bottom 0, and
    // base_z follows.
    ASSERT_EQ(work_offset_whole(-5.0, 1), 1);
    EXPECT_FLOAT_EQ(height(0, 0), -3.0f);
    EXPECT_DOUBLE_EQ(g.base_z, -3.0);
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(WorkOffsetTest, PaintedOffsets) {
  const float r3 = static_cast<float>(2.0 * std::sqrt(0.75));
  const float r2 = static_cast<float>(2.0 * std::sqrt(0.5));
  // Only painted points act as sources. With outside false just the painted points change; with
  // true their neighbours rise too. (6, 5) then gets 0 + 1.414 from the painted floor point (5, 4)
  // and not the 2 of a whole offset, since its own unpainted floor does not count.
  const struct {
    bool outside;
    float centre, painted_side, unpainted_side, two_away, knight;  // (4,4) (5,4) (3,4) (6,4) (6,5)
  } cases[] = {
      {false, 12.0f, 10.0f + r3, 0.0f, 0.0f, 0.0f},
      {true, 12.0f, 10.0f + r3, 10.0f + r3, 10.0f, r2},
  };
  for (const auto& c : cases) {
    make_grid(9, 9, 1.0, 0.0);
    WorkGrid& g = g_work_grid;
    g.z[g.index(4, 4)] = 10.0f;
    g.attr[g.index(4, 4)] = kCellPaint;
    g.attr[g.index(5, 4)] = kCellPaint;
    // This point is out of reach of the painted ones, so its height and its mark must both
    // survive.
    g.attr[g.index(0, 0)] = 0x06;
    g.work_state = 2;
    work_undo_save();
    ASSERT_EQ(c.outside ? work_offset_painted_alt(2.0, 1) : work_offset_painted(2.0, 1), 1);
    EXPECT_FLOAT_EQ(height(4, 4), c.centre) << c.outside;
    EXPECT_FLOAT_EQ(height(5, 4), c.painted_side) << c.outside;
    EXPECT_FLOAT_EQ(height(3, 4), c.unpainted_side) << c.outside;
    EXPECT_FLOAT_EQ(height(6, 4), c.two_away) << c.outside;
    EXPECT_FLOAT_EQ(height(6, 5), c.knight) << c.outside;
    EXPECT_FLOAT_EQ(height(0, 0), 0.0f);
    EXPECT_EQ(attr(4, 4), 0u) << "a changed point loses its mark";
    EXPECT_EQ(attr(0, 0), 0x06u) << "an unchanged point keeps it";
    EXPECT_DOUBLE_EQ(g.work_max[2], 12.0);
  }
}

TEST_F(WorkOffsetTest, CommandCodes) {
  // The tens digit picks the shape: 1 gives 1, 11 gives 2, 23 gives 3. The reach beyond the
  // painted points is written out per row because the last digit alone does not tell it: 2 and 22
  // have 0, 12 has 1.
  const struct {
    int code, shape, painted, outside;
  } cases[] = {{1, 1, 0, 0},  {3, 1, 1, 1},  {2, 1, 1, 0}, {11, 2, 0, 0},
               {23, 3, 1, 1}, {12, 2, 1, 1}, {22, 3, 1, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(offset_params_from_code(c.code));
    EXPECT_EQ(g_offset_params.shape, c.shape) << c.code;
    EXPECT_EQ(g_offset_params.painted_only, c.painted) << c.code;
    EXPECT_EQ(g_offset_params.outside_boundary, c.outside) << c.code;
  }
  EXPECT_FALSE(offset_params_from_code(4));
  // The 3 comes from the last row of the table, code 22; a new last row with another shape changes
  // what is expected here.
  EXPECT_EQ(g_offset_params.shape, 3) << "a bad code changes nothing";
}

}  // namespace
