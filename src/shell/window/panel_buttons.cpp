/*
 * Turns a press in a panel or status-line cell into its effect, and copies measuring and search
 * results into g_panel_state for drawing. A press either posts a command id, changes state in
 * place and redraws the part that shows it, or calls the run controller or the offset exchange
 * directly. The mouse handling reaches this code through the hooks set by panel_buttons_install.
 * State is written before panel_refresh is called, because the redraw receives only a part number.
 */
#include "shell/window/panel_buttons.h"

#include <algorithm>
#include <string>

#include "common/controller_def.h"
#include "common/settings.h"
#include "display/hand_tools.h"
#include "display/panel_layout.h"
#include "display/panels.h"
#include "display/stroke_points.h"
#include "display/view_pick.h"
#include "nc/nc_state.h"
#include "shell/commands/command_dispatch.h"
#include "shell/run/run_controller.h"
#include "shell/window/editor_launch.h"
#include "shell/window/panel_exchange.h"
#include "shell/window/panel_refresh.h"
#include "shell/window/view_input.h"

namespace {

void post(int id) {
  main_command_post(id);
}

// Stop cells: the mode toggles between its own and 1 (M00).
void stop_cell(int own) {
  int& mode = g_nc_state.in.stop_mode;
  // With own = 3, mode 3 becomes 1, and a second press brings 3 back; from any other mode the
  // press selects 3.
  mode = mode == own ? 1 : own;
  panel_refresh(kPanelStops);
  // The id is computed, so the stop commands must be numbered consecutively from kCmdStopNone in
  // mode order: mode 3 posts kCmdStopNone + 3.
  post(kCmdStopNone + mode);
}

// GO needs a paused run that is not waiting; ESC tests the pause alone and so acts in both cases.
bool run_paused_not_waiting() {
  return g_nc_state.in.run_paused && !g_run.waiting;
}

}  // namespace

void panel_button_press(int cell) {
  if (cell == kCellTitle) {
    open_with_editor(g_settings.ctl_editor, g_controller.path);
  } else if (cell == kCellPointHeader) {
    post(kCmdControlPoint);
  } else if (cell == kCellDCode) {
    post(kCmdToolRadiusOffsets);
  } else if (cell == kCellHCode) {
    post(kCmdToolLengthOffsets);
  } else if (cell == kCellWorkOffset) {
    post(kCmdWorkCoordinates);
  } else if ((cell >= kCellAxisLetter && cell < kCellAxisLetter + 3) ||
             (cell >= kCellAxisValue && cell < kCellAxisValue + 3)) {
    // Letters and values switch the same flag; entry 0 belongs to the axes, entry 1 to the
    // measured point.
    g_panel_state.coord_display[0] = !g_panel_state.coord_display[0];
    panel_refresh(kPanelAxes);
  } else if ((cell >= kCellMeasureLabel + kMeasurePointX && cell <= kCellMeasureLabel + kMeasurePointX + 2) ||
             (cell >= kCellMeasureValue + kMeasurePointX && cell <= kCellMeasureValue + kMeasurePointX + 2)) {
    g_panel_state.coord_display[1] = !g_panel_state.coord_display[1];
    panel_refresh(kPanelMeasure);
  } else if (cell == kCellGet || cell == kCellPut) {
    panel_exchange_press(cell == kCellGet);
  } else if (cell == kCellStopNone) {
    stop_cell(0);
  } else if (cell == kCellStopM01) {
    stop_cell(2);
  } else if (cell == kCellStopSingle) {
    stop_cell(3);
  } else if (cell == kCellStopDefine) {
    stop_cell(4);
  } else if (cell == kCellGo) {
    if (run_paused_not_waiting()) run_go();
  } else if (cell == kCellEsc) {
    if (g_nc_state.in.run_paused) run_abort_paused();
  } else if (cell == kCellStatusLabel || cell == kCellStatusValue) {
    post(kCmdNcEdit);
  } else if (cell == kCellWorkLabel) {
    post(kCmdWorkDefineTwoPoints);
  } else if (cell == kCellWorkValue) {
    post(kCmdPitch);
  }
}

void panel_buttons_show_measure() {
  PanelMeasure& m = g_panel_state.measure;
  const StrokePointList& t = g_track_points;
  m.count = t.count;
  for (int k = 0; k < 3; ++k) {
    m.point[k] = t.last[k];
    m.delta[k] = g_measure.delta[k];
  }
  m.distance = g_measure.distance;
  // The slots have a fixed order: x radius, y radius, three-point radius.
  m.radius[0] = g_measure.radius_x;
  m.radius[1] = g_measure.radius_y;
  m.radius[2] = g_measure.radius_3pt;
  m.line_search_mode = g_mouse_input.mode == kModeLineSearch;
  panel_refresh(kPanelMeasure);
}

void panel_buttons_status(int mode, const std::string& text) {
  g_panel_state.status_mode = mode;
  g_panel_state.search_text = text;
  // The line number is not a parameter: g_editor_jump_line has to be set before this call to match
  // the text.
  g_panel_state.search_line = g_editor_jump_line;
  panel_refresh(kPanelStatus);
}

void panel_buttons_install() {
  g_view_input_host.panel_press = [](int cell, int, int) { panel_button_press(cell); };
  g_view_input_host.show_measure = panel_buttons_show_measure;
  g_view_input_host.status_line = panel_buttons_status;
  g_hand_tool_hooks.work_changed = [] { panel_refresh(kPanelWork); };
}
