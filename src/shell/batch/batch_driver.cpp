#include "shell/batch/batch_driver.h"

#include <algorithm>

#include "common/log.h"
#include "common/settings.h"
#include "shell/actions/def_watch.h"
#include "nc/nc_state.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/actions/cutting_report.h"
#include "shell/actions/nc_selection.h"
#include "shell/run/run_controller.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_difference_command.h"
#include "shell/actions/work_edit_commands.h"
#include "shell/actions/work_file_commands.h"
#include "shell/actions/work_offset_command.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_host.h"
#include "shell/plugins/plugin_sim_run.h"

BatchHost g_batch_host;

namespace {

bool g_closed = false;

void close_program() {
  if (g_closed) return;
  g_closed = true;
  if (g_batch_host.close_program) g_batch_host.close_program();
}

// Loads the command line's workpiece; false when it could not be loaded (the load has reported why).
bool load_work() {
  BatchRequest& b = g_batch;
  g_work_file.work_file = b.work_file;
  g_work_file.start_point_given = b.start_given != 0;
  return work_cmd_load(b.load_rotation.on ? kCmdWorkLoadSwing
                       : b.press.on       ? kCmdWorkLoadPress
                                          : kCmdWorkLoad,
                       WorkNameSource::command_line) == 1;
}

// Writes the requested output; one that is not written fails the batch (a failed write has said why).
void save_output() {
  BatchRequest& b = g_batch;
  if (b.output_kind <= 0) return;
  if (!work_cmd_save(b.output_kind, b.output_file) && batch_exit_status() == 0)
    batch_failed(BatchFailure::output, b.output_file,
                 ui_text("The output file was not written.", "出力ファイルは書き込まれませんでした。"));
  b.output_kind = 0;
}

// The edit operations of the workpiece menu (move, rotate or mirror, paint, pen removal); -1 when none is
// requested, else 1 done, 0 failed.
int run_edit_operation() {
  BatchRequest& b = g_batch;
  int done = -1;
  if (b.move_mode) {
    MoveParams& m = g_work_edit_params.move;
    std::copy(b.move_vector, b.move_vector + 3, b.move_mode == 1 ? m.shift : m.position);
    done = work_cmd_move(b.move_mode);
  } else if (b.rotate_kind) {
    done = work_cmd_rotate_mirror(b.rotate_kind);
  } else if (b.paint_kind) {
    done = b.paint_kind == 1 ? work_cmd_paint_all() : work_cmd_paint_remove();
  } else if (b.pen_removal) {
    done = work_pen_removal_valid(b.pen_removal) ? work_cmd_pen_remove(b.pen_removal) : 0;
  } else if (b.modifier_item) {
    // A modifier refused at start-up leaves its slot empty: nothing changes and the workpiece is saved.
    const int slot = b.modifier_item - 1;
    done = plugin_slot_loaded(kPluginModifier, slot) ? plugin_modifier_command(slot) : 1;
  }
  b.move_mode = b.rotate_kind = b.paint_kind = b.pen_removal = b.modifier_item = 0;
  return done;
}

int run_command_for(BatchRunMode mode) {
  BatchRequest& b = g_batch;
  // The "f" suffix asks for the fast run of skip cutting and of the result runs, "s" (slot 1 to 3) for the
  // simulator plug-in run in place of the result run.
  const bool fast = b.fast != 0;
  const int sim_slot = b.sim_slot;
  b.fast = 0;
  b.sim_slot = 0;
  switch (mode) {
    case BatchRunMode::real:
      return kCmdRunReal;
    case BatchRunMode::skip:
      return fast ? kCmdRunFastSkip : kCmdRunSkip;
    case BatchRunMode::logged_optimize:
      return kCmdRunOptimize;
    default:
      if (fast) return kCmdRunFastResult;
      return sim_slot >= 1 && sim_slot <= 3 ? kCmdSimulatorBase + sim_slot : kCmdRunResult;
  }
}

// The run of the command with the request; true when a run was set up. A simulator the command line names
// that is not loaded fails the batch: nothing was cut.
bool batch_run_command(int id, const RunRequest& request) {
  if (id < kCmdSimulatorFirst || id > kCmdSimulatorLast) return run_command(id, request);
  const int slot = id - kCmdSimulatorFirst;
  if (plugin_slot_loaded(kPluginSimulator, slot)) return plugin_sim_run(slot, request);
  batch_failed(BatchFailure::operation, request.nc_path,
               ui_text("The simulator plug-in named by the command line is not loaded; nothing was cut.",
                       "コマンドラインで指定したシミュレーションプラグインがありません。切削していません。"));
  return false;
}

// What the command line asks of its run.
RunRequest run_request_for(const BatchRequest& b) {
  RunRequest r;
  r.log = batch_run_logs(b.run_mode);
  r.exit_status_on_abort = b.exit_code_switch != 0;
  r.keep_results_closed = b.keep_results_closed != 0;
  r.keep_lists_closed = b.keep_lists_closed != 0;
  r.nc_path = b.nc_path;
  return r;
}

// The command line's difference painting against its basic model (-K).
void batch_difference() {
  const char* why = nullptr;
  BatchFailure kind = BatchFailure::operation;
  switch (work_cmd_difference(true)) {
    case DifferenceResult::done:
    case DifferenceResult::cancelled:
      return;
    case DifferenceResult::no_model:
      why = ui_text("Difference painting: no basic model is given.", "差分塗り: 基本モデルがありません。");
      break;
    case DifferenceResult::model_failed:
      kind = BatchFailure::load;
      why = ui_text("Difference painting: the basic model cannot be loaded.",
                    "差分塗り: 基本モデルを読み込めません。");
      break;
    case DifferenceResult::failed:
      why = ui_text("Difference painting failed.", "差分塗りに失敗しました。");
      break;
  }
  // The entry names the basic model; no output is written after a failed operation.
  batch_failed(kind, g_work_file.basic_model_path, why);
}

// The report after a run (/VA): written without opening it in the logging modes or when the results stay
// closed; none after an NC alarm.
void batch_report(int mode) {
  BatchRequest& b = g_batch;
  if (b.report_mode > 0 && b.report_after_run && g_nc_state.alarm <= 0 &&
      !report_command(mode >= 5 || b.keep_results_closed))
    batch_mark_failed(BatchFailure::output);
  b.report_after_run = 0;
  b.report_mode = 0;
}

}  // namespace

void batch_run() {
  BatchRequest& b = g_batch;
  g_closed = false;
  if (b.pitch_rejected) {
    ui_message(ui_text("The pitch is 0.0 or less.", "ピッチが0.0以下になっています。"),
               ui_text("Warning", "警告"));
    b.pitch_rejected = 0;
  }
  const bool operation = b.offset_kind || b.merge_mode || b.move_mode || b.rotate_kind || b.paint_kind ||
                         b.pen_removal || b.modifier_item || b.difference_requested;
  if (operation) {
    if (!load_work()) return close_program();
    b.work_requested = 0;
    if (b.offset_kind) {
      work_cmd_offset(b.offset_kind);
      b.offset_kind = 0;
    } else if (b.merge_mode) {
      g_work_file.merge_file = b.merge_file;
      // A merge that failed leaves no output: the workpiece is not the one asked for.
      if (!work_cmd_merge(b.merge_mode) && batch_exit_status() == 0)
        batch_failed(BatchFailure::operation, b.merge_file,
                     ui_text("The merge failed.", "合成できませんでした。"));
      b.merge_mode = 0;
    } else if (b.difference_requested &&
               !(b.move_mode || b.rotate_kind || b.paint_kind || b.pen_removal || b.modifier_item)) {
      batch_difference();
      b.difference_requested = 0;
    } else if (const int edit = run_edit_operation(); edit >= 0) {
      if (edit == 0)
        batch_failed(BatchFailure::operation, b.work_file,
                     ui_text("The workpiece operation failed; no output file was written.",
                             "被切削材の操作に失敗しました。出力ファイルは書き込みません。"));
    } else {
      batch_failed(BatchFailure::operation, b.work_file,
                   ui_text("This workpiece operation is not available in this version.",
                           "この被切削材の操作はこの版では使えません。"));
      b.offset_kind = b.move_mode = b.rotate_kind = b.paint_kind = b.pen_removal = b.modifier_item = 0;
      b.difference_requested = 0;
    }
    if (batch_exit_status() == 0) save_output();
    return close_program();
  }

  const BatchRunMode mode = b.run_mode;
  if (b.work_requested) {
    if (!load_work() && batch_run_logs(mode)) return close_program();
  }
  if (b.nc_requested) {
    // A program that cannot be selected leaves nothing to run; the optimum workpiece is defined once.
    if (!nc_select_command(kCmdNcSelect, NcNameSource::command_line) ||
        b.run_mode == BatchRunMode::define_work) {
      b.run_mode = BatchRunMode::none;
    }
    if ((batch_run_logs(mode) || b.report_mode >= 5) && g_nc_state.alarm > 0) {
      if (g_no_display) close_program();
      return;
    }
  }
  b.work_requested = 0;
  b.nc_requested = 0;
  if (b.report_mode > 0 && !b.report_after_run) {
    if (g_nc_state.alarm <= 0 && !g_nc_selection.path.empty() &&
        !report_command(static_cast<int>(mode) >= 5 || b.report_mode >= 5 || b.keep_results_closed))
      batch_mark_failed(BatchFailure::output);
    if (!batch_run_beyond_select(mode) && b.report_mode >= 5) return close_program();
    if (static_cast<int>(mode) >= 5 && g_nc_state.alarm > 0) return close_program();
    b.report_mode = 0;
  }
  if (batch_run_starts_run(mode)) {
    // A run whose program could not be selected has nothing to run.
    if (!g_nc_selection.path.empty() && g_nc_state.alarm == 0) {
      const RunRequest request = run_request_for(b);
      // Without display no activation shows the watch's messages: a missing definition file is logged.
      if (g_no_display) def_watch_log_missing(g_settings.log_dir);
      // The run takes the logging request: what follows (the save) no longer logs as the run did.
      const bool started = batch_run_command(run_command_for(mode), request);
      // A run that waits for an outside program goes on from the event loop; the batch goes on after it.
      if (run_active() && g_batch_host.wait_run_end) g_batch_host.wait_run_end();
      if (started && request.log) b.run_mode = BatchRunMode::none;
    }
    batch_report(std::min(static_cast<int>(mode), 5));
    if (batch_run_logs(mode)) {
      // The run's entry ends before the save, so that a failed save is an entry of its own.
      log_append("\n");
      save_output();
      log_close();
      return close_program();
    }
    save_output();
  } else if (b.output_kind > 0) {
    save_output();
    return close_program();
  }
  // A run without display always ends after its batch.
  if (g_no_display) close_program();
}
