/*
 * Turns the files of one drop into main-window commands, taking the first file of each kind.
 * Definitions go first, then colours, then the workpiece or basic model, and the NC program last,
 * so each step works with what the earlier ones loaded. Names travel to the commands through
 * shared globals, with pending flags that mark them as dropped. For models, workpieces and
 * programs, a flag still set after the command means refusal, and the old name comes back.
 */
#include "shell/window/drop_files.h"

#include <filesystem>
#include <system_error>

#include "common/colors.h"
#include "common/paths.h"
#include "display/shade_ramps.h"
#include "shell/actions/nc_selection.h"
#include "shell/actions/work_file_commands.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_dispatch.h"
#include "workpiece/work_grid.h"

int g_drop_pending = 0;
DropHost g_drop_host;

namespace {

// Compares without regard to case for ASCII letters only, so "part.stl" matches ".STL"; other
// bytes must be equal. A name shorter than the extension never matches.
bool ends_with(const std::string& name, const char* ext) {
  const std::size_t n = std::char_traits<char>::length(ext);
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char a = name[name.size() - n + i], b = ext[i];
    if ((a >= 'a' && a <= 'z' ? a - 32 : a) != (b >= 'a' && b <= 'z' ? b - 32 : b)) return false;
  }
  return true;
}

// Without a plug-in callback no extension counts as a loader's.
bool loader_extension(const std::string& name) {
  return g_cmdline_plugins.loader_extension && g_cmdline_plugins.loader_extension(name);
}

bool model_extension(const std::string& name) {
  return ends_with(name, ".DMF") || ends_with(name, ".DMFZ") || ends_with(name, ".STL");
}

bool known_extension(const std::string& name) {
  for (const char* e : {".TTL", ".CTL", ".MTL", ".CTC"})
    if (ends_with(name, e)) return true;
  return model_extension(name) || loader_extension(name);
}

// Sends a command for a dropped name; the pending flags never outlive the command.
void send(int id) {
  g_drop_pending = 1;
  // The flag is cleared as soon as this returns, so the command has to look at it during the call.
  main_command(id);
  g_drop_pending = 0;
}

}  // namespace

// A ".lnk" name is read as a symbolic link, one level deep; if that fails, the result is false and
// *out stays untouched. A relative target counts from the link's folder: /a/b/x.lnk pointing to
// c.stl gives /a/b/c.stl.
bool drop_resolve_name(const std::string& name, std::string* out) {
  if (!ends_with(name, ".lnk")) {
    *out = name;
    return true;
  }
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(path_to_native(name), ec);
  if (ec) return false;
  const std::filesystem::path full =
      target.is_absolute() ? target : std::filesystem::path(path_to_native(name)).parent_path() / target;
  *out = full.string();
  return true;
}

void drop_files_handle(const std::vector<std::string>& dropped, bool ctrl) {
  std::vector<std::string> names;
  names.reserve(dropped.size());
  for (const std::string& d : dropped) {
    std::string n;
    if (drop_resolve_name(d, &n)) names.push_back(n);
  }
  // Gives the first match in drop order as a pointer into names, so names must not change from
  // here on.
  auto first = [&](auto&& match) -> const std::string* {
    for (const std::string& n : names)
      if (match(n)) return &n;
    return nullptr;
  };
  // The definitions first: machine, controller, tool file.
  const struct {
    const char* ext;
    std::string* name;
    int command;
  } definitions[] = {{".MTL", &g_batch.machine_file, kCmdMachineFile},
                     {".CTL", &g_batch.controller_file, kCmdControllerFile},
                     {".TTL", &g_batch.tool_file, kCmdToolFile}};
  for (const auto& d : definitions) {
    if (const std::string* n = first([&](const std::string& s) { return ends_with(s, d.ext); })) {
      *d.name = *n;
      send(d.command);
    }
  }
  if (const std::string* n = first([](const std::string& s) { return ends_with(s, ".CTC"); })) {
    if (color_read_file(*n)) colors_apply();
    if (g_drop_host.redraw) g_drop_host.redraw();
    if (g_drop_host.sound) g_drop_host.sound("workset");
  }
  NcSelection& sel = g_nc_selection;
  if (const std::string* n =
          first([](const std::string& s) { return model_extension(s) || loader_extension(s); })) {
    // Ctrl makes a model file the basic model, which needs a workpiece; without one the file is
    // ignored and not loaded as a workpiece instead. A file only a plug-in can load goes the
    // workpiece way even with Ctrl.
    if (ctrl && model_extension(*n)) {
      if (g_work_grid.work_state != 0) {
        const std::string old = g_work_file.basic_model_path;
        g_work_file.basic_model_path = *n;
        g_work_file.drop_pending = true;
        send(kCmdBasicModel);
        // A refused command leaves its flag set: the name it never took is not kept either.
        if (g_work_file.drop_pending) g_work_file.basic_model_path = old;
        g_work_file.drop_pending = false;
      }
    } else {
      const std::string old = g_work_file.work_file;
      g_work_file.work_file = *n;
      g_work_file.drop_pending = true;
      send(kCmdWorkLoad);
      if (g_work_file.drop_pending) g_work_file.work_file = old;
      g_work_file.drop_pending = false;
      // Only a workpiece that is now in memory spares the program selection its workpiece question.
      sel.drop_with_work = g_work_grid.allocated && g_work_grid.work_state != 0;
    }
  }
  // Whatever no other kind claims, including a name without extension, is taken as an NC program.
  if (const std::string* n = first([](const std::string& s) { return !known_extension(s); })) {
    const std::string old = sel.path;
    sel.path = *n;
    sel.drop_pending = true;
    send(kCmdNcSelect);
    if (sel.drop_pending) sel.path = old;
    sel.drop_pending = false;
  }
  // The waiver holds for this drop only; a later program selection must not inherit it.
  sel.drop_with_work = false;
}
