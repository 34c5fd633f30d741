#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "shell/app/program_state.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "support/test_support.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// Runs of the real run commands without display, with the shipped example tools, default controller and
// machine, in a fresh current folder (where the result files go).
class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    reset_program_state();
    g_english = 1;
    g_no_display = 1;
    g_settings.progress_bar = 0;
    ttl_read_file((test_support::source_dir() / "examples" / "atc.ttl").string(), TtlReadOptions{});
  }
  void TearDown() override {
    run_reset();
    cut_reset();
    work_grid_reset();
    std::filesystem::current_path(previous_);
  }

  // A block over x0..x1, y0..y1 at the pitch, from Z -10 to its top at Z 0, with the pocket current; a move
  // pitch above 0 is set before the tool is chosen.
  void make_block(double x0, double y0, double x1, double y1, double pitch, int pocket = 1,
                  double move_pitch = 0) {
    work_grid_reset();
    work_setup_reset();
    WorkGrid& g = g_work_grid;
    g.work_min[0] = g.box_min[0] = x0;
    g.work_min[1] = g.box_min[1] = y0;
    g.work_min[2] = g.box_min[2] = -10;
    g.box_max[0] = x1;
    g.box_max[1] = y1;
    g.work_max[2] = g.box_max[2] = 0;
    ASSERT_TRUE(work_grid_set_size(work_points_for_span(x1 - x0, pitch), work_points_for_span(y1 - y0, pitch),
                                   pitch));
    ASSERT_EQ(work_grid_alloc(1), 1);
    g.allocated = 1;
    work_after_load();
    work_clear_line_numbers();
    work_clear_attributes();
    g.work_state = 1;
    if (move_pitch > 0) g_pitch_settings.move_pitch = move_pitch;
    tool_select(pocket, 0, pitch);
  }

  test_support::TempDir dir_;
  std::filesystem::path previous_;
};
