/*
 * Selects the NC program and, where needed, builds a workpiece around its cutting moves.
 * nc_select_command takes the name from a dialog, a drop or the command line, stores it in
 * g_nc_selection and g_nc_state, informs the host, and then decides whether a workpiece is
 * defined. nc_define_optimum_workpiece needs the path stored by then: it makes a check run over
 * that file and turns the collected extents into a grid. The batch state decides whether alarms
 * appear in a message or go to the log and end the program.
 */
#include "shell/actions/nc_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/controller_def.h"
#include "common/def_file_io.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "nc/check_run.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "display/panels.h"
#include "shell/batch/batch_status.h"
#include "shell/window/panel_refresh.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/actions/file_lookup.h"
#include "shell/run/run_reports.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_define.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

NcSelection g_nc_selection;
NcSelectionHost g_nc_selection_host;

namespace {

bool logging_batch() {
  return batch_run_logs(g_batch.run_mode) || g_batch.report_mode >= 5;
}

bool readable(const std::string& path) {
  std::FILE* f = def_open_read(path);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The command-line name resolved: as given (against the NC folder), with ".NC", then in the program folder
// (asked first).
FileLookup resolve_command_line_name(const std::string& name) {
  const std::string native = path_to_native(name);
  // A readable file keeps the name as given; otherwise path_find_existing is tried, and an empty
  // result means no match.
  auto find = [](const std::string& p) { return readable(p) ? p : path_find_existing(p); };
  std::string base = path_has_separator(native) || g_settings.nc_dir.empty()
                         ? path_absolute(native)
                         : path_join(g_settings.nc_dir, native);
  // With the NC folder "/nc" and the name "part", this tries "/nc/part", the absolute form of
  // "part" itself, "/nc/part.NC" and then "/nc/part.nc". The first match wins.
  for (const std::string& candidate : {base, path_absolute(native), base + ".NC", base + ".nc"}) {
    if (std::string f = find(candidate); !f.empty()) return {FileLookupOutcome::found, f};
  }
  for (const std::string& candidate :
       {g_app_paths.program_dir + native, g_app_paths.program_dir + native + ".NC"}) {
    const std::string f = find(candidate);
    if (f.empty()) continue;
    if (ui_ask(ui_text("Is the one of the program side folder acceptable?",
                       "プログラム側ディレクトリのものでもよいですか？"),
               name)) {
      return {FileLookupOutcome::found, f};
    }
    // A refusal ends the search at once, so the ".NC" candidate is not offered after the plain
    // name was declined.
    return {FileLookupOutcome::refused, {}};
  }
  return {FileLookupOutcome::missing, {}};
}

void missing_program(const std::string& name) {
  g_nc_state.alarm = 101;
  const bool logging = logging_batch();
  // The message box needs both a display and a run that does not log; batch_failed below is told
  // in either case.
  if (!logging && !g_no_display)
    ui_message(ui_text("The NC data does not exist.", "NCデータが存在しません"), name);
  batch_failed(BatchFailure::load, name, ui_text("The NC data does not exist.", "NCデータが存在しません"));
  if (logging) {
    // The log is closed before the host is asked to end the program.
    log_close();
    if (g_nc_selection_host.close_program) g_nc_selection_host.close_program();
  }
}

// "SELECT OPEN": the selected program goes to the external editor as the edit command does.
void open_in_editor_if_asked() {
  if (g_settings.select_open == 1 && !g_no_display) main_command_post(kCmdNcEdit);
}

}  // namespace

void nc_selection_reset() {
  g_nc_selection = NcSelection{};
}

int nc_define_optimum_workpiece() {
  NcState& nc = g_nc_state;
  // The alarm is acted on only further down, so the box and the pitch are updated even when the
  // check fails.
  const int alarm = nc_run_check(g_nc_selection.path, kCheckData);
  const NcCheckStats& st = g_nc_check;
  double min[3], max[3];
  for (int k = 0; k < 3; ++k) {
    min[k] = st.tool_min[k];
    max[k] = st.tool_max[k];
  }
  std::copy(nc.start_point, nc.start_point + 3, nc.control_point);
  ctl_work_origin(nc.work_offset_index, nc.work_origin);
  // A minimum above its maximum means that the run collected no cutting extent. If the lowest
  // programmed Z is then 20, the block's top becomes 15 and its bottom 5, before the later
  // allowances.
  if (min[0] > max[0] || min[1] > max[1]) {
    // Nothing but rapids: a block 10 mm thick, its top 5 mm below the lowest programmed point.
    for (int k = 0; k < 2; ++k) {
      min[k] = st.path_min[k];
      max[k] = st.path_max[k];
    }
    max[2] = st.path_min[2] - 5.0;
    min[2] = max[2] - 10.0;
  }
  // X and Y get the margin on both sides, so a span of 100 with a margin of 5 becomes 110. The Z
  // margin is added only to the top, in the work_define_grid call.
  min[0] -= g_settings.work_margin_mm[0];
  max[0] += g_settings.work_margin_mm[0];
  min[1] -= g_settings.work_margin_mm[1];
  max[1] += g_settings.work_margin_mm[1];
  WorkGrid& g = g_work_grid;
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = min[k];
    g.box_max[k] = max[k];
  }
  // The pitch is selected after the box is stored and before the tool and the point counts read
  // g.pitch.
  work_select_pitch();
  tool_select(g_current_tool.pocket, 0, g.pitch);
  if (alarm > 0) {
    EndMessageContext c;
    c.english = g_english != 0;
    c.nc_line = nc.motion.line;
    // A blank end-of-record character is replaced by '%' so that the message has something visible
    // to name.
    c.start_code = std::string(1, g_controller.eor == ' ' ? '%' : g_controller.eor);
    if (logging_batch()) {
      log_open(g_settings.log_dir);
      // Alarm texts are looked up 100 above the check's own number: alarm 5 uses text 105.
      log_write(g_nc_selection.path + alarm_log_text(100 + alarm, c) + "\n");
      log_close();
      // An alarm in the check of a logging run ends the program: nothing is left to run.
      if (g_nc_selection_host.close_program) g_nc_selection_host.close_program();
    } else {
      ui_message(alarm_message(100 + alarm, c), g_nc_selection.path);
    }
    return 0;
  }
  const double pitch = g.pitch;
  const int nx = work_points_for_span(max[0] - min[0], pitch);
  const int ny = work_points_for_span(max[1] - min[1], pitch);
  // The grid begins 10 below the computed bottom, which leaves material under the lowest tool
  // extent. A minimum Z of -20 gives an origin of -30.
  const double origin[3] = {min[0], min[1], min[2] - 10.0};
  if (!work_define_grid(origin, max[2] + g_settings.work_margin_mm[2], nx, ny)) return 0;
  // A start point below the new top would put the tool into the block before its first move.
  work_place_control_point(nc.control_point, 1, nullptr);
  if (g_nc_selection_host.view_after_define && !g_no_display) g_nc_selection_host.view_after_define();
  return 1;
}

int nc_select_command(int command, NcNameSource source) {
  NcSelection& sel = g_nc_selection;
  bool chosen = false;
  if (source == NcNameSource::dialog) {
    std::string path;
    if (g_nc_selection_host.open_dialog && g_nc_selection_host.open_dialog(&path)) {
      sel.path = path;
      chosen = true;
    }
  } else if (source == NcNameSource::drop) {
    // A drop must have put its name into sel.path before this call; an empty one counts as nothing
    // chosen.
    chosen = !sel.path.empty();
  } else {
    // The missing name stands in when nc_path is empty, so the search and the report still have a
    // name to work with.
    const std::string name = g_batch.nc_path.empty() ? g_batch.nc_missing_name : g_batch.nc_path;
    const FileLookup found = resolve_command_line_name(name);
    if (found.outcome != FileLookupOutcome::found) {
      if (found.outcome == FileLookupOutcome::missing) missing_program(name);
      // Leaving here comes before the per-program reset, so the earlier selection and its line
      // numbers stay as they were.
      sel.drop_pending = false;
      return 0;
    }
    sel.path = found.path;
    chosen = true;
  }
  // The per-program reset.
  g_nc_state.in.display_line = 0;
  g_nc_state.in.editor_jump_line = 0;
  g_nc_state.in.nc_line = 0;
  // A cancelled dialog ends here with the line numbers already zeroed, but with the earlier path
  // still selected.
  if (!chosen) return 0;
  g_nc_state.in.nc_path = sel.path;
  g_panel_state.status_mode = kStatusSelected;
  panel_refresh(kPanelStatus);
  // The plug-in host picks the program's path reader (-1: by its name) and reads the file's tool comments.
  if (g_nc_selection_host.reader_for) g_nc_selection_host.reader_for(-1, sel.path);
  if (g_nc_selection_host.run_items) g_nc_selection_host.run_items(true);
  sel.drop_pending = false;
  // The first selection gives 1 and each later one gives 2, which the select command uses below to
  // recognise a change of program.
  sel.selected = sel.selected == 0 ? 1 : 2;
  if (g_nc_selection_host.title && !g_no_display) g_nc_selection_host.title();
  if (g_controller.run_type_memory) nc_load_memory_program();

  // A workpiece from the command line or the same drop takes the place of the optimum one, so no
  // block is defined for it here. Once command_line_work_dropped is set, the work file alone no
  // longer counts; the other conditions still do.
  const bool work_named = g_batch.work_requested ||
                          (!g_batch.work_file.empty() && !sel.command_line_work_dropped) ||
                          g_batch.box_given || sel.drop_with_work;
  if (work_named && source != NcNameSource::dialog) {
    open_in_editor_if_asked();
    return 1;
  }
  const bool have_work = g_work_grid.allocated && g_work_grid.work_state != 0;
  bool define = false;
  // A batch run that goes on past the selection gets its block without a question.
  if (source == NcNameSource::command_line && batch_run_beyond_select(g_batch.run_mode)) {
    define = true;
  } else if (command == kCmdNcSelect) {
    if (!have_work) {
      // Without a display the question is skipped when the command line also asks for output,
      // since that output needs a workpiece.
      if (g_no_display && source == NcNameSource::command_line && g_batch.output_kind > 0) {
        define = true;
      } else if (ui_ask(ui_text("Is the most suitable work set?", "最適な被切削材をセットしますか？"),
                        sel.path)) {
        define = true;
      } else {
        ui_message(ui_text("Please Load Work.", "被切削材をLOADして下さい"), sel.path);
        return 1;
      }
    } else if (sel.selected == 2) {
      // The workpiece is kept, but its stored line numbers belong to the program selected before.
      work_clear_line_numbers();
    }
  } else if (!have_work) {
    define = true;
  } else {
    sel.command_line_work_dropped = true;
    define = ui_ask(ui_text("Do you update the work?", "被切削材を更新してよいですね？"), sel.path);
  }
  // A workpiece that could not be defined ends the command before the editor.
  if (define && !nc_define_optimum_workpiece()) return 1;
  open_in_editor_if_asked();
  return 1;
}
