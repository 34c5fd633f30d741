/*
 * Connects a run to the writer of the optimised NC and cut data. Each step or air motion is turned
 * into an OptStep from the motion, the NC state and the current tool, and handed to the recorder,
 * while words, G92 and tool changes go straight to the writer. run_opt_open comes first and
 * run_opt_close last; both pass the outputs' errors to the log or a message.
 */
#include "shell/run/run_optimize.h"

#include "common/log.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/nc_state.h"
#include "nc/opt_output.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "workpiece/cut_step.h"
#include "workpiece/stock_query.h"
#include "workpiece/work_grid.h"

namespace {

// The queries read the origin and the tool when they are called, so they follow later changes of
// both. A grid height of 50 with origin Z 20 and shift 5 becomes 50 - 20 + 5 = 35.
OptStock stock_queries() {
  OptStock s;
  s.clear_z_along = [](const double a[3], const double b[3]) {
    const double* origin = g_nc_state.work_origin;
    const double h = stock_clear_z_along(a, b, origin);
    // The no-height answer is replaced before origin and shift are applied, which would turn it
    // into an ordinary-looking height.
    if (h <= kStockNoHeight) return -1e9;
    // A grid height as a tool-tip height in work coordinates.
    return h - origin[2] + g_current_tool.shift;
  };
  s.top_z = [] { return g_work_grid.work_max[2] - g_nc_state.work_origin[2] + g_current_tool.shift; };
  return s;
}

void report(const std::string& text) {
  if (text.empty()) return;
  if (g_run.logging) {
    log_append(" - " + text);
  } else {
    ui_message(text, ui_text("Optimize NC-Data", "NCデータ最適化"));
  }
}

// The outputs' refusals and failures; an output that could not be written fails a batch run.
void report_outputs() {
  if (g_opt_outputs.failed && (g_batch.batch_pending || g_run.logging))
    batch_mark_failed(BatchFailure::output);
  report(g_opt_outputs.error);
  // Cleared once reported, so that the report at closing does not repeat an error from opening.
  g_opt_outputs.error.clear();
}

OptStep base_step(const NcMotion& m) {
  const NcState& nc = g_nc_state;
  OptStep s;
  s.motion = m.type;
  // Inside a called level the line is counted in that level; the motion's own line is used at the
  // outermost one.
  s.nc_line = nc.in.level > 0 ? nc.in.levels[nc.in.level].line_counter : m.line;
  s.plane = std::abs(nc.plane);
  std::copy(m.move_center, m.move_center + 3, s.arc_center);
  std::copy(nc.control_point, nc.control_point + 3, s.point);
  s.programmed_feed = m.feed;
  s.pocket = g_current_tool.pocket;
  // A pointer into the current tool, not a copy: its content changes with the tool.
  s.table = &g_current_tool.optf;
  s.feed_low = g_current_tool.opt_feed_low;
  s.feed_high = g_current_tool.opt_feed_high;
  return s;
}

}  // namespace

void run_opt_open(const std::string& nc_path) {
  out_open_files(nc_path, stock_queries(), g_nc_state.control_point, g_current_tool.pocket);
  report_outputs();
}

void run_opt_step(const NcMotion& m, const CutStepResult& c, int step, double step_length_mm) {
  OptStep s = base_step(m);
  s.cut = c.cut != 0 || c.clearance != 0;
  s.dir_class = c.dir_class;
  // Volume per mm of travel: 12 over a step of 0.5 mm gives 24. A step without length gives 0
  // instead of a division by zero.
  s.cut_value = step_length_mm > 0 ? c.volume / step_length_mm : 0.0;
  s.torque_value = step_length_mm > 0 ? c.radius_volume / step_length_mm : 0.0;
  s.step = step;
  out_record_step(s);
}

void run_opt_air_motion(const NcMotion& m) {
  OptStep s = base_step(m);
  s.step = 1;
  out_record_step(s);
}

void run_opt_block_words(const NcMotion& m) {
  if (!g_settings.opt_nc || !g_opt_outputs.nc_open) return;
  // M0 is a real code, so a missing M word is negative, while S0 and T0 count as absent. Tool 3
  // with M6 and S1200 gives "T03M06S1200".
  if (m.m_code < 0 && m.s_word == 0 && m.t_value <= 0) return;
  std::string words;
  char buf[32];
  if (m.t_value > 0) {
    std::snprintf(buf, sizeof buf, "T%02d", m.t_value);
    words += buf;
  }
  if (m.m_code >= 0) {
    std::snprintf(buf, sizeof buf, "M%02d", m.m_code);
    words += buf;
  }
  if (m.s_word != 0) {
    std::snprintf(buf, sizeof buf, "S%d", m.s_word);
    words += buf;
  }
  // The pending block goes out first, or the words would take effect before the motion programmed
  // ahead of them.
  out_flush_and_reset();
  g_opt_outputs.writer.write_words(words);
}

void run_opt_g92() {
  out_write_g92(g_nc_state.control_point);
}

void run_opt_tool_change(int pocket) {
  g_opt_outputs.writer.cut_data_tool(pocket);
}

void run_opt_close(bool complete, bool open) {
  // Taken before closing. The paths are tested again afterwards, and an output whose path is empty
  // by then is not opened.
  const std::string nc = g_opt_outputs.nc_path, cut = g_opt_outputs.cut_data_path;
  const bool nc_written = g_opt_outputs.nc_open, cut_written = g_opt_outputs.cut_open;
  if (!complete) {
    out_discard_files();
    if (nc_written || cut_written)
      report(ui_text("The run did not end normally: the optimised NC data and cut data are not written.",
                     "正常終了しなかったため、最適化NCデータと切削モニタリングデータは出力しません。"));
    return;
  }
  out_close_files();
  report_outputs();
  if (!open) return;
  if (nc_written && !g_opt_outputs.nc_path.empty() && g_settings.opt_nc == 2)
    ui_services().open_default(nc, nullptr);
  if (cut_written && !g_opt_outputs.cut_data_path.empty() &&
      (g_settings.cut_data == 2 || g_settings.cut_data == 4))
    ui_services().open_default(cut, nullptr);
}
