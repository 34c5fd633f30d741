/*
 * Starts the configured external editor on an NC program and, where a plug-in supplied the entry
 * points, passes line changes on to it. editor_open_nc recognises the program name, lets the
 * plug-in or that name decide the kind, then launches the editor with an argument vector or falls
 * back to the desktop's own program. The result stays in g_editor_link, which following, jumping
 * and closing test before they call the plug-in. After a change of linked, editor_install_hooks
 * has to run again, because it fills or empties the interpreter's hooks from that state.
 */
#include "shell/actions/editor_link.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/paths.h"
#include "common/settings.h"
#include "nc/nc_hooks.h"
#include "nc/nc_state.h"
#include "platform/launch.h"
#include "shell/window/ui_services.h"

EditorPlugin g_editor_plugin;
EditorLink g_editor_link;

namespace {

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    // The casts keep bytes above 127 non-negative, because std::tolower is undefined for negative
    // values other than EOF.
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
        std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  }
  return true;
}

// True when the program name ends with the editor's name, with or without ".exe".
bool named(std::string_view program, std::string_view name) {
  // This shortens only the local view: "Hidemaru.EXE" is compared as "Hidemaru".
  if (ends_with_nocase(program, ".exe")) program.remove_suffix(4);
  return ends_with_nocase(program, name);
}

}  // namespace

EditorRecognition editor_recognise(std::string_view program) {
  EditorRecognition r;
  if (named(program, "maruo")) {
    r.kind = kEditorHidemaru;
    r.maruo = true;
  } else if (named(program, "hidemaru")) {
    r.kind = kEditorHidemaru;
  } else if (named(program, "terapad")) {
    r.kind = kEditorTeraPad;
  } else if (named(program, "K2editor")) {
    r.kind = kEditorK2;
  } else if (named(program, "MIW")) {
    // Returning early leaves known and release_plugin false, so editor_open_nc keeps a loaded
    // plug-in and otherwise the previous link kind.
    r.miw = true;
    return r;
  } else if (named(program, "notepad")) {
    r.kind = kEditorPlain;
  } else {
    return r;
  }
  r.known = true;
  // K2editor is known but releases nothing, so a loaded plug-in still takes precedence over it.
  r.release_plugin = r.kind != kEditorK2;
  return r;
}

std::string editor_default_option(int kind, const std::string& option) {
  // Only the length is tested: for Hidemaru "%1" becomes "/j%2 %1", while "/r %1" has five
  // characters and stays as written.
  if (option.size() != 2) return option;
  if (kind == kEditorHidemaru || kind == kEditorK2) return "/j%2 %1";
  if (kind == kEditorTeraPad) return "/j=%2 %1";
  return option;
}

std::string editor_program_name(const EditorRecognition& r, const std::string& program) {
  if (r.kind == kEditorTeraPad && !ends_with_nocase(program, ".exe")) return program + ".exe";
  return program;
}

int editor_jump_target(int jump_line, int nc_line) {
  const int line = jump_line != 0 ? std::abs(jump_line) : nc_line;
  return std::max(line, 1);
}

std::vector<std::string> editor_arguments(const std::string& program, const std::string& option,
                                          const std::string& path, int line) {
  // The program goes in unsplit, so blanks in its path do not break it into several arguments.
  std::vector<std::string> argv{program};
  for (std::string& a : launch_substitute(launch_split_arguments(option), path, std::to_string(line)))
    argv.push_back(std::move(a));
  return argv;
}

int editor_macro_command_id(int m, int previous) {
  // This test must come first, or -1 would fall into the next range and give 144. Each range has
  // its own offset: 15 gives 160, 16 gives 205, 30 gives 219, 31 gives 234, and 80 gives 283, the
  // same id as -1.
  if (m == -1) return 283;
  if (m <= 15) return m + 145;
  if (m <= 30) return m + 189;
  if (m <= 80) return m + 203;
  return previous;
}

std::string editor_macro_text(int line) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "moveto 0,%d;\n", line > 0 ? line - 1 : 0);
  return buf;
}

std::string editor_macro_path(const std::string& macro_name, const std::string& program) {
  if (path_has_separator(macro_name)) return path_to_native(macro_name);
  std::string p = program;
  // Removing ".exe" and then the editor's name leaves the folder with its separator:
  // "/opt/hidemaru.exe" and "jump.mac" give "/opt/jump.mac".
  if (ends_with_nocase(p, ".exe")) p.resize(p.size() - 4);
  for (std::string_view name : {"hidemaru", "maruo"}) {
    if (ends_with_nocase(p, name)) {
      p.resize(p.size() - name.size());
      break;
    }
  }
  return p + macro_name;
}

bool editor_open_nc(const std::string& nc_path) {
  EditorLink& link = g_editor_link;
  const Settings& st = g_settings;
  std::string program = st.exec_program;
  std::string option = st.exec_option;
  const EditorRecognition r = editor_recognise(program);
  // This must precede loaded(): emptying the entry points is what lets the recognised name decide
  // the kind.
  if (r.release_plugin) g_editor_plugin = EditorPlugin{};
  if (g_editor_plugin.loaded()) {
    link.kind = kEditorPlugin;
    // The plug-in may rewrite both strings in place; r still describes the name from the settings.
    if (g_editor_plugin.exec_program) g_editor_plugin.exec_program(&program);
    if (g_editor_plugin.exec_option) g_editor_plugin.exec_option(&option);
  } else if (r.known) {
    link.kind = r.kind;
  }
  program = editor_program_name(r, program);
  option = editor_default_option(link.kind, option);
  const int line = editor_jump_target(g_nc_state.in.editor_jump_line, g_nc_state.in.nc_line);
  const std::string found = launch_find_program(program);
  if (link.kind == kEditorHidemaru) {
    link.macro_command = editor_macro_command_id(st.exec_macro_no, link.macro_command);
    // A macro file that cannot be opened is passed over, and the editor is started all the same.
    std::FILE* f =
        found.empty() ? nullptr : std::fopen(editor_macro_path(st.exec_macro_name, found).c_str(), "w");
    if (f) {
      std::fputs(editor_macro_text(1).c_str(), f);
      std::fclose(f);
    }
  }
  // Cleared before the launch so that a link to an earlier file does not survive when find_window
  // is unset or reports nothing.
  link.linked = 0;
  link.can_jump = link.kind == kEditorPlugin ? (g_editor_plugin.jump || g_editor_plugin.jump2 ? 1 : 0) : 0;
  bool started;
  if (found.empty()) {
    // No such editor here (the default "notepad" on most desktops): the desktop's own program opens it.
    started = ui_services().open_default(nc_path, nullptr);
  } else {
    started = ui_services().start_program(editor_arguments(program, option, nc_path, line), nullptr);
  }
  // The window is looked for after the start request, and path changes only when the plug-in
  // reports a link.
  if (link.kind == kEditorPlugin && g_editor_plugin.find_window) {
    g_editor_plugin.find_window(nc_path, &link.linked);
    if (link.linked) link.path = nc_path;
  }
  editor_install_hooks();
  return started;
}

void editor_follow_line(int line, int offset) {
  const EditorPlugin& p = g_editor_plugin;
  if (!g_editor_link.linked || g_editor_link.kind != kEditorPlugin) return;
  if (line == 1 && p.top) {
    p.top();
  } else if (offset >= 0 && p.down2) {
    p.down2(offset);
  } else if (p.down) {
    p.down(line);
  }
}

void editor_jump_line(int line, int offset) {
  const EditorPlugin& p = g_editor_plugin;
  if (!g_editor_link.linked || g_editor_link.kind != kEditorPlugin) return;
  if (offset >= 0 && p.jump2) {
    p.jump2(offset);
  } else if (p.jump) {
    p.jump(line);
  }
}

void editor_close() {
  // The kind is tested, not linked, so a plug-in is told to exit even when its window was not
  // found.
  if (g_editor_link.kind == kEditorPlugin && g_editor_plugin.exit) g_editor_plugin.exit(g_editor_link.kind);
  g_editor_link.linked = 0;
  editor_install_hooks();
}

void editor_close_at_exit() {
  if (g_settings.close_end) editor_close();
}

void editor_install_hooks() {
  const bool linked = g_editor_link.linked && g_editor_link.kind == kEditorPlugin;
  // With no link, nullptr becomes an empty std::function and removes a hook installed earlier.
  g_nc_hooks.editor_follow_line = linked ? std::function<void(int, int)>(editor_follow_line) : nullptr;
  g_nc_hooks.editor_jump_line = linked ? std::function<void(int, int)>(editor_jump_line) : nullptr;
}
