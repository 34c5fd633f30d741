#include "shell/run/run_controller.h"
#include "shell/window/panel_refresh.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/log.h"
#include "common/machine_def.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/check_run.h"
#include "nc/cutter_comp.h"
#include "nc/line_input.h"
#include "nc/nc_hooks.h"
#include "nc/motion_generator.h"
#include "nc/transforms.h"
#include "platform/key_state.h"
#include "shell/app/signal_name.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_fast.h"
#include "shell/run/run_optimize.h"
#include "shell/run/run_stepping.h"
#include "shell/run/run_sync.h"
#include "shell/window/ui_notify.h"
#include "workpiece/cut_step.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

RunState g_run;
RunUi g_run_ui;

bool run_key_down(int key) {
  return g_run_ui.key_down && g_run_ui.key_down(key);
}

namespace {

void sound(const char* name, int how) {
  if (g_settings.sound && g_run_ui.sound && (run_mode_follows_steps(g_run.mode) || how == -1)) {
    g_run_ui.sound(name, how);
  }
}

std::string current_line_text() {
  std::string text = g_nc_state.in.line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

BlockRef run_current_block() {
  const NcLineInput& in = g_nc_state.in;
  BlockRef b;
  b.line = in.level > 0 ? in.levels[in.level].line_counter : g_nc_state.motion.line;
  b.text = current_line_text();
  if (in.level > 0) b.subprogram = in.levels[in.level].name;
  return b;
}

namespace {

// Only the runs that follow their steps show every block; at its end every run shows its last block, so the
// status line shows nothing from before the run (an NC line search hit).
void update_nc_pane(bool run_ended = false) {
  if (g_run_ui.nc_pane && (run_ended || run_mode_follows_steps(g_run.mode))) {
    g_run_ui.nc_pane(g_nc_state.in.display_line, current_line_text());
  }
}

InterferenceCheckModes checks_from_settings() {
  InterferenceCheckModes m;
  m.rapid = g_settings.rapid_check;
  m.arbor = g_settings.arbor_check;
  m.height = g_settings.height_check;
  m.chip = g_settings.chip_check;
  m.spindle = g_settings.spindle_check;
  m.spindle_low = g_settings.spindle_min_rpm;
  m.spindle_high = g_settings.spindle_max_rpm;
  m.rapid_feedrate = g_settings.rapid_feedrate_mm_min;
  return m;
}

bool compute_mode() {
  return g_settings.arbor_check == 1 || g_settings.height_check == 1 || g_settings.chip_check == 1;
}

RequiredSizeLine required_line() {
  RequiredSizeLine l;
  const CurrentTool& t = g_current_tool;
  l.temp_tool = t.temp_tool != 0;
  l.pocket = t.pocket;
  l.description = t.tool.name;
  l.holder_defined = t.arbor.defined || t.attachment.defined;
  l.overhang = g_req_lengths.stickout;
  l.length_type = t.length.type;
  l.length_setting = g_settings.length_type;
  l.length_third = t.length.l[2];
  l.neck_length = g_tool_profile.neck_step_height;
  l.under_neck = g_req_lengths.under_neck;
  l.taper_length = g_req_lengths.taper;
  l.flute_height = g_req_lengths.flute_height;
  l.tool_type = t.tool.type;
  l.tip_width = g_req_lengths.tip_width;
  l.centre_height = g_req_lengths.centre_height;
  return l;
}

// One tool's line of the required-size report, when the tool moved since the last line.
void write_required_line(bool abort, int end_code) {
  if (!g_run.required_open || run_mode_path_only(g_run.mode)) return;
  out_required_size_line(g_run.required, required_line(), abort, end_code);
  g_req_lengths = ReqLengths{};
}

void report_message(int end_code, const std::string& unknown_text) {
  EndMessageContext c;
  c.english = (g_english != 0);
  c.logging = g_run.logging != 0;
  c.g00_unknown = g_controller.g00_mode == 9 && !g_run.last_pure_axis_move;
  c.contact_class = g_run.contact_class;
  c.spindle_low = g_run.last_step.spindle < g_run.checks.spindle_low;
  c.start_code = std::string(1, g_controller.eor == ' ' ? '%' : g_controller.eor);
  c.column = g_nc_state.in.alarm_column;
  c.character = g_nc_state.in.alarm_char;
  // An NC alarm names the line that raised it (the motion at hand is an earlier element, under radius
  // compensation one held back before it); a missing start code and every other end name the line of the
  // motion that ended the run.
  const bool alarm_of_a_line = end_code > 100 && end_code != 103 && g_nc_state.alarm > 0;
  c.nc_line = alarm_of_a_line ? nc_level_line() : g_nc_state.motion.line;
  if (g_run.logging) {
    g_run.message = alarm_log_text(end_code, c);
    if (g_run.message.empty() && !unknown_text.empty())
      g_run.message = "(" + std::to_string(c.nc_line) + ") - " + unknown_text;
    if (!g_run.message.empty()) log_append(g_run.message);
    return;
  }
  g_run.message = alarm_message(end_code, c);
  if (g_run.message.empty()) g_run.message = unknown_text;
  if (!g_run.message.empty() && g_run_ui.message) g_run_ui.message(g_run.message, g_nc_state.in.nc_path);
}

// The note of a logging run's entry when the run was aborted: by the abort key or by the signal named.
std::string abort_log_text() {
  const char* signal = app_signal_name();
  if (!signal) return ui_text(" - Aborted (abort key).", " - 中断(中断キー)");
  return ui_text(" - Aborted (", " - 中断(") + std::string(signal) + ")" + ui_text(".", "");
}

// The end code after a run that did not end normally; an overload or a rapid interference is heard.
int end_code_after_interference() {
  RunEndFacts f;
  f.step = g_run.last_step;
  f.checks = g_run.checks;
  f.nc_alarm = g_nc_state.alarm;
  f.step_interference = g_run.last_step_interference != 0;
  f.step_limit = g_run.step_limit != 0;
  if (g_run.fast) {
    // The fast run names every taper, attachment, holder, flute-length and chip hit, whatever the modes.
    f.checks.arbor = kArborYes;
    f.checks.height = kCheckYes;
    f.checks.chip = kCheckYes;
  }
  const int code = run_end_code(f);
  if (code == kEndOverload || code == kEndRapid || code == kEndTooFast) sound("pokin", 1);
  return code;
}

// After a fast run the engine and the tool's derived radii are the normal run's again.
void leave_fast_run() {
  if (!g_run.fast) return;
  g_run.fast = 0;
  g_cut_motion.run_fast = 0;
  g_tool_select_options.run_fast = false;
  tool_derived_radii(g_work_grid.pitch);
}

void end_sequence() {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  run_read_ahead_drop();
  if (g_settings.bottom_filter == 2 && g_work_grid.z && !r.fast) {
    const float bottom = static_cast<float>(g_work_grid.work_min[2]);
    for (std::int32_t i = 0; i < g_work_grid.cells; ++i)
      g_work_grid.z[i] = std::max(g_work_grid.z[i], bottom);
  }
  run_sync_run_ended();
  nc.in.run_paused = 0;
  nc_close_program();
  if (nc_close_alarm_list() && !g_no_display && g_run_ui.open_result) g_run_ui.open_result("alarm.txt");
  cut_threads_stop();
  if (g_run_ui.draw_flush && !g_no_display) g_run_ui.draw_flush();
  update_nc_pane(true);

  const bool failed = r.last_step_interference || r.abort || nc.alarm > 0 || !nc.started;
  if (failed || run_mode_path_only(r.mode)) {
    if (r.abort) std::copy(nc.control_point, nc.control_point + 3, r.alternate_point);
    std::copy(r.start_point, r.start_point + 3, nc.control_point);
    std::copy(r.start_work_origin, r.start_work_origin + 3, nc.work_origin);
    // The side panel shows the point the tool went back to, also when the tool is not drawn.
    if (!g_no_display) panel_refresh(kPanelAxes);
  } else {
    // A run that ended normally leaves no contact for the jump key.
    g_cut_result.contact.tool_pocket = -1;
  }
  if (g_run_ui.tool_moved && g_settings.tool_display && !g_no_display) g_run_ui.tool_moved();
  if (!nc.started && nc.alarm == 0) nc.alarm = kNcAlarmNoStartCode;

  int code = kEndNormal;
  if (!r.last_step_interference && nc.alarm == 0) {
    if (!r.abort) {
      sound("", -1);
      sound("toolchg", 0);
    }
  } else {
    r.cut_state = kCutQuiet;
    if (g_settings.sound && g_run_ui.sound) g_run_ui.sound("SystemHand", 0);
    code = end_code_after_interference();
  }
  r.end_code = code;
  progress_close();
  r.cut_state = kCutQuiet;
  const RunMode mode = r.mode;
  if (mode == RunMode::result && !g_no_display && g_run_ui.draw_full) {
    r.mode = RunMode::idle;
    g_run_ui.draw_full();
    // The tool stands where the run met what ended it.
    if (g_settings.tool_display && g_cut_result.contact.tool_pocket >= 0 && g_run_ui.tool_at)
      g_run_ui.tool_at(g_cut_result.contact.position);
  }
  run_report_end(code, code != kEndNormal && (!run_mode_path_only(mode) || code > 100));

  write_required_line(r.abort, code);
  if (r.required_open) {
    const std::string path = g_run_reports.required_path;
    if (g_run_reports.required) std::fclose(g_run_reports.required);
    g_run_reports.required = nullptr;
    r.required_open = 0;
    if (!r.logging && !g_no_display && !r.request.keep_results_closed && g_run_ui.open_result) {
      g_run_ui.open_result(path);
    }
  }
  const bool limit_written = g_run_reports.limit_lines > 0;
  const std::string limit_name = g_run_reports.limit_kind == 2 ? "limitsp.txt" : "limitp.txt";
  const bool detail = g_run_reports.detail_mode;
  const bool interference_written = g_run_reports.interference != nullptr;
  run_reports_close();
  const bool may_open = !g_no_display && !r.logging && g_run_ui.open_result;
  if (may_open && limit_written && !r.request.keep_lists_closed) g_run_ui.open_result(limit_name);
  if (may_open && interference_written && !r.request.keep_results_closed) {
    g_run_ui.open_result(detail ? "interference2.txt" : "interference.txt");
  }
  if (r.optimize) run_opt_close(code == kEndNormal && !r.abort, !r.logging && !g_no_display);
  if (g_run_ui.menus) g_run_ui.menus(false);
  r.mode = RunMode::idle;
  nc.run_mode = RunMode::idle;
  r.abort = 0;
  leave_fast_run();
  if (g_run_ui.title) g_run_ui.title();
}

// Pauses before the pushed-back line: the run returns to the message loop.
void pause_run() {
  run_read_ahead_drop();
  // A run paced block by block through the map block is not redrawn at every block.
  const bool paced = run_sync_pause_begins();
  update_nc_pane();
  if (g_run_ui.menus && !paced) g_run_ui.menus(true);
  if (g_run_ui.draw_full && !g_no_display && !paced) g_run_ui.draw_full();
  g_run.pause_blink = 0;
  if (g_run.cut_state == kCutCutting) sound("aircut1", 2);
  g_run.cut_state = kCutQuiet;
  const int outside = run_sync_pause_interval();
  if (g_run_ui.arm_timer5) g_run_ui.arm_timer5(outside >= 0 ? outside : g_run.waiting ? 100 : 500);
}

void change_tool(int pocket) {
  if (!tool_pocket_valid(pocket) || !g_tool_tables.tools[pocket].defined) return;
  if (g_run.fast) {
    // The fast run keeps no limit file and no required sizes.
  } else if (g_run_reports.limit) {
    limit_log_tool_change(pocket);
  } else if (g_tool_tables.limits[pocket].type == 11 || g_tool_tables.limits[pocket].type == 12) {
    if (limit_log_open(g_tool_tables.limits[pocket].type)) limit_log_tool_change(pocket);
  }
  if (g_run.optimize) run_opt_tool_change(pocket);
  write_required_line(false, 0);
  if (run_mode_follows_steps(g_run.mode)) {
    sound("", -1);
    sound("toolchg", 0);
    sound("aircut1", 2);
    g_run.cut_state = kCutQuiet;
  }
  tool_select(pocket, 1, g_work_grid.pitch);
}

// A tool word of the block, by the machine's tool changer.
void handle_tool_word() {
  NcState& nc = g_nc_state;
  if (!nc.tool_requested) return;
  nc.tool_requested = 0;
  const int pocket = nc_atc_decide(g_machine.atc_type, nc.tool, nc.motion.m_code == 6, nc.motion.t_value > 0,
                                   g_run.prepared_pocket, tool_pocket_defined);
  if (pocket >= 0) change_tool(pocket);
}

bool setup_run(int id, const RunRequest& request) {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  r.request = request;
  const std::string path = request.nc_path.empty() ? nc.in.nc_path : request.nc_path;
  run_log_begin(request, path);
  r.optimize = 0;
  r.fast = id == kCmdRunFastSkip || id == kCmdRunFastResult;
  g_tool_select_options.run_fast = r.fast != 0;
  run_fast_forget_tool_stand();
  r.step_limit = 0;
  r.contact_class = 0;
  r.abort = 0;
  r.last_step_interference = 0;
  r.last_step = StepFacts{};
  r.end_code = 0;
  r.message.clear();
  r.checks = checks_from_settings();
  cut_settings_load();
  tool_derived_radii(g_work_grid.pitch);
  r.cut_state = kCutCutting;
  run_reports_reset();
  const bool english = (g_english != 0);
  const bool title_mode = g_no_display != 0;
  switch (id) {
    case kCmdRunReal:
    case kCmdRunSkip:
    case kCmdRunResult:
    case kCmdRunFastSkip:
    case kCmdRunFastResult:
      if (g_settings.progress_bar) {
        progress_open(progress_file_total(nc.in.nc_path), title_mode, g_settings.progress_name,
                      english ? "Cutting" : (r.fast ? "加工状況" : "加工中"));
      }
      work_undo_save();
      r.mode = run_mode_of_command(id);
      break;
    case kCmdRunOptimize:
      if (g_settings.progress_bar) {
        progress_open(progress_file_total(nc.in.nc_path), title_mode, g_settings.progress_name,
                      english ? "Optimizing" : "最適化中");
      }
      work_undo_save();
      r.mode = RunMode::result;
      r.optimize = 1;
      break;
    case kCmdRunTipPath:
    case kCmdRunPointPath:
      if (g_settings.progress_bar) {
        progress_open(
            progress_file_total(nc.in.nc_path), title_mode, g_settings.progress_name,
            english ? "Drawing Path" : (id == kCmdRunTipPath ? "指令点パス表示" : "工具先端パス表示"));
      }
      r.mode = run_mode_of_command(id);
      break;
    default:
      return false;
  }
  g_cut_motion.run_optimize = r.optimize;
  g_cut_motion.run_fast = r.fast;
  g_cut_motion.no_display = g_no_display;
  g_req_lengths = ReqLengths{};
  if (compute_mode() && !run_mode_path_only(r.mode) && !r.fast) {
    r.required.naming_mode = g_settings.length_naming;
    r.required.append = g_settings.length_append != 0;
    r.required.folder = g_settings.length_dir;
    r.required.english = english;
    r.required.arbor = g_settings.arbor_check;
    r.required.height = g_settings.height_check;
    r.required.chip = g_settings.chip_check;
    r.required_open = required_size_open(r.required, nc.in.nc_path) ? 1 : 0;
  }
  if (g_controller.run_type_memory && !r.fast) nc_load_memory_program();
  nc_reset_state();
  nc.run_mode = r.mode;
  run_sync_setup();
  std::copy(nc.control_point, nc.control_point + 3, r.start_point);
  std::copy(nc.work_origin, nc.work_origin + 3, r.start_work_origin);
  if (g_settings.cut_bands > 1 && !r.fast) cut_threads_start();
  const int limit_type = tool_pocket_valid(g_current_tool.pocket) && !r.fast
                             ? g_tool_tables.limits[g_current_tool.pocket].type
                             : 0;
  if (limit_type == 11 || limit_type == 12) limit_log_open(limit_type);
  if (!nc_open_program(path)) {
    r.nc_missing = 1;
    return false;
  }
  r.nc_missing = 0;
  if (r.optimize) run_opt_open(path);
  if (g_run_ui.menus) g_run_ui.menus(true);
  return true;
}

// The block delivered no motion to run (before the start code, a start code alone, nothing delivered).
bool block_skipped(const NcState& nc) {
  const NcMotion& m = nc.motion;
  return !nc.started || m.start_code_only || nc_lookahead_line_pending() || !m.delivered;
}

// The block sets a transform and moves nothing: the machine stays where it is and the next move starts
// there (a mirror's block re-expresses the position, it is no path).
bool transform_block(const NcState& nc) {
  const NcMotion& m = nc.motion;
  const bool mirror_block = (m.g_code == 501 || m.g_code == 511) && !m.moved;
  return nc.g92_block || nc.g68_block || mirror_block;
}

// The transformed motion ends where it starts: a line of no move (that is no reference return or G53
// block), or an arc of no length.
bool line_stands_still(const NcState& nc) {
  const NcMotion& m = nc.motion;
  const bool line = m.type == kNcRapid || m.type == kNcLine;
  double move[3];
  for (int a = 0; a < 3; ++a) move[a] = m.move_end[a] - m.move_start[a];
  return line && move[0] == 0 && move[1] == 0 && move[2] == 0 && !nc.g53_block && nc.ref_state != 2;
}
bool arc_is_empty(const NcMotion& m) {
  return (m.type == kNcArcCw || m.type == kNcArcCcw) && m.arc.length == 0 && m.arc.sweep == 0;
}

// A block read ahead: the interpreter before and after the read (it runs on as before the read until the
// block boundary takes the read up), and the progress count with them.
struct ReadAhead {
  bool pending = false;
  NcReadMark before, after;
  unsigned progress_before = 0, progress_after = 0;
};
ReadAhead g_read_ahead;

// Whether the next block may be read before the current motion's steps are checked: a run without display
// that cuts, on the main program's plain blocks, with nothing of the interpreter pending and none of the
// controller's text rules, plug-ins or hand-overs that see a block as it is read (the events are
// dispatched when the block is taken up, as after any block).
bool read_ahead_allowed() {
  const RunState& r = g_run;
  const NcState& nc = g_nc_state;
  const ControllerDef& c = g_controller;
  return g_no_display && !r.optimize && !r.fast && run_mode_cuts(r.mode) && !run_mode_path_only(r.mode) &&
         nc.started && nc.alarm == 0 && nc.in.level == 0 && nc.comp_state == 0 && nc.cycle == 80 &&
         !nc_block_pending() && nc.in.end_state == 0 && !nc.in.run_paused && nc.in.stop_mode == 0 &&
         nc.in.preread.lines.empty() && c.pre_read == 0 && c.replace.empty() && !c.code_check &&
         !c.block_skip_any && c.g00_mode == 0 && c.nc_dialect == 0 && c.is_fanuc && c.wait_mcodes.empty() &&
         !g_nc_hooks.read_path && !g_nc_hooks.editor_follow_line;
}

// Whether the motion just read would go to the stepping as the block loop takes it (no tool change, no
// transform block, no empty move, no alarm).
bool read_motion_cuts(const ReadAhead& a) {
  const NcState& nc = g_nc_state;
  const NcMotion& m = nc.motion;
  if (nc.alarm > 0 || nc.warnings.size() != a.before.warnings || block_skipped(nc) || nc.tool_requested ||
      transform_block(nc) || nc.g49_pending || nc.in.end_state != 0)
    return false;
  xf_apply_to_motion();
  return !line_stands_still(nc) && !arc_is_empty(m) && nc.alarm == 0;
}

// Takes the block read ahead up at the block boundary: the interpreter as after the read, with what the run
// changed since.
void read_ahead_take_up() {
  ReadAhead& a = g_read_ahead;
  a.pending = false;
  nc_read_redo(a.before, a.after);
  g_progress.counter.fetch_add(a.progress_after - a.progress_before, std::memory_order_relaxed);
}

}  // namespace

bool run_read_ahead() {
  ReadAhead& a = g_read_ahead;
  if (a.pending || !read_ahead_allowed() || !nc_next_line_plain()) return false;
  nc_read_mark(a.before);
  a.progress_before = progress_get();
  nc_next_motion();
  if (!read_motion_cuts(a) || !run_plan_ahead()) {
    nc_read_restore(a.before, true);
    g_progress.counter.store(a.progress_before, std::memory_order_relaxed);
    return false;
  }
  nc_read_mark(a.after);
  a.progress_after = progress_get();
  nc_read_restore(a.before, false);
  g_progress.counter.store(a.progress_before, std::memory_order_relaxed);
  a.pending = true;
  return true;
}

void run_read_ahead_drop() {
  ReadAhead& a = g_read_ahead;
  if (!a.pending) return;
  a.pending = false;
  run_plan_ahead_drop();
  // The interpreter runs on as before the read; only the read position moved.
  NcState& nc = g_nc_state;
  if (nc.in.main_file && a.before.position >= 0) std::fseek(nc.in.main_file, a.before.position, SEEK_SET);
}

namespace {

// Services at a block boundary; true when the run is to stop before the next block.
bool block_boundary_services() {
  RunState& r = g_run;
  if (!run_mode_follows_steps(r.mode) && run_key_down(g_settings.escape_key)) {
    run_raise_abort();
    return false;
  }
  if (run_mode_cuts(r.mode) && run_key_down(kRunKeyTab) && g_run_ui.draw_full && !g_no_display)
    g_run_ui.draw_full();
  if (run_mode_cuts(r.mode)) {
    if (!r.logging && !g_no_display && run_key_down(g_settings.stop_key)) {
      g_nc_state.in.stop_request = 1;
      return true;
    }
    const bool comp_alarm = g_comp.radius_alarm_pending && g_controller.radius_check_stop;
    if ((g_run_reports.pause_state == 2 || comp_alarm) && !r.optimize && !r.logging) {
      g_nc_state.in.stop_request = 1;
    }
    g_run_reports.pause_state = 0;
    if (g_watch_cell.flag) {
      g_nc_state.in.stop_request = 1;
      g_watch_cell.flag = 0;
    }
  }
  // The hand-overs to outside programs and the instance barrier.
  return run_sync_block_boundary(g_nc_state.motion.m_code) == 1;
}

// The stop decision at a block boundary: true when the run pauses before the line it has read.
bool stop_before_next_block() {
  NcState& nc = g_nc_state;
  // A pause that only a person could continue does not stop a run without display; a wait for an outside
  // program does.
  if (g_no_display && !run_sync_outside_pause()) {
    nc.in.stop_request = 0;
    return false;
  }
  if (!nc.in.stop_request && nc.in.stop_mode == 0) return false;
  if (nc_block_pending() || g_run.optimize || nc_lookahead_busy()) return false;
  if (!nc_read_line()) return false;
  nc.in.run_paused = 1;
  return nc_check_stop() != 0;
}

void block_loop(bool continuation) {
  RunState& r = g_run;
  NcState& nc = g_nc_state;
  for (;;) {
    if (continuation) {
      continuation = false;
      if (g_run_ui.menus) g_run_ui.menus(true);
      nc_next_motion();
      update_nc_pane();
    } else {
      const bool stop = block_boundary_services();
      // The block read ahead waits for a boundary that reads nothing itself.
      if (g_read_ahead.pending && (stop || r.abort || !g_no_display || run_sync_outside_pause()))
        run_read_ahead_drop();
      if (stop && !r.abort) {
        if (stop_before_next_block()) return pause_run();
        run_sync_pause_dropped();
      } else if (r.abort) {
        return end_sequence();
      } else if (stop_before_next_block()) {
        return pause_run();
      }
      if (g_read_ahead.pending) {
        // The block and its motion were read and worked out while the last motion was cut.
        read_ahead_take_up();
        update_nc_pane();
        if (g_settings.progress_bar && nc.in.level == 0) progress_update();
        if (g_settings.pump_dispatch && g_run_ui.pump) g_run_ui.pump();
        if (run_cut_motion()) return end_sequence();
        if (g_run_reports.pause_state == 1) alarm_log_interference(run_current_block());
        if (nc.in.end_state >= 2) return end_sequence();
        continue;
      }
      nc_next_motion();
      update_nc_pane();
    }
    NcMotion& m = nc.motion;
    if (nc.alarm > 0) {
      r.abort = 1;
      return end_sequence();
    }
    if (!block_skipped(nc)) {
      handle_tool_word();
      bool moves = true;
      if (transform_block(nc)) moves = false;
      if (r.optimize && nc.g92_block) run_opt_g92();
      if (moves && nc.g49_pending) {
        nc.g49_pending = 0;
        moves = false;
      }
      if (moves) {
        xf_apply_to_motion();
        if (r.optimize) run_opt_block_words(m);
        if (g_settings.progress_bar && nc.in.level == 0) progress_update();
        if (g_settings.pump_dispatch && g_run_ui.pump) g_run_ui.pump();
        if (line_stands_still(nc)) {
          std::copy(m.move_end, m.move_end + 3, nc.control_point);
          if (g_run_ui.tool_moved && g_settings.tool_display && run_mode_follows_steps(r.mode) &&
              !g_no_display)
            g_run_ui.tool_moved();
          moves = false;
        } else if (arc_is_empty(m)) {
          moves = false;
        }
      }
      if (moves && nc.alarm > 0) {
        r.abort = 1;
        return end_sequence();
      }
      if (moves && g_run_ui.draw_path && !g_no_display) g_run_ui.draw_path();
      if (moves && run_mode_path_only(r.mode)) {
        std::copy(m.move_end, m.move_end + 3, nc.control_point);
        moves = false;
      }
      if (moves && (r.fast ? run_fast_cut_motion() : run_cut_motion())) return end_sequence();
      if (g_run_reports.pause_state == 1) alarm_log_interference(run_current_block());
    }
    if (nc.in.end_state >= 2) return end_sequence();
  }
}

}  // namespace

RunMode run_mode_of_command(int id) {
  switch (id) {
    case kCmdRunReal:
      return RunMode::real;
    case kCmdRunSkip:
    case kCmdRunFastSkip:
      return RunMode::skip;
    case kCmdRunResult:
    case kCmdRunOptimize:
    case kCmdRunFastResult:
      return RunMode::result;
    case kCmdRunTipPath:
      return RunMode::tip_path;
    case kCmdRunPointPath:
      return RunMode::point_path;
    default:
      return RunMode::idle;
  }
}

RunMode run_mode_of_continuation(int id) {
  if (g_run.fast) {
    const int k = id - kCmdFastRunContinueBase;
    return k == static_cast<int>(RunMode::skip) || k == static_cast<int>(RunMode::result)
               ? static_cast<RunMode>(k)
               : RunMode::idle;
  }
  const RunMode mode = run_mode_of_command(id);
  return run_continue_command(mode) == id ? mode : RunMode::idle;
}

int run_continue_command(RunMode mode) {
  return (g_run.fast ? kCmdFastRunContinueBase : kCmdRunContinueBase) + static_cast<int>(mode);
}

bool run_active() {
  return run_mode_active(g_run.mode) || g_nc_state.in.run_paused;
}

void run_raise_abort() {
  g_run.abort = 1;
  g_run.exit_code_minus_one = g_run.request.exit_status_on_abort ? 1 : 0;
}

void run_command(int id) {
  run_command(id, RunRequest{});
}

bool run_command(int id, const RunRequest& request) {
  if (!g_work_grid.allocated || g_work_grid.work_state == 0) return false;
  g_run.grid = work_grid_view(g_work_grid);
  cut_set_model(g_run.grid);
  const bool continuation = g_nc_state.in.run_paused && run_mode_active(g_run.mode);
  if (continuation) {
    if (g_run_ui.kill_timer5) g_run_ui.kill_timer5();
    g_run.waiting = 0;
    if (const RunMode mode = run_mode_of_continuation(id); run_mode_active(mode)) g_run.mode = mode;
    g_nc_state.run_mode = g_run.mode;
    if (g_run.fast) run_fast_forget_tool_stand();
    run_reports_clear_reasons();
    block_loop(true);
    return false;
  }
  if (run_mode_active(g_run.mode)) return false;
  if (!setup_run(id, request)) {
    if (g_run.nc_missing) {
      // The NC program cannot be opened: say so and cut nothing.
      run_report_missing_program();
      progress_close();
      cut_threads_stop();
      run_reports_close();
      g_run.required_open = 0;
      leave_fast_run();
      g_run.mode = RunMode::idle;
      g_nc_state.run_mode = RunMode::idle;
    }
    return true;
  }
  if (g_nc_state.in.end_state == 2) {
    end_sequence();
  } else {
    block_loop(false);
  }
  return true;
}

void run_abort_paused() {
  if (!g_nc_state.in.run_paused || !run_mode_active(g_run.mode)) return;
  run_reports_close();
  sound("", -1);
  if (g_run_ui.kill_timer5) g_run_ui.kill_timer5();
  const bool synchronised = g_settings.sync_mode == 1;
  run_sync_abort_paused();
  if (!synchronised) panel_refresh_go_pane("\tESC");
  run_raise_abort();
  end_sequence();
}

void run_go() {
  if (!g_nc_state.in.run_paused || !run_mode_active(g_run.mode) || g_run.waiting) return;
  run_reports_clear_reasons();
  g_comp.radius_alarm_pending = 0;
  if (run_sync_go()) return;
  if (g_run_ui.kill_timer5) g_run_ui.kill_timer5();
  panel_refresh_go_pane("\tGO");
  run_command(run_continue_command(g_run.mode));
}

bool run_pause_key(int vk) {
  if (!g_nc_state.in.run_paused || !run_mode_active(g_run.mode)) return false;
  // A run that waits for an outside program takes only the abort key.
  if (g_run.waiting) {
    if (vk != g_settings.escape_key) return false;
    run_abort_paused();
    return true;
  }
  if (vk == 'G') {
    run_go();
    return true;
  }
  if (vk == g_settings.escape_key) {
    run_abort_paused();
    return true;
  }
  return false;
}

void run_timer5_tick() {
  if (!g_nc_state.in.run_paused || !run_mode_active(g_run.mode)) return;
  // The abort raised by a signal (or the close) ends a paused or waiting run.
  if (key_state_abort_raised()) return run_abort_paused();
  if (run_sync_tick_continues()) {
    if (g_run_ui.kill_timer5) g_run_ui.kill_timer5();
    run_command(run_continue_command(g_run.mode));
    return;
  }
  if (run_sync_title_frozen()) {
    // A synchronised run stands until the stop is lifted; one that waits for an outside program leaves the
    // pane as it is.
    if (!g_run.waiting) panel_refresh_go_pane("\tGO");
    return;
  }
  g_run.pause_blink ^= 1;
  panel_refresh(kPanelStops);
  if (g_run_ui.title) g_run_ui.title();
}

void run_log_begin(const RunRequest& request, const std::string& nc_path) {
  if (request.log) {
    g_run.logging = log_open(g_settings.log_dir) ? 1 : 0;
    log_write(nc_path);
  } else if (!request.exit_status_on_abort) {
    g_run.logging = 0;
  }
}

void run_report_end(int end_code, bool show_message, const std::string& unknown_text) {
  g_run.message.clear();
  if (show_message) report_message(end_code, unknown_text);
  // A logging run ended by the abort key or a signal says so in its entry.
  if (g_run.logging && g_run.abort && g_run.exit_code_minus_one) log_append(abort_log_text());
}

void run_report_missing_program() {
  const std::string text = ui_text("The NC data does not exist.", "NCデータが存在しません。");
  batch_mark_failed(BatchFailure::load);
  if (g_run.logging) {
    log_append(" - " + text);
  } else if (g_run_ui.message) {
    g_run_ui.message(text, g_nc_state.in.nc_path);
  }
  g_run.message = text;
}

void run_reset() {
  run_reports_reset();
  g_run = RunState{};
}
