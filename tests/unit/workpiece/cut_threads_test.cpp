#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cut_fixture.h"
#include "workpiece/cut_band.h"
#include "workpiece/grid_projection.h"
#include "workpiece/grid_view.h"

namespace {

using namespace cut_test;

struct StepRecord {
  CutStepResult r;
  DirtyRect rect;  // the changed cells so far
  bool operator==(const StepRecord& o) const {
    const CutStepResult& a = r;
    const CutStepResult& b = o.r;
    return rect.min_x == o.rect.min_x && rect.max_x == o.rect.max_x && rect.min_y == o.rect.min_y &&
           rect.max_y == o.rect.max_y && a.cut == b.cut && a.hit_taper == b.hit_taper &&
           a.hit_arbor == b.hit_arbor && a.hit_beyond == b.hit_beyond && a.hit_length == b.hit_length &&
           a.hit_chip == b.hit_chip && a.clearance == b.clearance && a.volume == b.volume &&
           a.radius_volume == b.radius_volume && a.dir_class == b.dir_class &&
           a.contact.min_radius == b.contact.min_radius && a.contact.min_height == b.contact.min_height &&
           a.contact.max_radius == b.contact.max_radius && a.contact.max_height == b.contact.max_height;
  }
};

struct RunOutput {
  std::vector<float> z;
  std::vector<std::uint8_t> attr;
  std::vector<std::int32_t> line;
  std::vector<std::int32_t> screen;
  std::vector<StepRecord> steps;
  DirtyRect rect;
  int marks_state = 0;
  int batches = 0;  // batches the engine cut
  ReqLengths req;   // the requirements of the OUTPUT check modes at the end
};

void record_step(int, void* user) {
  static_cast<RunOutput*>(user)->steps.push_back({g_cut_result, g_dirty_rect});
}

// How the program's moves are cut: step by step (cut_step), or a motion's steps at once (cut_motion_steps)
// with the results taken step by step; `stop_move` ends that move after `stop_step` steps (0-based index of
// the last step kept), as a run does on an interference.
struct Stepping {
  bool batch = false;
  bool overlap = false;  // the batch's later steps are cut while the earlier ones are taken
  int stop_move = -1;
  int stop_step = 0;
  int height_check = kCheckYes;
  int chipw_check = kCheckNo;
  bool interferences = true;  // holder, neck and rapid checks (their contacts)
  bool display = true;        // screen points are renewed (the changed-cells rectangle)
  bool ahead = false;         // each move's batch is laid out while the move before is taken
  bool end_at_stop = false;   // the program ends with the stopped move, as a run does
};

// Cuts a straight move from p to q in steps of at most `pitch`, as cut_straight_move does.
// The steps of a straight move from p to q of at most `pitch` each.
std::vector<CutStepPoints> move_steps(const double p[3], const double q[3], double pitch) {
  const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const int n =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / pitch)));
  std::vector<CutStepPoints> steps(static_cast<std::size_t>(n));
  double prev[3] = {p[0], p[1], p[2]};
  for (int k = 1; k <= n; ++k) {
    CutStepPoints& s = steps[static_cast<std::size_t>(k - 1)];
    for (int i = 0; i < 3; ++i) {
      s.prev[i] = prev[i];
      s.point[i] = k == n ? q[i] : p[i] + k * d[i] / n;
      prev[i] = s.point[i];
    }
    s.delta = {RunMode::real, k, s.point[0] - s.prev[0], s.point[1] - s.prev[1], s.point[2] - s.prev[2]};
  }
  return steps;
}

void cut_move(const double p[3], const double q[3], double pitch, const Stepping& how, bool stop,
              RunOutput& out) {
  const std::vector<CutStepPoints> steps = move_steps(p, q, pitch);
  const int n = static_cast<int>(steps.size());
  const int last = stop ? std::min(how.stop_step, n - 1) : n - 1;
  CutMotion& m = g_cut_motion;
  for (int k = 0; k <= last;) {
    const int taken = how.batch ? cut_motion_steps(work_grid_view(g_work_grid), m,
                                                   &steps[static_cast<std::size_t>(k)], n - k, how.overlap)
                                : 0;
    if (taken > 0) out.batches += 1;
    for (int j = 0; j < std::max(taken, 1) && k <= last; ++j, ++k) {
      const CutStepPoints& s = steps[static_cast<std::size_t>(k)];
      std::copy(s.prev, s.prev + 3, m.prev_point);
      std::copy(s.point, s.point + 3, m.control_point);
      if (taken > 0) {
        cut_motion_take(j);
        if (k == last && j + 1 < taken) cut_motion_rewind(j);
      } else {
        cut_step(work_grid_view(g_work_grid), m, s.delta);
      }
      record_step(k, &out);
    }
  }
}

struct AheadMove {
  CutMotion motion;
  std::vector<CutStepPoints> steps;
};

// Cuts the moves as a run without display does: each move's batch is laid out while the one before is
// still cut, and the threads go on to it while the steps before are taken. The stopped move ends the
// program (the next move, cut already, is undone).
void cut_moves_ahead(std::vector<AheadMove>& moves, const Stepping& how, RunOutput& out) {
  const GridView grid = work_grid_view(g_work_grid);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    AheadMove& mv = moves[i];
    const int n = static_cast<int>(mv.steps.size());
    g_cut_motion = mv.motion;
    if (i == 0) {
      ASSERT_EQ(cut_motion_steps(grid, g_cut_motion, mv.steps.data(), n, true), n);
    } else {
      cut_motion_ahead_begin();
    }
    out.batches += 1;
    if (i + 1 < moves.size()) {
      AheadMove& next = moves[i + 1];
      const int count = static_cast<int>(next.steps.size());
      ASSERT_EQ(cut_motion_steps_ahead(grid, next.motion, next.steps.data(), count), count);
    }
    const bool stop = static_cast<int>(i) == how.stop_move;
    const int last = stop ? std::min(how.stop_step, n - 1) : n - 1;
    for (int j = 0; j <= last; ++j) {
      const CutStepPoints& s = mv.steps[static_cast<std::size_t>(j)];
      std::copy(s.prev, s.prev + 3, g_cut_motion.prev_point);
      std::copy(s.point, s.point + 3, g_cut_motion.control_point);
      cut_motion_take(j);
      record_step(j, &out);
    }
    if (stop) {
      if (last + 1 < n) {
        cut_motion_rewind(last);
      } else {
        cut_motion_ahead_drop();
      }
      return;
    }
  }
}

// A program of a few hundred moves in every direction, rapid and feed, with holder, neck, flute-length and
// rapid interferences painting the grid.
RunOutput run_program(int threadnc, bool optimize, Stepping how = {}) {
  cut_reset();
  make_grid(101, 101, 0.5, 30.0, 1);
  g_cut_settings.threadnc = threadnc;
  g_cut_settings.thread_min_cells = 0;
  g_cut_settings.arbor_check = how.interferences ? kArborYes : kArborNo;
  g_cut_settings.height_check = how.height_check;
  g_cut_settings.chipw_check = how.chipw_check;
  g_cut_settings.interference = how.interferences ? 1 : 0;
  g_cut_settings.v_value_torque = 1;
  g_cut_motion.no_display = how.display ? 0 : 1;
  g_cut_motion.run_optimize = optimize;
  g_cut_settings.tool_clearance = how.interferences ? 1 : 0;
  g_cut_motion.tool_limit_type = 1;
  view_projection_set_angles(g_view_projection, 315.0, 45.0);
  g_view_projection.center[0] = 25.0;
  g_view_projection.center[1] = 25.0;
  g_view_projection.center[2] = 15.0;
  g_view_projection.screen_x = 400.5;
  g_view_projection.screen_y = 300.5;
  g_view_projection.zoom = 8.0;
  g_view_projection.draw_step = 3;
  set_necked_ball_with_holder();
  g_tool_profile.clearance_extra = 0.6;
  g_tool_profile.clearance_radius = 3.6;
  begin_run();
  cut_threads_start();
  RunOutput out;
  std::uint32_t seed = 12345;
  auto next = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
  };
  double p[3] = {25.0, 25.0, 35.0};
  std::vector<AheadMove> moves;
  for (int i = 0; i < 300; ++i) {
    double q[3] = {p[0], p[1], p[2]};
    switch (i % 6) {
      case 0:
        q[0] = next(2.0, 48.0);
        break;  // along X
      case 1:
        q[1] = next(2.0, 48.0);
        break;  // along Y
      case 2:
        q[2] = next(4.0, 29.0);
        break;  // plunge or lift
      case 3:
        q[0] = next(-3.0, 53.0);
        q[1] = next(-3.0, 53.0);
        break;  // diagonal, also off the grid
      case 4:
        q[0] = next(2.0, 48.0);
        q[1] = next(2.0, 48.0);
        q[2] = next(8.0, 30.0);
        break;
      default:
        q[0] = next(2.0, 48.0);
        break;
    }
    g_cut_motion.motion_type = (i % 11 == 0) ? 0 : 1;
    g_cut_motion.motion_line = i + 1;
    g_cut_motion.feed = 1000.0;
    if (how.ahead) {
      moves.push_back({g_cut_motion, move_steps(p, q, 0.7)});
    } else if (how.batch || how.stop_move >= 0) {
      cut_move(p, q, 0.7, how, i == how.stop_move, out);
    } else {
      cut_straight_move(p, q, 0.7, RunMode::real, record_step, &out);
    }
    std::memcpy(p, q, sizeof p);
    // Laid out ahead, the move after the stopped one is there to be undone.
    if (how.end_at_stop && how.stop_move >= 0 && i == how.stop_move + (how.ahead ? 1 : 0)) break;
  }
  if (how.ahead) cut_moves_ahead(moves, how, out);
  cut_threads_stop();
  const WorkGrid& g = g_work_grid;
  out.z.assign(g.z, g.z + g.cells);
  out.attr.assign(g.attr, g.attr + g.cells);
  out.line.assign(g.line, g.line + g.cells);
  out.screen.assign(g.screen, g.screen + 2 * static_cast<std::int64_t>(g.cells));
  out.rect = g_dirty_rect;
  out.marks_state = g.marks_state;
  out.req = g_req_lengths;
  return out;
}

// Every test leaves the engine, the grid and the tool profile as it found them, also when it fails.
void reset_engine() {
  cut_reset();
  work_grid_reset();
  tool_profile_reset();
}

class CutThreads : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { reset_engine(); }
};

class CutEngineTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_engine(); }
};
using CutThreadsStop = CutEngineTest;
using CutThreadsOutput = CutEngineTest;
using CutThreadsFallback = CutEngineTest;

TEST_P(CutThreads, EveryBandCountGivesTheSameWorkpiece) {
  const bool optimize = GetParam();
  const RunOutput ref = run_program(0, optimize);
  int painted = 0, hits = 0;
  for (std::uint8_t a : ref.attr) painted += a & 1;
  for (const StepRecord& s : ref.steps) hits += s.r.hit_arbor + s.r.hit_taper + s.r.hit_length;
  ASSERT_GT(painted, 100) << "the program must paint interferences to be a test of the band borders";
  ASSERT_GT(hits, 10);
  int clearance = 0;
  for (const StepRecord& s : ref.steps) clearance += s.r.clearance != 0;
  ASSERT_GT(clearance, 5) << "rapid moves (and an optimising run) classify the clearance";
  for (int n : {1, 2, 3, 8}) {
    const RunOutput out = run_program(n, optimize);
    EXPECT_EQ(std::memcmp(out.z.data(), ref.z.data(), ref.z.size() * sizeof(float)), 0) << n << " bands";
    EXPECT_TRUE(out.attr == ref.attr) << n << " bands";
    EXPECT_TRUE(out.line == ref.line) << n << " bands";
    EXPECT_TRUE(out.screen == ref.screen) << n << " bands";
    ASSERT_EQ(out.steps.size(), ref.steps.size());
    for (std::size_t i = 0; i < ref.steps.size(); ++i) {
      ASSERT_TRUE(out.steps[i] == ref.steps[i]) << n << " bands, step " << i;
    }
    EXPECT_EQ(out.marks_state, ref.marks_state);
  }
}

void expect_same(const RunOutput& out, const RunOutput& ref, const char* what, int n) {
  EXPECT_TRUE(out.z == ref.z) << what << n;
  EXPECT_TRUE(out.attr == ref.attr) << what << n;
  EXPECT_TRUE(out.line == ref.line) << what << n;
  EXPECT_TRUE(out.screen == ref.screen) << what << n;
  ASSERT_EQ(out.steps.size(), ref.steps.size()) << what << n;
  for (std::size_t i = 0; i < ref.steps.size(); ++i)
    ASSERT_TRUE(out.steps[i] == ref.steps[i]) << what << n << ", step " << i;
  EXPECT_EQ(out.marks_state, ref.marks_state) << what << n;
  EXPECT_EQ(out.rect.min_x, ref.rect.min_x);
  EXPECT_EQ(out.rect.max_y, ref.rect.max_y);
}

TEST_P(CutThreads, AMotionsStepsCutAtOnceGiveTheSameWorkpieceAndStepResults) {
  const bool optimize = GetParam();
  const RunOutput ref = run_program(0, optimize);
  // With overlap the results of the first chunks are taken while the threads cut the later ones; with
  // display, paint bits that cross a band's edge have the batch cut again after some steps were taken.
  for (bool overlap : {false, true}) {
    for (int n : {2, 3, 8, 15}) {
      Stepping how;
      how.batch = true;
      how.overlap = overlap;
      const RunOutput out = run_program(n, optimize, how);
      EXPECT_GT(out.batches, 200) << n << " threads";
      expect_same(out, ref, overlap ? "overlapping batches, threads " : "batches, threads ", n);
    }
  }
  // Without display the bands of most steps only cut cells and keep their small records.
  Stepping dark;
  dark.display = false;
  const RunOutput dark_ref = run_program(0, optimize, dark);
  for (bool overlap : {false, true}) {
    for (int n : {3, 8}) {
      Stepping how = dark;
      how.batch = true;
      how.overlap = overlap;
      expect_same(run_program(n, optimize, how), dark_ref, "batches without display, threads ", n);
    }
  }
  // No workers: every step goes through cut_step.
  Stepping how;
  how.batch = true;
  const RunOutput alone = run_program(0, optimize, how);
  expect_same(alone, ref, "no workers ", 0);
  EXPECT_EQ(alone.batches, 0);
}

TEST_F(CutThreadsStop, AMotionEndedMidWayLeavesTheWorkpieceOfItsStepsSoFar) {
  // Move 45 (17 steps) runs diagonally through the holder's reach; it ends after steps 0 .. k (first,
  // middle, last). Move 135 (70 steps) runs diagonally through the stock: without interferences and
  // display no paint bit crosses a band's edge, and an overlapping batch is still being cut when the
  // move ends early.
  struct Case {
    int move, k;
    bool quiet;
  };
  for (const Case& t : {Case{45, 0, false}, Case{45, 7, false}, Case{45, 1000, false}, Case{135, 3, true},
                        Case{135, 30, true}}) {
    const int k = t.k;
    Stepping one;
    one.stop_move = t.move;
    one.stop_step = k;
    one.interferences = !t.quiet;
    one.display = !t.quiet;
    const RunOutput ref = run_program(0, false, one);
    for (int n : {3, 8}) {
      for (bool overlap : {false, true}) {
        Stepping how = one;
        how.batch = true;
        how.overlap = overlap;
        const RunOutput out = run_program(n, false, how);
        EXPECT_GT(out.batches, 200);
        expect_same(out, ref, "stopped move, threads ", n);
      }
    }
  }
}

TEST_F(CutThreadsStop, ABatchLaidOutAheadCutsAsTheMovesInTurnAndIsUndoneWithAStop) {
  // Without a stop every move is cut ahead. Move 45 runs through the holder's reach: a stop at its first or
  // a middle step comes while its batch may still be cut; a stop at the last step of move 44 comes when
  // move 45's batch has started, and its cuts must go.
  struct Case {
    int move, k;
  };
  for (const Case& t : {Case{-1, 0}, Case{45, 0}, Case{45, 7}, Case{44, 1000}}) {
    for (const bool quiet : {false, true}) {
      Stepping one;
      one.stop_move = t.move;
      one.stop_step = t.k;
      one.end_at_stop = true;
      one.interferences = !quiet;
      one.display = !quiet;
      const RunOutput ref = run_program(0, false, one);
      for (int n : {3, 8}) {
        Stepping how = one;
        how.ahead = true;
        const RunOutput out = run_program(n, false, how);
        expect_same(out, ref, "moves laid out ahead, threads ", n);
      }
    }
  }
}

TEST_F(CutThreadsOutput, TheOutputCheckModesGiveTheSameRequirements) {
  // Without interferences and display no step records a contact or a changed screen point: the
  // requirements are all a band has to tell.
  Stepping one;
  one.display = false;
  one.height_check = kCheckOutput;
  one.chipw_check = kCheckOutput;
  one.interferences = false;
  const RunOutput ref = run_program(0, false, one);
  ASSERT_GT(ref.req.flute_height, 0.0) << "the program must cut above the flutes to be a test";
  for (int n : {3, 8}) {
    Stepping how = one;
    how.batch = true;
    const RunOutput out = run_program(n, false, how);
    EXPECT_GT(out.batches, 200);
    expect_same(out, ref, "OUTPUT checks, threads ", n);
    EXPECT_EQ(out.req.flute_height, ref.req.flute_height);
    EXPECT_EQ(out.req.tip_width, ref.req.tip_width);
  }
}

bool refuse_band_one(int band) {
  return band == 1;
}

TEST_F(CutThreadsFallback, RefusedWorkerLeavesItsBandToTheCaller) {
  const RunOutput ref = run_program(0, false);
  cut_detail::g_refuse_worker_start = refuse_band_one;
  const RunOutput out = run_program(4, false);
  cut_detail::g_refuse_worker_start = nullptr;
  EXPECT_TRUE(out.z == ref.z);
  EXPECT_TRUE(out.attr == ref.attr);
  EXPECT_TRUE(out.steps == ref.steps);
  g_cut_settings.threadnc = 4;
  cut_detail::g_refuse_worker_start = refuse_band_one;
  cut_threads_start();
  cut_detail::g_refuse_worker_start = nullptr;
  EXPECT_EQ(cut_threads_running(), 2);
}

// Feed moves only, and an optimising run in which every step classifies the clearance.
INSTANTIATE_TEST_SUITE_P(Runs, CutThreads, ::testing::Values(false, true));

}  // namespace
