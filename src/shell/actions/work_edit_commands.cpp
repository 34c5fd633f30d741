/*
 * Carries out the workpiece menu's edits on g_work_grid. Apart from the discoloration band, the
 * commands first require a workpiece; they take parameters from a dialog or an argument, call the
 * grid edit and refresh the view through the host hooks. Where a command saves an undo copy
 * itself, it does so before the edit. Choices are remembered in g_work_edit_params,
 * g_thin_settings or g_settings. Without a display the sound, cursor and redraw helpers do
 * nothing, so commands can call them freely.
 */
#include "shell/actions/work_edit_commands.h"

#include <algorithm>
#include <cstdio>

#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "display/display_grid.h"
#include "shell/batch/cmdline.h"
#include "shell/window/ui_notify.h"
#include "shell/dialogs/models/work_edit_dialogs.h"
#include "shell/actions/work_file_commands.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"
#include "workpiece/work_volume.h"

WorkEditParams g_work_edit_params;

namespace {

WorkFileHost& host() {
  return g_work_file_host;
}

// Heights and attributes must both exist, because edits such as settle_state read them without
// further checks.
bool have_workpiece() {
  const WorkGrid& g = g_work_grid;
  return g.work_state != 0 && g.z != nullptr && g.attr != nullptr;
}

void play(const char* name, bool wait) {
  if (g_settings.sound && host().play_sound && !g_no_display) host().play_sound(name, wait);
}

void wait_cursor(bool on) {
  if (!g_no_display && host().wait_cursor) host().wait_cursor(on);
}

void redraw() {
  if (!g_no_display && host().redraw) host().redraw();
}

void derive_display_step() {
  if (g_work_hooks.derive_display_step) g_work_hooks.derive_display_step();
}

// The end of an edit that grinds: the grinding sound while the view is redrawn, then its end sound.
void grind_and_redraw() {
  play("grinder2", true);
  redraw();
  play("grindoff", false);
}

// Workpiece state after an edit that may have made a block uneven: 1 when every point stands at the top
// with no attribute (2 in share mode), otherwise 2; top Z from the heights.
void settle_state() {
  WorkGrid& g = g_work_grid;
  double top = -999999.9;
  for (std::int64_t i = 0; i < g.cells; ++i) top = std::max(top, double(g.z[i]));
  g.work_max[2] = top;
  // Share mode starts at 2, which skips the scan. Otherwise the first uneven or attributed cell
  // ends it. The exact comparison holds because the top was taken from the same converted heights.
  int state = g.share_mode ? 2 : 1;
  for (std::int64_t i = 0; i < g.cells && state == 1; ++i)
    if (double(g.z[i]) != top || g.attr[i] != 0) state = 2;
  g.work_state = state;
}

}  // namespace

int work_cmd_xyz_cut() {
  WorkGrid& g = g_work_grid;
  if (!have_workpiece()) return 0;
  XyzCutParams& p = g_work_edit_params.cut;
  // Levels and ranges start from the present workpiece on each call, since remembered ones could
  // belong to another; the clip fields not set here keep their last values.
  p.clip.cut_level = static_cast<float>(g.work_max[2]);
  p.clip.z_min = static_cast<float>(g.work_min[2]);
  p.clip.cut_to_bottom = p.clip.bottom_to_min = 0;
  p.x_min = g.work_min[0];
  p.x_max = g.work_max[0];
  p.y_min = g.work_min[1];
  p.y_max = g.work_max[1];
  if (!g_work_edit_dialogs.xyz_cut || !g_work_edit_dialogs.xyz_cut(&p)) return 0;
  // One side moved inward is enough for a crop: on a workpiece from 0 to 200, an X maximum of 150
  // crops. With the full range kept, the heights alone are clipped.
  const bool crop = p.x_min > g.work_min[0] || p.y_min > g.work_min[1] || p.x_max < g.work_max[0] ||
                    p.y_max < g.work_max[1];
  wait_cursor(true);
  work_undo_save();
  if (crop) {
    if (!work_crop_xy(p.x_min, p.y_min, p.x_max, p.y_max, p.clip)) {
      wait_cursor(false);
      return 0;
    }
    // The crop changes the XY extent, so the display step is derived again; a Z clip leaves the
    // extent alone.
    derive_display_step();
  } else {
    work_clip_z(p.clip);
  }
  wait_cursor(false);
  grind_and_redraw();
  return 1;
}

int work_cmd_rotate_mirror(int op) {
  if (!have_workpiece()) return 0;
  const bool batch = op > 0;
  if (!batch) {
    // The dialog works on a copy, so cancelling keeps the remembered operation.
    int chosen = g_work_edit_params.rotate_op;
    if (!g_work_edit_dialogs.rotate || !g_work_edit_dialogs.rotate(&chosen)) return 0;
    g_work_edit_params.rotate_op = chosen;
    op = chosen;
  }
  if (op < kRotate90 || op > kMirrorY) return 0;
  wait_cursor(true);
  // Done after the range check, so a refused or cancelled operation keeps the basic model.
  drop_basic_model();
  work_undo_save();
  const bool done = work_rotate_mirror(op);
  wait_cursor(false);
  if (!done) {
    ui_message(ui_text("Memory over! Try again!", "メモリーオーバーです。再実行して下さい。"),
               ui_text("Work Size", "被切削材サイズ"));
    redraw();
    return 0;
  }
  if (batch) return 1;
  // A quarter turn swaps the X and Y extents, so step and view must be renewed; a half turn or a
  // mirror keeps them.
  if (op == kRotate90 || op == kRotateMinus90) {
    derive_display_step();
    if (!g_no_display && host().view_after_load) host().view_after_load();
  }
  redraw();
  return 1;
}

int work_cmd_move(int mode) {
  if (!have_workpiece()) return 0;
  MoveParams& m = g_work_edit_params.move;
  const bool batch = mode > 0;
  if (batch) {
    // Just the mode is replaced; the distances must already be in g_work_edit_params.move.
    m.mode = mode;
  } else if (!g_work_edit_dialogs.move || !g_work_edit_dialogs.move(&m)) {
    return 0;
  }
  wait_cursor(true);
  drop_basic_model();
  work_undo_save();
  work_move(m);
  if (batch) return 1;
  // A second copy, so that an undo afterwards keeps the new position.
  work_undo_save();
  wait_cursor(false);
  redraw();
  return 1;
}

int work_cmd_thinning() {
  WorkGrid& g = g_work_grid;
  if (!have_workpiece()) return 0;
  WorkThinSettings t = g_thin_settings;
  if (!g_work_edit_dialogs.thin || !g_work_edit_dialogs.thin(&t)) return 0;
  // Stored before the factor is tested, so a factor below 2 is remembered although nothing is
  // thinned.
  g_thin_settings = t;
  if (t.factor < 2) return 0;
  wait_cursor(true);
  work_undo_save();
  work_coarsen();
  work_grid_set_size(g.nx, g.ny, g.pitch);
  g.box_max[0] = g.work_max[0];
  g.box_max[1] = g.work_max[1];
  // The table holds index times pitch and serves both axes, hence the longer count: at pitch 0.5,
  // entry 10 is 5.0.
  if (g.coord)
    for (std::int32_t i = 0; i < std::max(g.nx, g.ny); ++i) g.coord[i] = i * g.pitch;
  // Pitch settings and tool have to follow the coarser grid. With an automatic move pitch, pitch
  // 0.5 and factor 2 give 1.0.
  g_pitch_settings.pitch_setting = g.pitch;
  if (g_pitch_settings.move_auto) g_pitch_settings.move_pitch = g.pitch * g_pitch_settings.move_factor;
  tool_select(g_current_tool.pocket, g_no_display ? 0 : 1, g.pitch);
  derive_display_step();
  // The cells are no longer the same set, so the top and the block state are worked out afresh.
  settle_state();
  wait_cursor(false);
  redraw();
  return 1;
}

int work_cmd_paint_all() {
  if (!have_workpiece()) return 0;
  work_paint_all();
  if (g_no_display) return 1;
  play("hake", true);
  redraw();
  play("kanoku", false);
  return 1;
}

int work_cmd_paint_remove() {
  if (!have_workpiece()) return 0;
  work_paint_remove();
  if (g_no_display) return 1;
  play("hera1", true);
  play("hera2", true);
  redraw();
  play("heraoku", false);
  return 1;
}

int work_cmd_pen_remove(int pen) {
  if (!have_workpiece()) return 0;
  if (pen <= 0) {
    int chosen = g_work_edit_params.pen_removal;
    if (!g_work_edit_dialogs.pen_remove || !g_work_edit_dialogs.pen_remove(&chosen)) return 0;
    pen = chosen;
  }
  if (!work_pen_removal_valid(pen)) return 0;
  // Remembered after the check, so a refused pen does not replace the last good one.
  g_work_edit_params.pen_removal = pen;
  wait_cursor(true);
  work_pen_remove(pen);
  wait_cursor(false);
  redraw();
  return 1;
}

bool work_emphasis_pen_valid(int pen) {
  return (pen >= 1 && pen <= 7) || pen == kDifferencePaintPen;
}

int work_cmd_emphasis(int pen) {
  if (!have_workpiece()) return 0;
  EmphasisParams& e = g_work_edit_params.emphasis;
  if (pen <= 0) {
    EmphasisParams chosen = e;
    if (!g_work_edit_dialogs.emphasis || !g_work_edit_dialogs.emphasis(&chosen)) return 0;
    // The dialog's choice is remembered even if the check below refuses it. A pen passed as
    // argument is not remembered and uses the stored width.
    e = chosen;
    pen = e.pen;
  }
  // The negated comparison refuses a NaN width along with 0 and negative ones.
  if (!work_emphasis_pen_valid(pen) || !(e.width_mm > 0.0)) return 0;
  wait_cursor(true);
  work_undo_save();
  paint_dilate_pen(pen, e.width_mm);
  wait_cursor(false);
  redraw();
  return 1;
}

std::string work_volume_text(double v, bool m3, bool english) {
  const char* format =
      m3 ? (english ? "%f (Cubic m)" : "%f (立方m)") : (english ? "%.3f (Cubic mm)" : "%.3f (立方mm)");
  const double value = m3 ? v * 1e-9 : v;
  // The first call measures the text, the second writes it; the extra byte for the terminator is
  // cut off afterwards. 2500000 in m3 gives "0.002500 (Cubic m)", and 1234.5 in mm gives "1234.500
  // (Cubic mm)".
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

int work_cmd_removed_volume() {
  const WorkGrid& g = g_work_grid;
  // The volume needs the kept backup heights next to the present ones; without them nothing is
  // computed.
  if (!have_workpiece() || !g.keep_backup || !g.other_z()) return 0;
  work_cut_volume();
  const std::string text = work_volume_text(g_work_volume_change, g_settings.volume_m3 != 0, g_english != 0);
  if (g_work_edit_dialogs.volume) g_work_edit_dialogs.volume(text);
  return 1;
}

// Works without a workpiece, as it changes display settings and no cells. The values go into
// g_settings and into the render options, which must agree before the redraw.
int work_cmd_discoloration() {
  DiscolorationParams p{g_settings.discoloration_mode, g_settings.discoloration_upper_mm,
                        g_settings.discoloration_lower_mm};
  if (!g_work_edit_dialogs.discoloration || !g_work_edit_dialogs.discoloration(&p)) return 0;
  g_settings.discoloration_mode = p.mode;
  g_settings.discoloration_upper_mm = p.upper;
  g_settings.discoloration_lower_mm = p.lower;
  RenderOptions& o = g_render_options;
  o.discolor_mode = p.mode ? 1 : 0;
  o.discolor_upper = p.upper;
  o.discolor_lower = p.lower;
  redraw();
  play("workset", false);
  return 1;
}

// Resets the edit parameters alone; g_thin_settings and g_settings keep their values.
void work_edit_commands_reset() {
  g_work_edit_params = WorkEditParams{};
}
