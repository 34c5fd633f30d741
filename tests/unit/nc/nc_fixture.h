#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_extensions.h"
#include "nc/nc_state.h"
#include "nc/nc_trace.h"
#include "support/test_support.h"

// Interpreter tests: default definitions with numbers as written ("DECIMAL POINT" "NORMAL"), the extensions
// installed as at start-up, a program written into a fresh folder, and its trace lines.
class NcTest : public testing::Test {
 protected:
  void SetUp() override {
    controller_reset();
    machine_reset();
    tool_tables_reset();
    nc_close_program();
    nc_reset_program_buffers();
    g_nc_state = NcState{};
    nc_install_extensions();
    g_controller.decimal_point = 3;
  }
  void TearDown() override { nc_close_program(); }

  // Writes the program, opens it, resets the interpreter with the tool at start and traces the whole run.
  std::vector<std::string> trace(const std::string& program, const std::string& name = "prog.nc") {
    std::string path = dir_.write(name, program).string();
    EXPECT_TRUE(nc_open_program(path));
    g_nc_state.control_point[0] = start_[0];
    g_nc_state.control_point[1] = start_[1];
    g_nc_state.control_point[2] = start_[2];
    nc_reset_state();
    std::vector<std::string> out;
    nc_trace_run([&](const std::string& line) { out.push_back(line); }, 100000);
    return out;
  }

  // The trace lines of motions that moved the tool (FROM differs from TO).
  static std::vector<std::string> moves(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      size_t f = l.find(" from="), t = l.find(" to=");
      if (f == std::string::npos || t == std::string::npos) continue;
      size_t te = l.find(' ', t + 1);
      if (l.substr(f + 6, t - f - 6) != l.substr(t + 4, te - t - 4)) out.push_back(l);
    }
    return out;
  }

  // "TYPE to" of each moving motion, e.g. "RAPID 10.0000,10.0000,50.0000".
  static std::vector<std::string> targets(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : moves(lines)) {
      size_t t = l.find(" to=");
      size_t te = l.find(' ', t + 1);
      out.push_back(l.substr(0, l.find(' ')) + " " + l.substr(t + 4, te - t - 4));
    }
    return out;
  }

  static bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  void set_start(double x, double y, double z) {
    start_[0] = x;
    start_[1] = y;
    start_[2] = z;
  }

  test_support::TempDir dir_;
  double start_[3] = {0, 0, 0};
};
