#include "shell/actions/work_file_commands.h"

#include "shell/actions/work_define.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/colors.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "shell/batch/batch_status.h"
#include "shell/batch/cmdline.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/actions/file_lookup.h"
#include "shell/actions/work_define.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_host.h"
#include "workpiece/dmf.h"
#include "workpiece/file_replace.h"
#include "workpiece/load_rotation.h"
#include "workpiece/stl_export.h"
#include "workpiece/stl_import.h"
#include "workpiece/stl_raster.h"
#include "workpiece/stl_read.h"
#include "workpiece/vrml_export.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_model.h"
#include "workpiece/work_setup.h"

WorkFileHost g_work_file_host;
WorkFileState g_work_file;

namespace {

WorkFileHost& host() {
  return g_work_file_host;
}

bool english() {
  return host().english && host().english();
}
const char* tr(const char* en, const char* ja) {
  return english() ? en : ja;
}

void message(const std::string& text, const std::string& caption) {
  if (host().message) host().message(text, caption);
}

// The load under way takes its name from the command line: its failure fails the batch.
bool g_command_line_load = false;

// The logging batch modes and the operations that log a missing workpiece instead of showing a message.
bool logging_batch() {
  return batch_run_logs(g_batch.run_mode) || g_batch.offset_kind != 0 || g_batch.paint_kind != 0 ||
         g_batch.pen_removal != 0;
}

// A failed step of the batch (a command-line load, the command line's output): the batch fails with a log
// entry naming the file; with a window outside the logging modes the message is shown as well.
void batch_step_failed(BatchFailure kind, const std::string& file, const std::string& text,
                       const std::string& caption) {
  batch_failed(kind, file, caption == file ? text : caption + ": " + text);
  if (!g_no_display && !logging_batch()) message(text, caption);
}

// The message of a failed load; a command-line load fails the batch with it.
void load_failed(const std::string& file, const std::string& text, const std::string& caption) {
  if (g_command_line_load)
    batch_step_failed(BatchFailure::load, file, text, caption);
  else
    message(text, caption);
}
void clear_view() {
  if (host().clear_view) host().clear_view();
}
void wait_cursor(bool on) {
  if (host().wait_cursor) host().wait_cursor(on);
}
void sound(const char* name, bool wait) {
  if (g_settings.sound && host().play_sound) host().play_sound(name, wait);
}

bool ends_with_nocase(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

bool is_dmf_name(const std::string& s) {
  return ends_with_nocase(s, ".DMF") || ends_with_nocase(s, ".DMFZ");
}

// The message of a failed grid allocation.
void memory_over(const std::string& file) {
  const WorkMemoryMessage m = work_memory_message(english(), "Memory over! Try again!", "Work Size");
  load_failed(file, m.text, m.caption);
  clear_view();
}

// The command-line name, resolved: the DMF folder (or the path as given), then the current folder; when only
// the program folder holds it, the user is asked.
FileLookup resolve_command_line_name(const std::string& name) {
  const std::string native = path_to_native(name);
  std::string found;
  if (path_has_separator(native)) {
    found = path_find_existing(native);
  } else {
    found = path_find_existing(path_join(path_to_native(g_settings.dmf_dir), native));
    if (found.empty()) found = path_find_existing(path_join(g_app_paths.current_dir, native));
  }
  if (!found.empty()) return {FileLookupOutcome::found, found};
  const std::string program_side = path_find_existing(path_join(g_app_paths.program_dir, native));
  if (!program_side.empty()) {
    const bool yes =
        host().ask_yes_no && host().ask_yes_no(tr("Is the one of the program side folder acceptable?",
                                                  "プログラム側ディレクトリのものでもよいですか？"),
                                               name);
    if (yes) return {FileLookupOutcome::found, program_side};
    return {FileLookupOutcome::refused, {}};
  }
  return {FileLookupOutcome::missing, {}};
}

// The missing-file report of a command-line load: a log entry, and the message outside the logging batch
// modes and the offset, paint and pen-removal operations.
void report_missing(const std::string& name) {
  batch_step_failed(BatchFailure::load, name,
                    tr("The Work data does not exist.", "被切削材データが存在しません"), name);
  if (logging_batch()) log_close();
}

void select_tool_for_pitch() {
  tool_select(g_current_tool.pocket, 0, g_work_grid.pitch);
}

// Progress and message pump for the rasteriser, once per facet.
void raster_pump() {
  progress_increment();
  if ((progress_get() & 63) == 0) {
    progress_update();
    if (g_work_file_host.pump) g_work_file_host.pump();
  }
}

bool alloc_grid(const std::string& file) {
  if (work_grid_alloc(1)) return true;
  memory_over(file);
  return false;
}

// The file's folder becomes the DMF folder.
void remember_folder(const std::string& path) {
  const std::string dir = path_dir_part(path);
  if (!dir.empty()) g_settings.dmf_dir = dir;
}

// The messages of a DMF load that failed, the view emptied; true when it succeeded.
bool dmf_loaded(DmfStatus s, const std::string& path) {
  switch (s) {
    case DmfStatus::ok:
      return true;
    case DmfStatus::no_memory:
      memory_over(path);
      return false;
    case DmfStatus::cannot_open:
      load_failed(path, tr("The Work data does not exist.", "被切削材データが存在しません"), path);
      break;
    case DmfStatus::aborted:
      break;
    case DmfStatus::no_compression:
      load_failed(path, "Please run on Windows 8 or later.", "Compressed DMF?");
      break;
    default:
      load_failed(path, "Broken Data?", "Warning");
      break;
  }
  clear_view();
  return false;
}

// Loads the DMF or DMFZ file (format 1) into the grid. False when the command ends.
bool load_dmf(const std::string& path) {
  if (dmf_is_compressed(path) && !dmfz_available()) {
    load_failed(path, "Please run on Windows 8 or later.", "Compressed DMF?");
    clear_view();
    return false;
  }
  if (!dmf_is_compressed(path) && ends_with_nocase(path, ".DMFZ")) {
    load_failed(path, "Broken Data?", "Warning");
    clear_view();
    return false;
  }
  DmfFile file;
  DmfStatus s = dmf_file_read(path, &file);
  if (s == DmfStatus::ok) {
    wait_cursor(true);
    s = g_work_file.swing ? dmf_load_rotated(file) : dmf_load_into_grid(file);
  }
  if (!dmf_loaded(s, path)) return false;
  select_tool_for_pitch();
  work_after_load();
  if (g_work_file.swing) {
    work_clear_line_numbers();
    work_clear_attributes();
  }
  g_pitch_settings.pitch_setting = g_work_grid.pitch;
  if (g_pitch_settings.move_auto)
    g_pitch_settings.move_pitch = g_work_grid.pitch * g_pitch_settings.move_factor;
  return true;
}

// Loads an STL file (formats 2 and 101). False when the command ends.
bool load_stl(const std::string& path) {
  std::vector<StlFacet> facets;
  int form = 0;
  const StlReadStatus s = stl_read_file(path, &form, facets);
  if (s == StlReadStatus::no_memory) {
    memory_over(path);
    return false;
  }
  if (s == StlReadStatus::aborted) {
    clear_view();
    return false;
  }
  if (s != StlReadStatus::ok || !stl_scan_bounds(facets)) {
    load_failed(path, "Data Destroyed!", "Data error");
    clear_view();
    return false;
  }
  if (g_work_file.work_format != 101) g_work_file.work_format = form;
  wait_cursor(true);
  work_select_pitch();
  if (!stl_size_grid(g_work_grid.pitch)) {
    memory_over(path);
    return false;
  }
  select_tool_for_pitch();
  if (!alloc_grid(path)) return false;
  const bool progress = g_settings.progress_bar != 0;
  if (progress)
    progress_open(static_cast<unsigned>(std::min<std::size_t>(facets.size(), 0xFFFFFFFFu)), g_no_display != 0,
                  "", tr("Calculating Z-Value", "Z値算出"));
  stl_calc_z(facets, raster_pump);
  if (progress) progress_close();
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  return true;
}

// The box workpiece of the command line (/D without a name).
bool load_box() {
  WorkGrid& g = g_work_grid;
  for (int k = 0; k < 3; ++k) {
    g.box_min[k] = g_batch.box_min[k];
    g.box_max[k] = g_batch.box_max[k];
  }
  work_select_pitch();
  const std::int32_t nx = work_points_for_span(g.box_max[0] - g.box_min[0], g.pitch);
  const std::int32_t ny = work_points_for_span(g.box_max[1] - g.box_min[1], g.pitch);
  for (int k = 0; k < 3; ++k) g.work_min[k] = g.box_min[k];
  if (nx == 0 || ny == 0 || !work_grid_set_size(nx, ny, g.pitch)) {
    memory_over("");
    return false;
  }
  select_tool_for_pitch();
  g.box_max[0] = g.work_max[0];
  g.box_max[1] = g.work_max[1];
  g.work_max[2] = g.box_max[2];
  if (!alloc_grid("")) return false;
  g.work_state = 0;
  work_after_load();
  work_clear_line_numbers();
  work_clear_attributes();
  return true;
}

// Loads the file through the loader plug-in of the slot (formats 6 to 8). False when the command ends.
bool load_plugin(int slot, const std::string& path, int* point_mode, double point[3]) {
  const PluginLoadSize size = plugin_load_size(slot, path);
  if (!size.go) {
    if (size.broken) load_failed(path, "Data Destroyed!", "Data error");
    return false;
  }
  wait_cursor(true);
  WorkGrid& g = g_work_grid;
  std::copy(size.min, size.min + 3, g.box_min);
  std::copy(size.max, size.max + 3, g.box_max);
  g.base_z = size.min[2];
  if (size.pitch == 0) {
    work_select_pitch();
  } else {
    g.pitch = size.pitch;
    if (g_pitch_settings.move_auto) g_pitch_settings.move_pitch = g.pitch * g_pitch_settings.move_factor;
  }
  const std::int32_t nx = work_points_for_span(g.box_max[0] - g.box_min[0], g.pitch);
  const std::int32_t ny = work_points_for_span(g.box_max[1] - g.box_min[1], g.pitch);
  for (int k = 0; k < 3; ++k) g.work_min[k] = g.box_min[k];
  if (nx == 0 || ny == 0 || !work_grid_set_size(nx, ny, g.pitch)) {
    memory_over(path);
    return false;
  }
  select_tool_for_pitch();
  if (!alloc_grid(path)) return false;
  work_clear_attributes();
  work_clear_line_numbers();
  plugin_load_into(slot, path, g.pitch, g.nx, g.ny, g.z, g.attr, g.line);
  float top = -999999.0f;
  for (std::int32_t i = 0; i < g.cells; ++i)
    if (std::isfinite(g.z[i])) top = std::max(top, g.z[i]);
  bool varied = g.share_mode;
  for (std::int32_t i = 0; i < g.cells; ++i) {
    // A height that is no number stands at the bottom.
    if (!std::isfinite(g.z[i])) g.z[i] = static_cast<float>(g.box_min[2]);
    varied = varied || g.z[i] != top || g.attr[i] != 0;
  }
  g.work_max[2] = g.box_max[2] = top;
  g.work_state = varied ? 2 : 1;
  work_after_load();
  if (g_work_file.swing) {
    // Turned as a DMF file of the same grid is turned by the swing load.
    if (!dmf_loaded(dmf_rotate_grid(), path)) return false;
    work_after_load();
    work_clear_line_numbers();
    work_clear_attributes();
  }
  g_pitch_settings.pitch_setting = g.pitch;
  *point_mode = size.point_mode;
  std::copy(size.point, size.point + 3, point);
  return true;
}

// The new control point after a load, unless the command line gave a start point.
void place_control_point() {
  double* cp = g_work_hooks.control_point;
  if (cp) work_place_control_point(cp, g_settings.new_control_point_load, g_settings.specified_point_load);
}

// The end of every load command that got as far as a name.
void finish_load() {
  g_work_file.swing = false;
  g_work_file.press = false;
  g_load_rotation.on = 0;
  g_work_file.press_load.on = 0;
  if (!g_work_file.work_file.empty()) g_work_file.image_name = path_file_name(g_work_file.work_file, false);
  g_command_line_load = false;
  wait_cursor(false);
}

}  // namespace

void work_file_init_from_settings() {
  g_work_file.basic_model_path = g_settings.basic_model_path;
  g_work_file.fixed_basic_model = !g_settings.basic_model_path.empty();
  g_dmf_value_int = g_settings.value_type_int;
}

void work_file_reset() {
  const WorkFileHost keep = g_work_file_host;
  g_work_file = WorkFileState{};
  g_work_file_host = keep;
}

int work_cmd_load(int command, WorkNameSource source) {
  WorkFileState& st = g_work_file;
  g_command_line_load = source == WorkNameSource::command_line;
  st.swing = command == kCmdWorkLoadSwing;
  st.press = command == kCmdWorkLoadPress;
  if (st.swing) g_load_rotation.on = 1;
  if (st.press) st.press_load.on = 1;
  FileDialogState& dlg = g_file_dialog_state;

  if (source == WorkNameSource::drop) {
    if (host().raise_window) host().raise_window();
    st.work_format = is_dmf_name(st.work_file) ? 1 : 2;
  } else if (source == WorkNameSource::command_line) {
    // The turn and the press come from /DX, /DY, /DZ and /DPX, /DPY, as the dialogs would have set them.
    if (st.swing) g_load_rotation = g_batch.load_rotation;
    if (st.press) st.press_load = g_batch.press;
    st.open_failed = false;
    if (!st.work_file.empty()) {
      const FileLookup found = resolve_command_line_name(st.work_file);
      if (found.outcome == FileLookupOutcome::refused) {
        finish_load();
        return 0;
      }
      if (found.outcome == FileLookupOutcome::missing) {
        st.drop_pending = false;
        st.open_failed = true;
        report_missing(st.work_file);
        finish_load();
        return 0;
      }
      st.work_file = found.path;
    }
  } else {
    dlg.ok_swing = st.swing;
    dlg.ok_press = st.press;
    std::string folder = path_to_native(g_settings.dmf_dir), name;
    const int chosen = dlg_open_definition_file(kFileDialogWork, english(), &folder, &name);
    dlg.ok_swing = dlg.ok_press = false;
    if (!chosen) {
      finish_load();
      return 0;
    }
    st.work_file = name;
    st.work_format = is_dmf_name(name) ? 1 : dlg.work_filter;
    if (st.swing) {
      SwingDialogModel m;
      m.init(g_load_rotation, st.work_format);
      if (!host().swing_dialog || !host().swing_dialog(&m)) {
        finish_load();
        return 0;
      }
      m.apply(&g_load_rotation);
      drop_basic_model();
    } else if (st.press) {
      ReverseDialogModel m;
      m.init(st.press_load, st.work_format);
      if (!host().reverse_dialog || !host().reverse_dialog(&m)) {
        finish_load();
        return 0;
      }
      m.apply(&st.press_load);
      drop_basic_model();
    } else if (!st.fixed_basic_model) {
      st.basic_model_path = name;
      work_basic_free();
    }
  }

  // The format follows the name.
  const std::string& name = st.work_file;
  if (name.empty())
    st.work_format = 0;
  else if (is_dmf_name(name))
    st.work_format = 1;
  else if (ends_with_nocase(name, ".DME"))
    st.work_format = 101;
  else if (const int slot = plugin_slot_for_name(kPluginLoader, name); slot >= 0)
    st.work_format = 6 + slot;
  else
    st.work_format = 2;
  st.read_name = name;

  bool ok;
  int point_mode = -1;  // a loader plug-in's placement of the control point
  double point[3] = {0, 0, 0};
  if (st.work_format == 0)
    ok = load_box();
  else if (st.work_format == 1)
    ok = load_dmf(name);
  else if (st.work_format >= 6 && st.work_format <= 8)
    ok = load_plugin(st.work_format - 6, name, &point_mode, point);
  else
    ok = load_stl(name);
  if (!ok) {
    finish_load();
    return 0;
  }

  // Only a load that succeeded changes the folder, the drop flag and the menu.
  if (!name.empty()) remember_folder(name);
  st.drop_pending = false;
  if (host().work_menu_items) host().work_menu_items(true);

  if (st.press) {
    work_flip(st.press_load.direction, st.press_load.keep_paint != 0, st.press_load.keep_pen != 0,
              st.press_load.keep_cut_direction != 0);
    sound("press", true);
  }
  if (double* cp = g_work_hooks.control_point; !st.start_point_given && point_mode >= 0 && cp) {
    if (point_mode == 0) {
      cp[0] = g_work_grid.work_min[0];
      cp[1] = g_work_grid.work_min[1];
      cp[2] = g_work_grid.work_max[2];
    } else if (point_mode == 1) {
      cp[2] = std::max(cp[2], g_work_grid.work_max[2]);
    } else {
      std::copy(point, point + 3, cp);
    }
  } else if (!st.start_point_given) {
    place_control_point();
  }
  st.start_point_given = false;
  g_work_grid.marks_state = 0;
  g_work_grid.allocated = 1;
  work_undo_save();
  if (st.work_format > 1 && g_settings.stl_filter)
    stl_fill_pits(g_work_grid.z, g_work_grid.nx, g_work_grid.ny, g_work_grid.work_min[2]);
  if (st.work_format == 1 && g_settings.bottom_filter) work_raise_to_bottom();
  if (host().clear_recorded_points) host().clear_recorded_points();
  if (host().recompute_work_origin) host().recompute_work_origin();

  if (!g_no_display) {
    if (g_settings.stl_check && !st.swing && !st.press && ends_with_nocase(name, ".STL") &&
        host().draw_stl_wire)
      host().draw_stl_wire(name);
    if (host().view_after_load) host().view_after_load();
    if (!st.press) sound("workset", false);
  }
  finish_load();
  return 1;
}

namespace {

// The work colour of the VRML files.
void work_colour(std::uint8_t rgb[3]) {
  const ColorRef c = g_display_colors.current.work_pens[0];
  rgb[0] = static_cast<std::uint8_t>(color_red(c));
  rgb[1] = static_cast<std::uint8_t>(color_green(c));
  rgb[2] = static_cast<std::uint8_t>(color_blue(c));
}

// The save under way writes the command line's output: its failure fails the batch.
bool g_command_line_save = false;

// The message of a failed write; the command line's output fails the batch with it, naming the file.
void write_failed(const std::string& path, const std::string& text, const std::string& caption) {
  if (g_command_line_save)
    batch_step_failed(BatchFailure::output, path, text, caption);
  else
    message(text, caption);
}

// The messages of a failed write; true when it succeeded.
bool report_write(int result, const std::string& path) {
  if (result == 1) return true;
  // An abort asked for it: the old file stands, nothing to tell.
  if (result == kFileWriteAborted) return false;
  if (result == -9)
    write_failed(path, "Please close some applications and try again!", "Resource Over!");
  else
    write_failed(path, "Write Error", "Disk Over?");
  return false;
}

// Refuses a workpiece whose heights or position overflowed: the file would not be read back.
bool saveable(const std::string& path) {
  if (work_grid_finite()) return true;
  write_failed(path,
               tr("The workpiece has heights or a position out of range; it was not saved.",
                  "被切削材の高さか位置が範囲外のため、保存しませんでした。"),
               tr("Write Error", "書き込みエラー"));
  return false;
}

// Writes the grid as DMF, or as DMFZ when compressed.
int write_dmf(const std::string& path, bool compressed) {
  if (compressed && !dmfz_available()) {
    write_failed(path, "Please run on Windows 8 or later.", "Compress DMF?");
    return 0;
  }
  return report_write(dmf_write(path, g_settings.save_level, compressed), path) ? 1 : 0;
}

int export_kind(int kind, const std::string& path) {
  std::uint8_t rgb[3];
  work_colour(rgb);
  if (kind == kOutputVrmlElevation) return report_write(work_export_elevation_grid(path, rgb), path) ? 1 : 0;
  if (kind < kExportStlAscii || kind > kExportVrmlFaces) kind = kExportStlBinary;
  return report_write(work_export_mesh(kind, path, rgb), path) ? 1 : 0;
}

}  // namespace

int work_cmd_save(int kind, const std::string& output_name) {
  if (g_work_grid.work_state == 0 || !g_work_grid.z) return 0;
  int result = 0;
  if (kind > 0) {
    wait_cursor(true);
    g_command_line_save = true;
    std::string path = path_to_native(output_name);
    if (!path_has_separator(path)) path = path_join(path_to_native(g_settings.dmf_dir_as_read), path);
    if (!saveable(path)) {
      result = 0;
    } else if (ends_with_nocase(path, ".STL") || ends_with_nocase(path, ".WRL")) {
      g_file_dialog_state.save_format = kind;
      result = export_kind(
          ends_with_nocase(path, ".WRL") && kind != kOutputVrmlElevation ? kOutputVrmlFaces : kind, path);
    } else if (kind < kOutputSaverSlot1) {
      result = write_dmf(path, ends_with_nocase(path, ".DMFZ"));
    } else {
      result = plugin_save_work(kind - kOutputSaverSlot1, path);
    }
    g_command_line_save = false;
    wait_cursor(false);
    return result;
  }
  std::string folder = path_to_native(g_settings.dmf_dir);
  std::string name = path_file_name(g_work_file.work_file, false);
  if (!dlg_save_file(kSaveDialogWork, english(), &folder, &name)) return 0;
  wait_cursor(true);
  const int chosen = g_file_dialog_state.save_format;
  if (!saveable(name))
    result = 0;
  else if (chosen == 1)
    result = write_dmf(name, ends_with_nocase(name, ".DMFZ"));
  else if (chosen >= 2 && chosen <= 6)
    result = export_kind(chosen, name);
  else if (chosen > 6)
    result = plugin_save_work(plugin_nth_loaded_slot(kPluginSaver, chosen - 7), name);
  wait_cursor(false);
  return result;
}

namespace {

// Loads a model and reports a failure; true when loaded.
bool load_model(const std::string& path, bool merging) {
  const ModelLoadStatus s = model_load(path, merging);
  switch (s) {
    case ModelLoadStatus::ok:
      return true;
    case ModelLoadStatus::no_memory: {
      const WorkMemoryMessage m =
          work_memory_message(english(), "Memory over!", merging ? "Merge Model" : "Basic Model");
      load_failed(path, m.text, m.caption);
      break;
    }
    case ModelLoadStatus::no_compression:
      load_failed(path, "Please run on Windows 8 or later.", "Compressed DMF?");
      break;
    case ModelLoadStatus::broken:
      load_failed(path, "Data Destroyed!", "Data error");
      break;
    case ModelLoadStatus::cannot_open:
      load_failed(path, tr("The Work data does not exist.", "被切削材データが存在しません"), path);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

int work_cmd_basic_model(bool from_drop) {
  WorkFileState& st = g_work_file;
  FileDialogState& dlg = g_file_dialog_state;
  if (!from_drop) {
    dlg.ok_basic = true;
    std::string folder = path_to_native(g_settings.dmf_dir), name = st.basic_model_path;
    const int chosen =
        dlg_open_definition_file(kFileDialogBasicModel, english(), &folder, &name, st.drop_pending);
    dlg.ok_basic = false;
    if (!chosen) return 0;
    st.basic_model_path = name;
  }
  st.drop_pending = false;  // the dropped name is taken
  st.fixed_basic_model = false;
  if (st.basic_model_path.empty() || g_work_grid.work_state == 0) return 0;
  wait_cursor(true);
  const bool ok = load_model(st.basic_model_path, false);
  wait_cursor(false);
  if (!ok) return 0;
  if (host().difference_paint) host().difference_paint(true);
  if (host().redraw) host().redraw();
  return 1;
}

bool work_load_basic_model() {
  if (g_work_grid.basic_z) return true;
  if (g_work_file.basic_model_path.empty() || g_work_grid.work_state == 0) return false;
  return load_model(g_work_file.basic_model_path, false);
}

int work_cmd_merge(int mode) {
  WorkFileState& st = g_work_file;
  FileDialogState& dlg = g_file_dialog_state;
  if (g_work_grid.work_state == 0) return 0;
  int result = 0;
  dlg.ok_merge = true;
  if (mode != 0) {
    // Only the command line merges without the dialog.
    g_command_line_load = true;
    const bool loaded = load_model(st.merge_file, true);
    g_command_line_load = false;
    if (loaded) {
      work_undo_save();
      model_merge_apply(mode);
      work_merge_free();
      result = 1;
    }
  } else {
    std::string folder = path_to_native(g_settings.dmf_dir), name = st.merge_file;
    if (dlg_open_definition_file(kFileDialogWork, english(), &folder, &name)) {
      st.merge_file = name;
      MergeDialogModel m;
      m.init(st.merge_mode);
      if (host().merge_dialog && host().merge_dialog(&m)) {
        m.apply(&st.merge_mode);
        wait_cursor(true);
        if (load_model(st.merge_file, true)) {
          work_undo_save();
          model_merge_apply(st.merge_mode);
          work_merge_free();
          if (host().redraw) host().redraw();
          result = 1;
        }
        wait_cursor(false);
      }
    }
  }
  dlg.ok_merge = false;
  return result;
}

void drop_basic_model() {
  g_work_file.basic_model_path.clear();
  work_basic_free();
  if (host().difference_paint) host().difference_paint(false);
}
