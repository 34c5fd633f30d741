#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The external editor that shows the NC program ([ExecEditor]). The program is started from an argument
// vector built from "EXEC_OPTION" ("%1" the path, "%2" the line). The built-in editor kinds are recognised
// by name, but this desktop has no way to find their window and drive it, so they stay unlinked; an editor
// plug-in can take over opening, following, jumping and closing through g_editor_plugin.

enum EditorKind : int {
  kEditorPlain = 0,     // Notepad or any other editor: not linked
  kEditorHidemaru = 1,  // Hidemaru or Maruo (macro file and command)
  kEditorTeraPad = 2,
  kEditorK2 = 3,
  kEditorPlugin = 99,
};

// What the name of "EXEC_PROGRAM" tells.
struct EditorRecognition {
  int kind = kEditorPlain;
  bool known = false;           // one of the named editors (changes the kind)
  bool maruo = false;           // the Maruo variant of kind 1
  bool miw = false;             // MIW: the kind stays as it was
  bool release_plugin = false;  // Hidemaru, Maruo, TeraPad or Notepad release an editor plug-in
};
// Recognises the editor from the end of the program name, case-insensitively, with or without ".exe".
EditorRecognition editor_recognise(std::string_view program);

// The option template of the kind: an option of two characters (the default "%1") becomes the kind's jump
// form ("/j%2 %1", TeraPad "/j=%2 %1").
std::string editor_default_option(int kind, const std::string& option);
// The program name: "terapad" gets ".exe".
std::string editor_program_name(const EditorRecognition& r, const std::string& program);

// The line "%2" stands for: the absolute jump line when not 0, else the current NC line, at least 1.
int editor_jump_target(int jump_line, int nc_line);
// The argument vector: the program, then the option template split into arguments with "%1" and "%2"
// replaced in one pass per argument (a path with blanks stays one argument).
std::vector<std::string> editor_arguments(const std::string& program, const std::string& option,
                                          const std::string& path, int line);

// The macro command id of "EXEC_MACRO_NO" m; previous is kept for numbers above 80.
int editor_macro_command_id(int m, int previous);
// The macro text that moves the editor to the line: "moveto 0,<line - 1>;\n" (0 for line 0).
std::string editor_macro_text(int line);
// The macro file: "EXEC_MACRO_NAME" when it is a path, else that name beside the editor program.
std::string editor_macro_path(const std::string& macro_name, const std::string& program);

// An editor plug-in's entry points (installed by the plug-in host; each may be empty).
struct EditorPlugin {
  std::function<void(const std::string& path, int* linked)> find_window;
  std::function<void(std::string* program)> exec_program;
  std::function<void(std::string* option)> exec_option;
  std::function<void()> top;
  std::function<void(int line)> down;
  std::function<void(int offset)> down2;
  std::function<void(int line)> jump;
  std::function<void(int offset)> jump2;
  std::function<void(int kind)> exit;
  bool loaded() const {
    return static_cast<bool>(find_window) || static_cast<bool>(jump) || static_cast<bool>(down);
  }
};
extern EditorPlugin g_editor_plugin;

// The process-wide link.
struct EditorLink {
  int kind = kEditorPlain;
  int can_jump = 0;
  int linked = 0;
  std::string path;  // the file the editor shows
  int macro_command = 283;
};
extern EditorLink g_editor_link;

// Opens the selected NC program in the editor (a program not found on PATH: the desktop's default program
// for the file); false when nothing could be started.
bool editor_open_nc(const std::string& nc_path);
// Follows the simulated line / jumps to a line; only a plug-in can do so on this desktop.
void editor_follow_line(int line, int offset);
void editor_jump_line(int line, int offset);
// Closes the linked editor through the plug-in; a built-in editor is never closed (it may hold edits).
void editor_close();
// At exit with "CLOSE END" YES: editor_close.
void editor_close_at_exit();
// Installs the interpreter's editor hooks (follow and jump) while an editor is linked.
void editor_install_hooks();
