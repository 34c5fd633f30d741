#pragma once

#include <string>
#include <vector>

// The program's file choices: open dialogs for definition and workpiece files, save dialogs, the NC program
// dialog. Each builds a plain description (FileDialogSpec) that the desktop services show (ui_services():
// nothing is chosen in no-display runs); their Qt side hands it to g_file_dialog_runner, Qt's own
// (non-native) file dialog unless a test installs a fake. The remembered folders and filter indices live
// here.

enum FileDialogKind : int {
  kFileDialogTtl = 0,
  kFileDialogCtl = 1,
  kFileDialogWork = 2,
  kFileDialogNcOutput = 3,
  kFileDialogMtl = 4,
  kFileDialogBasicModel = 5,
};

enum SaveDialogKind : int {
  kSaveDialogWork = 1,
  kSaveDialogNc = 2,
  kSaveDialogImage = 3,
};

// One filter entry: the label shown and its patterns separated by ";" ("*.DMF;*.STL").
struct FileFilter {
  std::string label;
  std::string pattern;
};

// A plug-in slot's contribution to the filters: its type name and extension list (".ABC;.XYZ").
struct PluginFilter {
  std::string type_name;
  std::string extensions;
};

// What a file dialog shows.
struct FileDialogSpec {
  bool save = false;  // save dialog (asks before overwriting) rather than open (file must exist)
  std::string title;
  std::vector<FileFilter> filters;
  int filter_index = 1;  // 1-based
  std::string folder;
  std::string file_name;  // initial name in the file-name box
  std::string ok_label;   // replaces the OK button's text when not empty
};

// What the user chose.
struct FileDialogResult {
  std::string path;      // full path
  int filter_index = 1;  // 1-based index of the filter chosen
};

// Shows a dialog; false when cancelled. Qt's file dialog (file_dialog_run_qt, installed at start-up) or a
// test's fake; unset: nothing is chosen.
using FileDialogRunner = bool (*)(const FileDialogSpec& spec, FileDialogResult* result);
extern FileDialogRunner g_file_dialog_runner;

// Remembered state and the flags that relabel the OK button.
struct FileDialogState {
  int work_filter = 3;                // open kind 2, also the load format decision
  int basic_filter = 3;               // open kind 5
  int save_filter[4] = {1, 1, 1, 1};  // per save kind 1 to 3
  int save_format = 1;                // the last filter chosen in any save dialog
  int nc_filter = 0;
  bool ok_swing = false, ok_press = false, ok_basic = false, ok_merge = false;
  std::vector<PluginFilter> loader_plugins;  // loaded workpiece-loader slots
  std::vector<PluginFilter> saver_plugins;   // loaded workpiece-saver slots
  std::vector<PluginFilter> reader_plugins;  // loaded NC path-reader slots
};
extern FileDialogState g_file_dialog_state;

// Back to the start values; for tests.
void file_dialogs_reset();

// The filter pattern of a plug-in extension list: "*" + list without ";", else "*" before every ".".
std::string dlg_plugin_pattern(const std::string& extensions);

// The base filters followed by one entry (type name, pattern) per plug-in slot.
std::vector<FileFilter> dlg_append_plugin_filters(const std::vector<FileFilter>& base,
                                                  const std::vector<PluginFilter>& plugins);

// The OK button text for the first OK flag set (swing, press, basic model, merge); empty when none.
std::string dlg_ok_label(const FileDialogState& state, bool english);

// The folder part of a path (up to its last "/", without it); empty when it has none.
std::string dlg_remember_dir(const std::string& path);

// The dialogs' descriptions.
FileDialogSpec dlg_open_spec(int kind, bool english, const std::string& folder);
FileDialogSpec dlg_save_spec(int kind, bool english, const std::string& folder, const std::string& proposed);
FileDialogSpec dlg_nc_spec(bool english, const std::string& folder, const std::string& user_pattern);

// Open dialog of a kind. folder: initial folder in, the chosen file's folder out; name: the chosen path out
// (in: the name shown for kind 5 while a drop is pending, when drop_pending). 1 when a file was chosen;
// cancelling changes nothing.
int dlg_open_definition_file(int kind, bool english, std::string* folder, std::string* name,
                             bool drop_pending = false);

// Save dialog of a kind: name holds the proposed name on entry and the chosen path on return.
int dlg_save_file(int kind, bool english, std::string* folder, std::string* name);

// NC program dialog: pattern holds the user pattern on entry and the chosen path on return.
int dlg_open_nc_file(bool english, std::string* folder, std::string* pattern);
