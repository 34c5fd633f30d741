/*
 * Lets plug-ins change, save and load the workpiece grid and exchange the tool offsets and work
 * coordinates, and registers the menu commands for them. Entry points are looked up by slot, and
 * those a plug-in may lack are tested before use. Sizes, pitch and box are handed over as local
 * copies, so an answer can be checked before it is taken. A modifier works directly in the arrays
 * of g_work_grid, which is why its command keeps a GridCopy. For a load, plugin_load_size supplies
 * the box and pitch, and plugin_load_into fills arrays of the size its caller settled on.
 */
#include "shell/plugins/plugin_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/controller_def.h"
#include "common/language.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "morvex_plugin.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/work_file_commands.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "shell/plugins/plugin_host.h"
#include "shell/plugins/plugin_nc.h"
#include "shell/plugins/plugin_sim_run.h"
#include "shell/window/ui_notify.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

namespace {

WorkFileHost& host() {
  return g_work_file_host;
}

// The grid as it was before a modifier ran, to put back when its answer cannot be used.
struct GridCopy {
  std::int32_t nx = 0, ny = 0;
  double pitch = 0;
  double work_max[3] = {0, 0, 0};
  std::vector<float> z;
  std::vector<std::uint8_t> attr;
  std::vector<std::int32_t> line;
};

// The line array is optional in the grid; without it the copy's line vector stays empty.
GridCopy copy_grid(const WorkGrid& g) {
  GridCopy c;
  c.nx = g.nx;
  c.ny = g.ny;
  c.pitch = g.pitch;
  std::copy(g.work_max, g.work_max + 3, c.work_max);
  c.z.assign(g.z, g.z + g.cells);
  c.attr.assign(g.attr, g.attr + g.cells);
  if (g.line) c.line.assign(g.line, g.line + g.cells);
  return c;
}

// The size goes back before the cells, so that the arrays are refilled under the layout they were
// copied from.
void restore_grid(WorkGrid& g, const GridCopy& c) {
  work_grid_set_size(c.nx, c.ny, c.pitch);
  std::copy(c.work_max, c.work_max + 3, g.work_max);
  std::copy(c.z.begin(), c.z.end(), g.z);
  std::copy(c.attr.begin(), c.attr.end(), g.attr);
  if (g.line) std::copy(c.line.begin(), c.line.end(), g.line);
}

// Within half a pitch of the span the grid had: the new grid covers the same workpiece.
bool spans(std::int32_t n, double pitch, double span) {
  // With a span of 100 and a new pitch of 0.3, 334 points cover 99.9, which is 0.1 off and within
  // 0.15; 333 points cover 99.6 and fail. The tiny relative term keeps rounding from rejecting a
  // difference of exactly half a pitch.
  return std::fabs((n - 1) * pitch - span) <= pitch / 2 + 1e-9 * std::max(1.0, std::fabs(span));
}

void modifier_redraw() {
  if (host().redraw && !g_no_display) host().redraw();
}

}  // namespace

// Accepts a modifier's answer only when the pitch is finite and positive, each side has at least 2
// points and stays within the grid's capacity, and both sides still span the old workpiece. The
// pitch is tested first because the span checks calculate with it.
bool plugin_modifier_answer_fits(std::int32_t old_nx, std::int32_t old_ny, double old_pitch,
                                 std::int32_t cap_nx, std::int32_t cap_ny, std::int32_t nx, std::int32_t ny,
                                 double pitch) {
  if (!std::isfinite(pitch) || !(pitch > 0)) return false;
  if (nx < 2 || ny < 2 || nx > cap_nx || ny > cap_ny) return false;
  if (static_cast<std::int64_t>(nx) * ny > static_cast<std::int64_t>(cap_nx) * cap_ny) return false;
  return spans(nx, pitch, (old_nx - 1) * old_pitch) && spans(ny, pitch, (old_ny - 1) * old_pitch);
}

// Runs one modifier on the grid and returns 1 when its result was taken, 0 when it could not run,
// was cancelled or was put back. The undo state and the copy must both be made before modwork,
// which overwrites the cells in place.
int plugin_modifier_command(int slot) {
  WorkGrid& g = g_work_grid;
  if (!g.allocated || g.work_state == 0 || !g.z || !plugin_slot_loaded(kPluginModifier, slot)) return 0;
  const PluginSlot& s = g_plugins.family[kPluginModifier][slot];
  auto modwork = s.entry<MvModModWorkFn>(kModModWork);
  if (!modwork) return 0;
  if (auto parameter = s.entry<MvModParameterFn>(kModParameter)) {
    // ok starts at 1, so a plug-in that leaves it alone goes ahead; 0 ends the command before the
    // grid or the undo state is touched.
    int32_t ok = 1;
    parameter(&ok);
    if (ok == 0) return 0;
  }
  auto basic = s.entry<MvModGetBasicModelFn>(kModGetBasicModel);
  if (basic) {
    // The basic model is loaded only for a plug-in that has the entry to receive it.
    if (!g_work_file.basic_model_path.empty() && work_load_basic_model() && host().difference_paint)
      host().difference_paint(true);
    basic(g.basic_z);
  }
  if (host().wait_cursor && !g_no_display) host().wait_cursor(true);
  work_undo_save();
  // A plug-in that takes a basic model does not run without one. This early exit has to end the
  // wait cursor itself.
  if (basic && !g.basic_z) {
    if (host().wait_cursor && !g_no_display) host().wait_cursor(false);
    ui_message(ui_text("Please select!", "選択して下さい!"), ui_text("Basic Model", "基本モデル"));
    return 0;
  }
  const GridCopy before = copy_grid(g);
  // Only the first three of the eight elements carry values; the rest are zero. What the plug-in
  // writes into max and min is not read afterwards.
  double max[8] = {g.work_max[0], g.work_max[1], g.work_max[2]};
  double min[8] = {g.work_min[0], g.work_min[1], g.work_min[2]};
  double pitch = g.pitch;
  int32_t nx = g.nx, ny = g.ny, ok = 1;
  modwork(max, min, &pitch, &nx, &ny, g.z, g.attr, g.line, &ok);
  const bool fits =
      plugin_modifier_answer_fits(before.nx, before.ny, before.pitch, g.cap_nx, g.cap_ny, nx, ny, pitch);
  int result = 1;
  // An answer that does not fit is put back even when ok is set, and only that case shows the
  // message; ok 0 with a fitting answer restores the grid quietly.
  if (!fits || ok == 0) {
    restore_grid(g, before);
    result = 0;
    if (!fits)
      ui_message(ui_text("Data Destroyed!", "データが壊れています!"), ui_text("Data error", "データエラー"));
  } else {
    work_grid_set_size(nx, ny, pitch);
    // The positions depend on the pitch and are rebuilt up to the longer side: at pitch 0.5,
    // coord[3] is 1.5.
    if (g.coord)
      for (std::int32_t i = 0; i < std::max(g.nx, g.ny); ++i) g.coord[i] = i * g.pitch;
  }
  // From here on the steps run for a restored grid as well, so the pitch settings, the selected
  // tool and the display step follow whatever pitch the grid now has.
  g_pitch_settings.pitch_setting = g.pitch;
  if (g_pitch_settings.move_auto) g_pitch_settings.move_pitch = g.pitch * g_pitch_settings.move_factor;
  tool_select(g_current_tool.pocket, g_no_display ? 0 : 1, g.pitch);
  if (g_work_hooks.derive_display_step) g_work_hooks.derive_display_step();
  float top = -999999.9f;
  bool varied = g.share_mode;
  for (std::int32_t i = 0; i < g.cells; ++i) top = std::max(top, g.z[i]);
  // State 1 is left for a block whose cells all have the top height and attribute 0; one differing
  // cell makes it 2. share_mode gives 2 without looking at the cells.
  for (std::int32_t i = 0; i < g.cells && !varied; ++i) varied = g.z[i] != top || g.attr[i] != 0;
  g.work_max[2] = top;
  g.work_state = varied ? 2 : 1;
  if (host().wait_cursor && !g_no_display) host().wait_cursor(false);
  modifier_redraw();
  return result;
}

// Flips the flag first, then refreshes the menu checks, which can thus show the new state.
// Switching on hands the current NC file to the plug-in; switching off reads the tool file again
// with the present language and grid pitch and drops the pending selection.
void plugin_nccom_toggle() {
  g_plugins.nccom_enabled = g_plugins.nccom_enabled ? 0 : 1;
  if (g_command_view_hooks.update_checks) g_command_view_hooks.update_checks();
  if (g_plugins.nccom_enabled) {
    plugin_nccom_file(g_nc_state.in.nc_path);
  } else {
    TtlReadOptions o;
    o.english = g_english != 0;
    o.work_pitch = g_work_grid.pitch;
    ttl_read_file(g_tool_tables.ttl_path, o);
    g_nc_state.keep_pocket0 = 0;
    g_nc_selection.drop_pending = false;
    if (g_nc_selection_host.title && !g_no_display) g_nc_selection_host.title();
  }
}

void commands_plugins_register() {
  // A command's distance from the first id of its range is the plug-in slot: kCmdModifierFirst + 2
  // runs slot 2.
  command_register_range(kCmdModifierFirst, kCmdModifierLast,
                         [](int id, std::intptr_t) { plugin_modifier_command(id - kCmdModifierFirst); });
  command_register(kCmdNcCommentToggle, [](int, std::intptr_t) { plugin_nccom_toggle(); });
  command_register_range(kCmdSimulatorFirst, kCmdSimulatorLast,
                         [](int id, std::intptr_t) { plugin_sim_run(id - kCmdSimulatorFirst); });
}

// Returns 0 when there is no workpiece, no usable saver or the user cancelled in its parameter
// dialog. A 1 means that the saver was called, as it passes back no result that is read here.
int plugin_save_work(int slot, const std::string& path) {
  WorkGrid& g = g_work_grid;
  if (!g.allocated || g.work_state == 0 || !g.z || !plugin_slot_loaded(kPluginSaver, slot)) return 0;
  const PluginSlot& s = g_plugins.family[kPluginSaver][slot];
  auto save = s.entry<MvSaveSaveWorkFn>(kSaveSaveWork);
  if (!save) return 0;
  if (auto parameter = s.entry<MvSaveParameterFn>(kSaveParameter)) {
    int32_t ok = 1;
    parameter(&ok);
    if (ok == 0) return 0;
  }
  if (auto basic = s.entry<MvSaveGetBasicModelFn>(kSaveGetBasicModel)) basic(g.basic_z);
  if (auto level = s.entry<MvSaveGetSaveLevelFn>(kSaveGetSaveLevel)) {
    int32_t l = g_settings.save_level;
    level(&l);
  }
  std::vector<char> file = plugin_text_arg(path);
  // The saver reads copies of the box and sizes: what it writes there changes nothing here.
  double max[8] = {g.work_max[0], g.work_max[1], g.work_max[2]};
  double min[8] = {g.work_min[0], g.work_min[1], g.work_min[2]};
  double pitch = g.pitch;
  int32_t nx = g.nx, ny = g.ny;
  save(file.data(), max, min, &pitch, &nx, &ny, g.z, g.attr, g.line);
  return 1;
}

// Asks the loader for the box and pitch of a file. The pitch is stored before the checks, because
// plugin_load_size tells a negative one from a broken file; min and max are written only on
// success.
bool plugin_load_box(int slot, const std::string& path, double min[3], double max[3], double* pitch) {
  if (!plugin_slot_loaded(kPluginLoader, slot)) return false;
  std::vector<char> file = plugin_text_arg(path);
  double mx[8] = {}, mn[8] = {}, p = 0;
  g_plugins.family[kPluginLoader][slot].entry<MvLoadGetWorkSizeFn>(kLoadGetWorkSize)(file.data(), mx, mn, &p);
  *pitch = p;
  // Written as a negated comparison so that NaN fails as well.
  if (!(p >= 0)) return false;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(mx[a]) || !std::isfinite(mn[a])) return false;
  // X and Y need a real extent, while a flat box with equal Z limits passes.
  if (!std::isfinite(p) || !(mx[0] > mn[0]) || !(mx[1] > mn[1]) || mx[2] < mn[2]) return false;
  // Pitch 0 passes without a point count, since there is no spacing to count with.
  if (p > 0 && (work_points_for_span(mx[0] - mn[0], p) == 0 || work_points_for_span(mx[1] - mn[1], p) == 0))
    return false;
  std::copy(mn, mn + 3, min);
  std::copy(mx, mx + 3, max);
  return true;
}

PluginLoadSize plugin_load_size(int slot, const std::string& path) {
  PluginLoadSize r;
  if (!plugin_slot_loaded(kPluginLoader, slot)) return r;
  const PluginSlot& s = g_plugins.family[kPluginLoader][slot];
  if (auto parameter = s.entry<MvLoadParameterFn>(kLoadParameter)) {
    int32_t ok = 1;
    parameter(&ok);
    // Here anything but 1 stops the load, and r goes back with its default flags.
    if (ok != 1) return r;
  }
  if (auto start = s.entry<MvLoadStartPointFn>(kLoadStartPoint)) {
    int32_t mode = 0;
    double p[8] = {};
    start(&mode, p);
    const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    // A mode outside 0 to 2 becomes 0, and so does mode 2 when its point is not finite.
    r.point_mode = mode >= 0 && mode <= 2 && (mode != 2 || finite) ? mode : 0;
    std::copy(p, p + 3, r.point);
  }
  r.go = plugin_load_box(slot, path, r.min, r.max, &r.pitch);
  // A negative pitch ends the load silently; any other answer that cannot make a grid is a broken file.
  r.broken = !r.go && !(r.pitch < 0);
  return r;
}

// The caller's arrays must have room for nx * ny cells. Without heights nothing is called; the
// other two pointers are passed on as given.
void plugin_load_into(int slot, const std::string& path, double pitch, std::int32_t nx, std::int32_t ny,
                      float* heights, std::uint8_t* attributes, std::int32_t* line_numbers) {
  if (!plugin_slot_loaded(kPluginLoader, slot) || !heights) return;
  std::vector<char> file = plugin_text_arg(path);
  // The loader fills arrays of the size given: what it writes into the sizes changes nothing here.
  double p = pitch;
  int32_t x = nx, y = ny;
  g_plugins.family[kPluginLoader][slot].entry<MvLoadLoadWorkFn>(kLoadLoadWork)(
      file.data(), &p, &x, &y, heights, attributes, line_numbers);
}

// Sends the offsets and work coordinates to the sync plug-in, or with get also takes its answer
// back. Returns the plug-in's own result, or -1 when there is no such entry or the answer was
// refused. The tables are filled in both directions, so values the plug-in leaves alone on a get
// come back as they were.
int plugin_sync_exchange(bool get) {
  const PluginSlot& s = g_plugins.sync;
  auto fn = s.handle ? s.entry<MvSyncTablesFn>(get ? kSyncGet : kSyncPut) : nullptr;
  if (!fn) return -1;
  // Room beyond the promised 999 offsets and 200 coordinate triples.
  struct Tables {
    float d[1024] = {}, dw[1024] = {}, h[1024] = {}, hw[1024] = {};
    float coords[640] = {};
  };
  // The tables take 4736 floats, about 19 KB, and are kept on the heap.
  auto t = std::make_unique<Tables>();
  ToolOffsetTables& o = g_tool_offsets;
  // Entry 0 of the program's tables is skipped, so offset number 5 travels at index 4.
  std::copy(o.d_offset + 1, o.d_offset + kOffsetCount, t->d);
  std::copy(o.d_wear + 1, o.d_wear + kOffsetCount, t->dw);
  std::copy(o.h_offset + 1, o.h_offset + kOffsetCount, t->h);
  std::copy(o.h_wear + 1, o.h_wear + kOffsetCount, t->hw);
  // The smaller of the two table sizes, less the skipped entry 0 on this side, keeps both loops in
  // bounds.
  constexpr int kCoords = std::min(MV_WORK_COORDS, kWorkCoordCount - 1);
  for (int i = 0; i < kCoords; ++i)
    for (int a = 0; a < 3; ++a) t->coords[i * 3 + a] = static_cast<float>(g_work_coords.c[i + 1][a]);
  int32_t result = 0;
  fn(t->d, t->dw, t->h, t->hw, t->coords, &result);
  if (!get) return result;
  auto sane = [](const float* v, int n) {
    return std::all_of(v, v + n, [](float x) { return std::isfinite(x) && std::fabs(x) <= 1e6f; });
  };
  constexpr int kOffsets = kOffsetCount - 1;
  // All five tables are tested before the first is copied back, so one bad value leaves every
  // offset and coordinate unchanged.
  if (!sane(t->d, kOffsets) || !sane(t->dw, kOffsets) || !sane(t->h, kOffsets) || !sane(t->hw, kOffsets) ||
      !sane(t->coords, kCoords * 3)) {
    ui_message(ui_text("The offsets of the plug-in are out of range and were not taken.",
                       "プラグインのオフセットが範囲外のため使いません。"),
               s.library);
    return -1;
  }
  std::copy(t->d, t->d + kOffsets, o.d_offset + 1);
  std::copy(t->dw, t->dw + kOffsets, o.d_wear + 1);
  std::copy(t->h, t->h + kOffsets, o.h_offset + 1);
  std::copy(t->hw, t->hw + kOffsets, o.h_wear + 1);
  for (int i = 0; i < kCoords; ++i)
    for (int a = 0; a < 3; ++a) g_work_coords.c[i + 1][a] = t->coords[i * 3 + a];
  return result;
}
