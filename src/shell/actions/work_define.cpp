/*
 * Sets up a new block workpiece, either from two corners or from sizes and margins placed around
 * the work origin. Both ways first store a box and let choose_pitch settle the pitch, since the
 * point counts depend on it. work_define_grid then sizes, allocates and clears the grid, and after
 * its success the control point is placed. The functions share g_work_grid, g_nc_state and
 * g_settings, so the order of these steps matters.
 */
#include "shell/actions/work_define.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "nc/nc_state.h"
#include "platform/profile.h"
#include "shell/window/ui_notify.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

OriginDefinition g_origin_definition;

// Builds the text from pending refusal records and clears the one it reports, so a second call
// without a new refusal returns the plain text. A share refusal comes first; memory figures
// pending at the same time stay for the next call.
WorkMemoryMessage work_memory_message(bool english, const char* text, const char* caption) {
  WorkGrid& g = g_work_grid;
  WorkMemoryMessage m{text, caption};
  // Hides the global ui_text here, so that the language follows the parameter and not the setting.
  auto ui_text = [english](const char* en, const char* ja) { return english ? en : ja; };
  if (!g.share_refused.empty()) {
    m.text =
        ui_text("The shared memory \"", "共有メモリ「") + g.share_refused +
        ui_text("\" belongs to another user or is not a memory object of its own (a link?): it is not used.",
                "」は他のユーザーのもの、またはメモリ自体ではない（リンク？）ため使用しません。");
    m.caption = ui_text("Share Mode", "共有モード");
    g.share_refused.clear();
  } else if (g_memory_refusal.needed > 0) {
    char figures[160];
    // Byte counts are shown in units of 1048576: 209715200 bytes read as 200.0 MB.
    const double mb = 1024.0 * 1024.0;
    std::snprintf(figures, sizeof figures,
                  ui_text(" (%.1f MB needed, at most %.1f MB may be used)",
                          "（必要 %.1f MB、使用できるのは %.1f MB まで）"),
                  g_memory_refusal.needed / mb, g_memory_refusal.allowed / mb);
    m.text += figures;
    g_memory_refusal = MemoryRefusal{};
  }
  return m;
}

namespace {

void memory_over() {
  const WorkMemoryMessage m = work_memory_message(g_english != 0, "Memory over! Try again!", "Work Size");
  ui_message(m.text, m.caption);
}

// Pitch and move pitch for the box, the tool made current for the pitch.
void choose_pitch(const double min[3], const double max[3]) {
  // The box has to be in the grid before work_select_pitch, which takes no arguments, and the tool
  // is selected last because it is given the resulting pitch.
  WorkGrid& g = g_work_grid;
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = min[k];
    g.box_max[k] = max[k];
  }
  work_select_pitch();
  tool_select(g_current_tool.pocket, 0, g.pitch);
}

}  // namespace

int work_define_grid(const double origin[3], double top_z, int nx, int ny) {
  WorkGrid& g = g_work_grid;
  const double pitch = g.pitch;
  for (int k = 0; k < 3; ++k) g.work_min[k] = origin[k];
  // A count of 0 did not fit (a huge box or a tiny pitch).
  if (nx < 2 || ny < 2 || !work_grid_set_size(nx, ny, pitch)) {
    memory_over();
    return 0;
  }
  // X and Y of the box follow the grid's extent once the size is set; box_max[2] is left as it
  // was.
  g.box_max[0] = g.work_max[0];
  g.box_max[1] = g.work_max[1];
  g.work_max[2] = top_z;
  if (!work_grid_alloc(1)) {
    memory_over();
    return 0;
  }
  g.allocated = 1;
  g.marks_state = 0;
  g.work_state = 0;
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  // Saved last, so that the undo copy is taken after the line numbers and attributes have been
  // cleared.
  work_undo_save();
  return 1;
}

// Mode 1 keeps X and Y and never lowers Z: with the top at 50, a Z of 30 becomes 50 and a Z of 80
// stays. A mode other than 1 or 2 acts as 0.
void work_place_control_point(double cp[3], int mode, const double specified[3]) {
  const WorkGrid& g = g_work_grid;
  switch (mode) {
    case 1:
      cp[2] = std::max(cp[2], g.work_max[2]);
      break;
    case 2:
      for (int k = 0; k < 3; ++k) cp[k] = specified[k];
      break;
    default:
      cp[0] = g.work_min[0];
      cp[1] = g.work_min[1];
      cp[2] = g.work_max[2];
      break;
  }
}

void work_place_control_point_after_define() {
  double* cp = g_nc_state.control_point;
  static const char* const kWords[3] = {"BOX-TOP", "CURRENT", "SPECIFY"};
  // The clamp also protects the index into kWords below.
  const int mode = std::clamp(g_settings.new_control_point_define, 0, 2);
  work_place_control_point(cp, mode, g_settings.specified_point_define);
  // The start point is kept equal to the newly placed control point.
  std::copy(cp, cp + 3, g_nc_state.start_point);
  if (!g_ini_path.empty()) profile_write_string("Define", "NEW CONTROL POINT", kWords[mode], g_ini_path);
}

// The value columns are 0 size, 1 low margin and 2 high margin; work_define_keep_initial_placement
// writes them back in the same order, so change both together.
void work_define_init_from_settings() {
  const Settings& s = g_settings;
  WorkGrid& g = g_work_grid;
  std::copy(s.initial_box_min, s.initial_box_min + 3, g.box_min);
  std::copy(s.initial_box_max, s.initial_box_max + 3, g.box_max);
  OriginDefinition& d = g_origin_definition;
  for (int k = 0; k < 3; ++k) {
    d.mode[k] = s.initial_placement.ref[k];
    d.size[k] = s.initial_placement.value[k][0];
    d.margin_low[k] = s.initial_placement.value[k][1];
    d.margin_high[k] = s.initial_placement.value[k][2];
  }
  std::copy(s.control_point, s.control_point + 3, g_nc_state.control_point);
  std::copy(s.control_point, s.control_point + 3, g_nc_state.start_point);
}

void work_define_keep_initial_box(const double min[3], const double max[3]) {
  std::copy(min, min + 3, g_settings.initial_box_min);
  std::copy(max, max + 3, g_settings.initial_box_max);
}

void work_define_keep_initial_placement(const OriginDefinition& d) {
  InitialPlacement& p = g_settings.initial_placement;
  for (int k = 0; k < 3; ++k) {
    p.ref[k] = d.mode[k];
    p.value[k][0] = d.size[k];
    p.value[k][1] = d.margin_low[k];
    p.value[k][2] = d.margin_high[k];
  }
}

bool work_pitch_valid(double work_pitch, double move_pitch, bool report) {
  // Both comparisons are false for NaN, so it is refused as well. A move pitch of exactly 0
  // passes.
  if (work_pitch > 0.0 && move_pitch >= 0.0) return true;
  if (report)
    ui_message(ui_text("The pitch is 0.0 or less.", "ピッチが0.0以下になっています。"),
               ui_text("Warning", "警告"));
  return false;
}

// The axis indexes kAxis unchecked and must be 0 to 2.
std::string work_box_reversed_text(int axis) {
  static const char* const kAxis[3] = {"X", "Y", "Z"};
  const std::string en =
      std::string("The maximum and the minimum of ") + kAxis[axis] + " value are reversed.";
  const std::string ja = std::string(kAxis[axis]) + "値の最大最小が逆転しています";
  return ui_text(en.c_str(), ja.c_str());
}

int work_define_two_points(const double min[3], const double max[3]) {
  for (int k = 0; k < 3; ++k) {
    // Written as a negation so that equal corners and NaN are refused too, before the grid is
    // touched.
    if (!(max[k] > min[k])) {
      ui_message(work_box_reversed_text(k), "MORVEX2000");
      return 0;
    }
  }
  choose_pitch(min, max);
  // Read after choose_pitch, which may have changed it; the counts must match the pitch that
  // work_define_grid uses.
  const double pitch = g_work_grid.pitch;
  const int nx = work_points_for_span(max[0] - min[0], pitch);
  const int ny = work_points_for_span(max[1] - min[1], pitch);
  if (!work_define_grid(min, max[2], nx, ny)) return 0;
  work_place_control_point_after_define();
  ctl_work_origin(g_nc_state.work_offset_index, g_nc_state.work_origin);
  return 1;
}

OriginGeometry work_origin_geometry(const OriginDefinition& d, double pitch, const double offset[3]) {
  OriginGeometry r;
  r.nx = work_points_for_span(d.margin_low[0] + d.margin_high[0] + d.size[0], pitch);
  r.ny = work_points_for_span(d.margin_low[1] + d.margin_high[1] + d.size[1], pitch);
  double pos[3];
  for (int k = 0; k < 3; ++k) {
    // Places the size without its margins, then moves the origin out by the low margin. For size
    // 200, low margin 10 and offset 0, mode -1 gives an origin of -10, mode 0 gives -110 and mode
    // 1 gives -210.
    pos[k] = d.mode[k] < 0 ? 0.0 : d.mode[k] == 0 ? -d.size[k] / 2 : -d.size[k];
    r.origin[k] = pos[k] + offset[k] - d.margin_low[k];
  }
  // The far edge comes from the point count, so it lies on a grid point: 201 points at pitch 1 end
  // 200 beyond the origin.
  r.max_x = r.origin[0] + (r.nx - 1) * pitch;
  r.max_y = r.origin[1] + (r.ny - 1) * pitch;
  r.top = r.origin[2] + d.margin_high[2] + d.size[2];
  return r;
}

int work_define_origin() {
  const OriginDefinition& d = g_origin_definition;
  double offset[3];
  for (int k = 0; k < 3; ++k) {
    offset[k] = g_work_coords.c[0][k];
    // Entry 0 is already in the sum, so index 0 adds nothing more, and an index outside the table
    // is ignored. With 10 in entry 0 and 100 in entry 1, index 1 gives 110.
    if (g_nc_state.work_offset_index > 0 && g_nc_state.work_offset_index < kWorkCoordCount) {
      offset[k] += g_work_coords.c[g_nc_state.work_offset_index][k];
    }
  }
  // The pitch choice needs the box; the geometry at pitch 1 gives it, the real one follows.
  OriginGeometry first = work_origin_geometry(d, 1.0, offset);
  const double min[3] = {first.origin[0], first.origin[1], first.origin[2]};
  // X and Y are summed from the sizes instead of taken from max_x and max_y, which depend on the
  // provisional pitch of 1.
  const double max[3] = {first.origin[0] + d.margin_low[0] + d.margin_high[0] + d.size[0],
                         first.origin[1] + d.margin_low[1] + d.margin_high[1] + d.size[1], first.top};
  choose_pitch(min, max);
  const OriginGeometry geo = work_origin_geometry(d, g_work_grid.pitch, offset);
  if (!work_define_grid(geo.origin, geo.top, geo.nx, geo.ny)) return 0;
  WorkGrid& g = g_work_grid;
  // The box stored for the pitch choice was provisional; it is replaced by the extent of the grid
  // as laid out.
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = g.work_min[k];
    g.box_max[k] = g.work_max[k];
  }
  work_place_control_point_after_define();
  ctl_work_origin(g_nc_state.work_offset_index, g_nc_state.work_origin);
  return 1;
}
