/*
 * Describes the program's file dialogs, has them shown and remembers what was chosen. Each entry
 * point builds a description for its kind, passes it to run, and only after a choice writes the
 * path and folder back to the caller and the filter index to g_file_dialog_state. That shared
 * state also feeds the next description: remembered filters, plug-in entries and the flags that
 * pick the OK text. Filters are known by their 1-based position, so the order of the lists is part
 * of their meaning.
 */
#include "shell/dialogs/file_dialogs.h"

#include "shell/window/ui_services.h"

FileDialogState g_file_dialog_state;

namespace {

const char* pick(bool english, const char* en, const char* ja) {
  return english ? en : ja;
}

// The order fixes the indices: the state's start value 3 for the work and basic model filters
// selects the combined "*.DMF;*.STL" entry.
std::vector<FileFilter> work_filters(bool english) {
  return {
      {pick(english, "DMF(*.DMF)", "DMFﾌｧｲﾙ(*.DMF)"), "*.DMF"},
      {pick(english, "STL Format(*.STL)", "STLﾌｫｰﾏｯﾄ(*.STL)"), "*.STL"},
      {pick(english, "MODEL(*.DMF;*.STL)", "形状ﾌｧｲﾙ(*.DMF;*.STL)"), "*.DMF;*.STL"},
  };
}

// Runs the dialog; a filter index outside the list counts as the first.
bool run(FileDialogSpec& spec, FileDialogResult* result) {
  // A remembered index can be out of range, such as the NC filter's start value 0, or 4 once the
  // plug-in that supplied the fourth entry is gone. The description is corrected in place, so it
  // can serve as the fallback below.
  if (spec.filter_index < 1 || spec.filter_index > static_cast<int>(spec.filters.size()))
    spec.filter_index = 1;
  // A runner that reports success with an empty path counts as cancelled, so callers never store
  // an empty name.
  if (!ui_services().file_dialog(spec, result) || result->path.empty()) return false;
  // A result without a usable index takes the one the dialog opened with, which is already in
  // range.
  if (result->filter_index < 1 || result->filter_index > static_cast<int>(spec.filters.size()))
    result->filter_index = spec.filter_index;
  return true;
}

}  // namespace

FileDialogRunner g_file_dialog_runner = nullptr;

void file_dialogs_reset() {
  // This also clears the plug-in lists and OK flags, but leaves the installed runner alone.
  g_file_dialog_state = FileDialogState{};
}

std::string dlg_plugin_pattern(const std::string& extensions) {
  // ".ABC" gives "*.ABC". With a semicolon the star goes before each dot instead, so ".ABC;.XYZ"
  // gives "*.ABC;*.XYZ".
  if (extensions.find(';') == std::string::npos) return "*" + extensions;
  std::string out;
  for (char c : extensions) {
    if (c == '.') out += '*';
    out += c;
  }
  return out;
}

std::vector<FileFilter> dlg_append_plugin_filters(const std::vector<FileFilter>& base,
                                                  const std::vector<PluginFilter>& plugins) {
  std::vector<FileFilter> out = base;
  // Plug-in entries come after the built-in ones, so the built-in indices do not shift; with three
  // work filters the first plug-in has index 4. The type name is cut to 50 chars for the label.
  for (const auto& p : plugins) out.push_back({p.type_name.substr(0, 50), dlg_plugin_pattern(p.extensions)});
  return out;
}

std::string dlg_ok_label(const FileDialogState& s, bool english) {
  // The order of the tests is the precedence: with both press and merge set, the text is the one
  // for press.
  if (s.ok_swing) return pick(english, "&GO", "これを振る");
  if (s.ok_press) return pick(english, "&Reverse", "これを反転");
  if (s.ok_basic) return pick(english, "&OK", "これを基準に");
  if (s.ok_merge) return pick(english, "&Merge", "これをマージ");
  return {};
}

std::string dlg_remember_dir(const std::string& path) {
  // Both separators count, so "C:\work\a.NC" gives "C:\work" and "work/a.NC" gives "work".
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

FileDialogSpec dlg_open_spec(int kind, bool english, const std::string& folder) {
  FileDialogSpec s;
  s.folder = folder;
  switch (kind) {
    case kFileDialogTtl:
      s.filters = {{pick(english, "TTL(*.TTL)", "工具設定ﾌｧｲﾙ(*.TTL)"), "*.TTL"}};
      s.title = pick(english, "TTL", "工具設定ファイル");
      break;
    case kFileDialogCtl:
      s.filters = {{pick(english, "CTL(*.CTL)", "ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)"), "*.CTL"}};
      s.title = pick(english, "CTL", "コントローラ定義ファイル");
      break;
    case kFileDialogNcOutput:
      s.filters = {{pick(english, "Output NC-data File(*.NC)", "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"), "*.NC"}};
      break;
    case kFileDialogMtl:
      s.filters = {{pick(english, "MTL(*.MTL)", "機械定義ﾌｧｲﾙ(*.MTL)"), "*.MTL"}};
      s.title = pick(english, "MTL", "機械定義ファイル");
      break;
    case kFileDialogWork:
    case kFileDialogBasicModel:
      s.filters = dlg_append_plugin_filters(work_filters(english), g_file_dialog_state.loader_plugins);
      s.title = kind == kFileDialogWork ? pick(english, "DMF", "被切削材定義ファイル")
                                        : pick(english, "Basis Model", "基準形状ファイル");
      // Only these two kinds have a remembered filter; the others keep the default 1. An unknown
      // kind leaves the filters and title empty.
      s.filter_index =
          kind == kFileDialogWork ? g_file_dialog_state.work_filter : g_file_dialog_state.basic_filter;
      break;
    default:
      break;
  }
  s.ok_label = dlg_ok_label(g_file_dialog_state, english);
  return s;
}

FileDialogSpec dlg_save_spec(int kind, bool english, const std::string& folder, const std::string& proposed) {
  FileDialogSpec s;
  s.save = true;
  s.folder = folder;
  s.file_name = proposed;
  switch (kind) {
    case kSaveDialogWork:
      // The position chosen here ends up in save_format, so it also tells formats with the same
      // extension apart: 1 is DMF, 2 to 4 are the STL variants, 5 and 6 the VRML ones, and
      // plug-ins start at 7. Inserting an entry shifts all that follow.
      s.filters = dlg_append_plugin_filters(
          {
              {pick(english, "DMF(*.DMF)", "被切削材定義ﾌｧｲﾙ(*.DMF)"), "*.DMF"},
              {pick(english, "STL Format/Text(*.STL)", "STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)"), "*.STL"},
              {pick(english, "STL Format/Binary/Intel(*.STL)", "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)"), "*.STL"},
              {pick(english, "STL Format/Binary/Motolora系(*.STL)", "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)"),
               "*.STL"},
              {pick(english, "VRML2.0/Facet(*.WRL)", "VRML2.0/多面体出力(*.WRL)"), "*.WRL"},
              {pick(english, "VRML2.0/Points(*.WRL)", "VRML2.0/格子点出力(*.WRL)"), "*.WRL"},
          },
          g_file_dialog_state.saver_plugins);
      s.title = pick(english, "Save Work", "形状データを保存");
      break;
    case kSaveDialogNc:
      s.filters = {{pick(english, "NC-data File(*.NC)", "出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"), "*.NC"}};
      s.title = pick(english, "Save NC-data", "NCデータを保存");
      break;
    case kSaveDialogImage:
      s.filters = {{pick(english, "Image File(*.PNG)", "画像ﾌｧｲﾙ(*.PNG)"), "*.PNG"}};
      s.title = pick(english, "Save Image", "画像保存");
      break;
    default:
      break;
  }
  // The kind is an index into save_filter, whose four slots cover 0 to 3; the test keeps an
  // unknown kind from reading outside the array.
  if (kind >= kSaveDialogWork && kind <= kSaveDialogImage)
    s.filter_index = g_file_dialog_state.save_filter[kind];
  s.ok_label = dlg_ok_label(g_file_dialog_state, english);
  return s;
}

FileDialogSpec dlg_nc_spec(bool english, const std::string& folder, const std::string& user_pattern) {
  FileDialogSpec s;
  s.folder = folder;
  const std::string user = pick(english, "user specified files", "ユーザー指定");
  // The user's pattern comes first, so it is the one selected until another filter has been
  // remembered.
  s.filters = dlg_append_plugin_filters(
      {
          {user + "(" + user_pattern + ")", user_pattern},
          {pick(english, "NC-File(*.NC)", "NCファイル(*.NC)"), "*.NC"},
          {pick(english, "All(*.*)", "すべてのﾌｧｲﾙ(*.*)"), "*.*"},
      },
      g_file_dialog_state.reader_plugins);
  s.title = pick(english, "NC DATA FILE", "NCデータファイル");
  // May still be 0 here; run turns that into 1 before the dialog is shown.
  s.filter_index = g_file_dialog_state.nc_filter;
  return s;
}

int dlg_open_definition_file(int kind, bool english, std::string* folder, std::string* name,
                             bool drop_pending) {
  FileDialogSpec spec = dlg_open_spec(kind, english, *folder);
  // In all other cases name is output only and the file-name box starts empty.
  if (kind == kFileDialogBasicModel && drop_pending) spec.file_name = *name;
  FileDialogResult r;
  // Returning before any assignment is what leaves folder, name and the remembered filter
  // unchanged on cancel.
  if (!run(spec, &r)) return 0;
  *name = r.path;
  *folder = dlg_remember_dir(r.path);
  if (kind == kFileDialogWork) g_file_dialog_state.work_filter = r.filter_index;
  if (kind == kFileDialogBasicModel) g_file_dialog_state.basic_filter = r.filter_index;
  return 1;
}

int dlg_save_file(int kind, bool english, std::string* folder, std::string* name) {
  // The description holds copies of folder and name, so both can be overwritten after the dialog.
  FileDialogSpec spec = dlg_save_spec(kind, english, *folder, *name);
  FileDialogResult r;
  if (!run(spec, &r)) return 0;
  *name = r.path;
  *folder = dlg_remember_dir(r.path);
  if (kind >= kSaveDialogWork && kind <= kSaveDialogImage)
    g_file_dialog_state.save_filter[kind] = r.filter_index;
  // Set for every kind, unlike the slot above: an NC or image save replaces the value left by a
  // workpiece save, so whoever needs the format must read it before the next save dialog.
  g_file_dialog_state.save_format = r.filter_index;
  return 1;
}

int dlg_open_nc_file(bool english, std::string* folder, std::string* pattern) {
  FileDialogSpec spec = dlg_nc_spec(english, *folder, *pattern);
  FileDialogResult r;
  if (!run(spec, &r)) return 0;
  *pattern = r.path;
  *folder = dlg_remember_dir(r.path);
  // run has brought the index into the range of the list, so the start value 0 does not return
  // after the first choice.
  g_file_dialog_state.nc_filter = r.filter_index;
  return 1;
}
