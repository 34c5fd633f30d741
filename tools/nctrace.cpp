// nctrace: prints what the NC interpreter makes of a program, one line per delivered motion (see
// docs/nctrace.md for the format).
//
//   nctrace [--settings FILE] [--ctl FILE] [--mtl FILE] [--ttl FILE] [--start X,Y,Z] [--skip N]...
//           [--check | --minmax] PROGRAM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_tables.h"
#include "nc/check_run.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/nc_extensions.h"
#include "nc/nc_state.h"
#include "nc/nc_trace.h"
#include "platform/number.h"

namespace {

// Returns the exit status for bad arguments, so that main can leave with "return usage()".
int usage() {
  std::fprintf(stderr,
               "usage: nctrace [--settings FILE] [--ctl FILE] [--mtl FILE] [--ttl FILE] [--start X,Y,Z] "
               "[--skip N]...\n"
               "               [--check | --minmax] PROGRAM\n");
  return 2;
}

// Takes exactly three numbers with a comma between them and nothing after the last: "10,-5,2.5"
// passes, while "1,2" and "1,2,3,4" fail. On failure out may already hold the first values, so the
// caller must not use it.
bool parse_point(const char* text, double out[3]) {
  std::string_view v(text);
  for (int a = 0; a < 3; ++a) {
    int used = 0;
    out[a] = num_atof(v, &used);
    // The count of characters used, not the value, tells a missing number from a real 0.
    if (used == 0) return false;
    v.remove_prefix(static_cast<size_t>(used));
    if (a < 2) {
      if (v.empty() || v.front() != ',') return false;
      v.remove_prefix(1);
    }
  }
  return v.empty();
}

// Starts with a space and ends without a newline, so that several keys can follow one label on a
// line.
void print3(const char* key, const double* p) {
  std::printf(" %s=%.4f,%.4f,%.4f", key, p[0], p[1], p[2]);
}

// The check run's summary: extents, lengths, times per kind and the tools used.
void print_check_summary(int mode, int alarm) {
  // These figures are the globals left by nc_run_check, so the summary must be printed after the
  // run.
  const NcCheckStats& s = g_nc_check;
  std::printf("CHECK mode=%s alarm=%d lines=%d\n", mode == kCheckData ? "data" : "minmax", alarm,
              s.lines_read);
  std::printf("EXTENTS path");
  print3("min", s.path_min);
  print3("max", s.path_max);
  std::printf("\nEXTENTS cut");
  print3("min", s.cut_min);
  print3("max", s.cut_max);
  std::printf("\n");
  if (mode != kCheckData) return;
  std::printf("LENGTH rapid=%.4f rapid_rate=%.4f feed=%.4f cutting=%.4f\n", s.rapid_length,
              s.rapid_rate_length, s.feed_length, s.cutting_length);
  // The total is motion plus extra time: 12.5 and 3 give 15.5. The cutting and noncutting times
  // are printed beside it and are not added in.
  std::printf("TIME motion=%.5f extra=%.5f cutting=%.5f noncutting=%.5f total=%.5f\n", s.motion_time,
              s.extra_time, s.cutting_time, s.noncutting_time, s.motion_time + s.extra_time);
  std::printf("FEED max=%.4f max_cut=%.4f min=%.4f spindle_max=%.4f\n", s.f_max, s.f_max_cut, s.f_min,
              s.s_max);
  for (const ToolTimeEntry& t : s.tools) {
    std::printf("TOOL pocket=%d time=%.5f cutting_length=%.4f total_length=%.4f\n", t.pocket, t.time_s,
                t.cutting_length, t.total_length);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string settings, ctl, mtl, ttl, program;
  double start[3] = {0, 0, 0};
  bool start_given = false;
  int skips[10] = {};
  bool any_skip = false;
  // 0 stands for the plain trace, which the test before the check run relies on.
  int check_mode = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that comes last without its value matches none of the value branches and ends in
    // the usage message through the test for a leading '-'.
    bool has_value = i + 1 < argc;
    if (a == "--settings" && has_value) {
      settings = argv[++i];
    } else if (a == "--ctl" && has_value) {
      ctl = argv[++i];
    } else if (a == "--mtl" && has_value) {
      mtl = argv[++i];
    } else if (a == "--ttl" && has_value) {
      ttl = argv[++i];
    } else if (a == "--start" && has_value) {
      if (!parse_point(argv[++i], start)) return usage();
      start_given = true;
    } else if (a == "--skip" && has_value) {
      int n = num_atoi(argv[++i]);
      // The digit indexes the ten entries of skips, so anything outside 0 to 9 is refused.
      if (n < 0 || n > 9) return usage();
      skips[n] = 1;
      any_skip = true;
    } else if (a == "--check" || a == "--minmax") {
      check_mode = a == "--check" ? kCheckData : kCheckMinMax;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (program.empty()) {
      program = a;
    } else {
      return usage();
    }
  }
  if (program.empty()) return usage();

  paths_init(argv[0]);
  // The tables start from their reset state, which is what stays in force for a definition file
  // that is not named.
  controller_reset();
  machine_reset();
  tool_tables_reset();
  TtlReadOptions tool_options;
  if (!settings.empty()) {
    // The settings file names the definition files (unless given here) and the start point.
    CmdlineOverrides cmd;
    cmd.settings_file = settings;
    // The names from the command line go in as overrides, and the variables are then filled again
    // from the settings that result.
    cmd.controller_file = ctl;
    cmd.machine_file = mtl;
    cmd.tool_file = ttl;
    cmd.no_display = true;
    ini_read_settings(cmd, 1);
    const Settings& s = g_settings;
    // A path already present in the settings is used as it is; otherwise the path is resolved from
    // the directory and the table name.
    ctl = !s.ctl_path.empty() ? s.ctl_path : path_resolve_def_file(s.ctl_dir, s.controller_table);
    mtl = !s.mtl_path.empty() ? s.mtl_path : path_resolve_def_file(s.mtl_dir, s.machine_table);
    ttl = !s.ttl_path.empty() ? s.ttl_path : path_resolve_def_file(s.ttl_dir, s.tool_table);
    tool_options.english = g_english != 0;
    tool_options.work_pitch = s.work_pitch_mm;
    // A point given with --start wins over the one in the settings.
    if (!start_given)
      for (int a = 0; a < 3; ++a) start[a] = s.control_point[a];
  }
  if (!ttl.empty()) ttl_read_file(ttl, tool_options);
  if (!ctl.empty()) ctl_read_file(ctl);
  if (!mtl.empty()) mtl_read_file(mtl);
  // Done after the controller reset and file read, which come earlier so that they cannot undo it.
  // It only switches skips on: --skip 3 sets entry 3 and leaves the others as the file set them.
  for (int n = 0; n < 10; ++n)
    if (skips[n]) g_controller.block_skip[n] = 1;
  if (any_skip) g_controller.block_skip_any = 1;

  nc_install_extensions();
  if (check_mode != 0) {
    for (int a = 0; a < 3; ++a) g_nc_state.control_point[a] = start[a];
    // Negative means that the program could not be opened, 0 a run without an alarm, and a
    // positive value an alarm, which gives exit status 3 after the summary.
    const int alarm = nc_run_check(program, check_mode);
    if (alarm < 0) {
      std::fprintf(stderr, "nctrace: cannot open %s\n", program.c_str());
      return 1;
    }
    print_check_summary(check_mode, alarm);
    return alarm > 0 ? 3 : 0;
  }
  if (!nc_open_program(program)) {
    std::fprintf(stderr, "nctrace: cannot open %s\n", program.c_str());
    return 1;
  }
  // The start point is put in place before nc_reset_state, so the reset already finds it there.
  for (int a = 0; a < 3; ++a) g_nc_state.control_point[a] = start[a];
  nc_reset_state();
  // Lines arrive without their newline, which is added here.
  nc_trace_run([](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  nc_close_program();
  return g_nc_state.alarm > 0 ? 3 : 0;
}
