/*
 * Finds the plug-in libraries by fixed names, keeps their handles and entry points in g_plugins,
 * and turns them into menu items, file dialog filters and hooks for the editor link and the
 * command line. Loading comes first and already asks for suffixes and path colours; plugin_init
 * then runs INIT, drops the slots that refuse, and asks the rest for their texts. At the end FREE
 * has to run before unloading, because unloading empties the slots that hold the FREE pointers. A
 * slot counts as loaded exactly while its handle is non-null, which is what the lookups test.
 */
#include "shell/plugins/plugin_host.h"

#include <algorithm>
#include <cstring>

#include "common/language.h"
#include "common/machine_def.h"
#include "common/number_text.h"
#include "common/paths.h"
#include "common/settings.h"
#include "platform/profile.h"
#include "morvex_plugin.h"
#include "shell/actions/editor_link.h"
#include "shell/batch/cmdline.h"
#include "shell/commands/command_ids.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/plugins/plugin_commands.h"
#include "shell/plugins/plugin_nc.h"
#include "workpiece/work_model.h"

PluginSlots g_plugins;
PluginMenuHooks g_plugin_menu_hooks;

namespace {

// One row per PluginFamily value. The order of entries must match that family's enum in the
// header, since the enum values index the looked-up pointers.
struct FamilyTable {
  const char* base;                  // "mvread"
  const char* prefix;                // "MVREAD"
  std::vector<const char*> entries;  // operations in lookup order; entries[0] is the marker
  // Enum indexes of entries without which the library is refused; the other entries may be null
  // and are tested before each call.
  std::vector<int> required;
};

// The index is the PluginFamily value, so the rows must stay in that enum's order. The table is
// built once, on the first call.
const FamilyTable& family_table(int family) {
  static const FamilyTable tables[kPluginFamilies] = {
      {"mvread",
       "MVREAD",
       {"SUFFIX", "INIT", "KIND", "PATHCOLOR", "TOTALBLOCK", "OPEN", "TOOL", "TOOLLEN", "ARBOR", "STARTPOINT",
        "PATH", "CLOSE", "FREE"},
       {kReadKind, kReadPath}},
      {"mvsim",
       "MVSIM",
       {"MENUITEM", "INIT", "PARAMETER", "PATHTYPE", "GETWORK", "START", "GETTOOL", "GETTOOLLEN", "GETARBOR",
        "CUTWORK", "END", "FREE"},
       {kSimGetWork, kSimCutWork}},
      {"mvload",
       "MVLOAD",
       {"SUFFIX", "INIT", "KIND", "PARAMETER", "STARTPOINT", "GETWORKSIZE", "LOADWORK", "FREE"},
       {kLoadKind, kLoadGetWorkSize, kLoadLoadWork}},
      {"mvmod",
       "MVMOD",
       {"MENUITEM", "INIT", "PARAMETER", "GETBASICMODEL", "MODWORK", "FREE"},
       {kModModWork}},
      {"mvsave",
       "MVSAVE",
       {"SUFFIX", "INIT", "KIND", "PARAMETER", "GETBASICMODEL", "GETSAVELEVEL", "SAVEWORK", "FREE"},
       {kSaveKind, kSaveSaveWork}},
  };
  return tables[family];
}

// These three lists follow NcComEntry, EditorEntry and SyncEntry; inserting or moving a name means
// changing the enum in the same way.
const std::vector<const char*> kNcComEntries = {"TOOL",     "TOOLF", "INIT",   "TOOLLEN",
                                                "TOOLLENF", "ARBOR", "ARBORF", "FREE"};
const std::vector<const char*> kEditorEntries = {"FINDWINDOW", "EXECPROGRAM", "EXECOPTION", "TOP", "DOWN",
                                                 "DOWN2",      "JUMP",        "JUMP2",      "EXIT"};
const std::vector<const char*> kSyncEntries = {"GET", "PUT", "INIT", "GETNAME", "FREE"};

// Number 0 gives the bare name: "mvmod" for 0, "mvmod2" for 2.
std::string library_name(const char* base, int n) {
  return n == 0 ? std::string(base) : std::string(base) + std::to_string(n);
}

// A folder that is not absolute yields no library, so the search never depends on the current
// directory. The folder must already end in "/", as plugin_load_from ensures, because the name is
// appended directly.
DynamicLibrary open_library(const std::string& name) {
  if (g_plugins.folder.empty() || g_plugins.folder[0] != '/') return nullptr;
  return dynlib_open(g_plugins.folder + name + ".so");
}

// The exported name is prefix and operation joined, for example "MVSIMINIT", or "_MVSIMINIT" in
// the underscore form.
void* symbol(DynamicLibrary h, const char* prefix, const char* operation, bool underscore) {
  const std::string name = std::string(underscore ? "_" : "") + prefix + operation;
  return dynlib_symbol(h, name.c_str());
}

// Looks up every entry in the form its marker was found in (markers: the indexes tried in order); false
// when no marker exists in either form.
bool look_up(DynamicLibrary h, const char* prefix, const std::vector<const char*>& ops,
             const std::vector<int>& markers, std::vector<void*>* entries) {
  // The plain form is tried first. The two are never mixed: once a marker is found, the other
  // names are looked up in that form only, and one exported just in the other form stays null.
  for (int form = 0; form < 2; ++form) {
    const bool underscore = form == 1;
    bool marked = false;
    for (int m : markers) marked = marked || symbol(h, prefix, ops[m], underscore) != nullptr;
    if (!marked) continue;
    entries->assign(ops.size(), nullptr);
    for (size_t i = 0; i < ops.size(); ++i) (*entries)[i] = symbol(h, prefix, ops[i], underscore);
    return true;
  }
  return false;
}

// The whole slot is reset, not just the handle, so no entry pointer into the closed library
// remains.
void clear_slot(PluginSlot& s) {
  if (s.handle) dynlib_close(s.handle);
  s = PluginSlot{};
}

// Opens library `name` into slot s when it marks itself by one of the markers and exports every required
// entry; false (and s untouched) otherwise.
bool open_plugin(PluginSlot& s, const std::string& name, const char* prefix,
                 const std::vector<const char*>& ops, const std::vector<int>& markers,
                 const std::vector<int>& required = {}) {
  DynamicLibrary h = open_library(name);
  if (!h) return false;
  std::vector<void*> entries;
  bool accepted = look_up(h, prefix, ops, markers, &entries);
  // The check of accepted comes first because entries is still empty when look_up found no marker.
  for (int r : required) accepted = accepted && entries[static_cast<std::size_t>(r)] != nullptr;
  if (!accepted) {
    dynlib_close(h);
    return false;
  }
  // The slot is written only after all checks have passed, so a refused library leaves nothing
  // behind in it.
  s.handle = h;
  s.library = name;
  s.entries = std::move(entries);
  return true;
}

// Tries up to four names for three slots and packs the accepted libraries together. With "mvread"
// missing and "mvread1" and "mvread3" usable, these take slots 0 and 1. The fourth name is reached
// only if one of the first three was not accepted.
void load_family(int family) {
  const FamilyTable& t = family_table(family);
  int slot = 0;
  for (int n = 0; n < 4 && slot < kPluginSlotsPerFamily; ++n) {
    PluginSlot& s = g_plugins.family[family][slot];
    if (!open_plugin(s, library_name(t.base, n), t.prefix, t.entries, {0}, t.required)) continue;
    // Remembers the slot by library number, counted from 1 so that 0 can mean none: if "mvmod2" is
    // the first accepted, entry 2 becomes 1.
    if (family == kPluginModifier) g_plugins.modifier_slot_of_library[n] = slot + 1;
    ++slot;
  }
  g_plugins.count[family] = slot;
}

// In these families entry 0 is SUFFIX; the simulator and modifier have MENUITEM there instead.
bool has_suffix(int family) {
  return family == kPluginReader || family == kPluginLoader || family == kPluginSaver;
}

// Calls INIT when exported; a refusal frees the library and empties the slot.
void init_slot(PluginSlot& s, int init_index) {
  if (!s.handle) return;
  auto init = s.entry<MvReadInitFn>(init_index);
  if (!init) return;
  // Preset to accepted, so an INIT that writes nothing keeps its library. A refused slot becomes a
  // gap; later slots do not move up, and their command ids still follow from the slot number.
  int32_t ok = 1;
  init(&ok);
  if (ok == 0) clear_slot(s);
}

void call_free(PluginSlot& s, int free_index) {
  if (!s.handle) return;
  if (auto f = s.entry<MvReadFreeFn>(free_index)) f();
}

// Keeps slot order and skips empty slots, so the position of a filter is the index that
// plugin_nth_loaded_slot turns back into a slot.
std::vector<PluginFilter> filters_of(int family) {
  std::vector<PluginFilter> out;
  for (const PluginSlot& s : g_plugins.family[family])
    if (s.handle) out.push_back({s.kind, s.suffix});
  return out;
}

// After every machine file read: the offset-exchange plug-in switches its panes on or off.
void sync_machine_name(const std::string& name) {
  const PluginSlot& s = g_plugins.sync;
  auto fn = s.handle ? s.entry<MvSyncGetNameFn>(kSyncGetName) : nullptr;
  if (!fn) return;
  std::vector<char> arg = plugin_text_arg(name);
  // The plug-in receives the present state and may leave it alone, in which case the setting
  // stays; any non-zero answer is stored as 1.
  int32_t enable = g_plugins.sync_enabled;
  fn(arg.data(), &enable);
  g_plugins.sync_enabled = enable != 0 ? 1 : 0;
}

// The editor link's entry points over the editor slot; empty when the slot is.
void install_editor_plugin() {
  // Emptied first, so that without an editor library, or with an entry missing, the matching
  // function object stays unset.
  g_editor_plugin = EditorPlugin{};
  const PluginSlot& s = g_plugins.editor;
  if (!s.handle) return;
  EditorPlugin& e = g_editor_plugin;
  if (auto fn = s.entry<MvEditorFindWindowFn>(kEdFindWindow)) {
    e.find_window = [fn](const std::string& path, int* linked) {
      std::vector<char> arg = plugin_text_arg(path);
      int32_t l = *linked;
      fn(arg.data(), &l);
      *linked = l;
    };
  }
  auto exec = [](MvEditorExecFn fn) -> std::function<void(std::string*)> {
    if (!fn) return nullptr;
    return [fn](std::string* value) {
      PluginTextBuffer b;
      // Copies at most MV_NAME_SIZE - 1 bytes into the zeroed buffer, which keeps a terminating
      // zero. The string is then replaced by the buffer's contents, so a longer text comes back
      // cut even if the plug-in changes nothing.
      std::copy_n(value->begin(), std::min<size_t>(value->size(), MV_NAME_SIZE - 1), b.bytes);
      fn(b.bytes);
      *value = plugin_text(b, MV_NAME_SIZE);
    };
  };
  e.exec_program = exec(s.entry<MvEditorExecFn>(kEdExecProgram));
  e.exec_option = exec(s.entry<MvEditorExecFn>(kEdExecOption));
  if (auto fn = s.entry<MvEditorTopFn>(kEdTop)) e.top = fn;
  // These entries take the number by pointer. They get a local copy, so a value the plug-in writes
  // back is dropped.
  auto by_pointer = [](MvEditorLineFn fn) -> std::function<void(int)> {
    if (!fn) return nullptr;
    return [fn](int value) {
      int32_t v = value;
      fn(&v);
    };
  };
  e.down = by_pointer(s.entry<MvEditorLineFn>(kEdDown));
  e.down2 = by_pointer(s.entry<MvEditorLineFn>(kEdDown2));
  e.jump = by_pointer(s.entry<MvEditorLineFn>(kEdJump));
  e.jump2 = by_pointer(s.entry<MvEditorLineFn>(kEdJump2));
  if (auto fn = s.entry<MvEditorExitFn>(kEdExit)) e.exit = [fn](int kind) { fn(kind); };
}

// The hooks consult g_plugins when they are called, so they can be installed before the libraries
// are loaded.
void install_command_line_hooks() {
  g_mtl_name_hook = sync_machine_name;
  g_model_loader_hooks.slot_for = [](const std::string& path) {
    return plugin_slot_for_name(kPluginLoader, path);
  };
  g_model_loader_hooks.size = plugin_load_box;
  g_model_loader_hooks.load = [](int slot, const std::string& path, double pitch, std::int32_t nx,
                                 std::int32_t ny, float* heights, std::uint8_t* attributes) {
    plugin_load_into(slot, path, pitch, nx, ny, heights, attributes, nullptr);
  };
  g_cmdline_plugins.loader_extension = [](const std::string& name) {
    return plugin_slot_for_name(kPluginLoader, name) >= 0;
  };
  // Slots are counted from 1 here, with 0 for none: the -1 of a failed lookup becomes 0.
  g_cmdline_plugins.saver_slot = [](const std::string& name) {
    return plugin_slot_for_name(kPluginSaver, name) + 1;
  };
  // The argument is the number in the library's name, not a slot; the result is the slot counted
  // from 1, or 0.
  g_cmdline_plugins.modifier_slot = [](int library) {
    return library >= 0 && library <= 3 ? g_plugins.modifier_slot_of_library[library] : 0;
  };
}

}  // namespace

// Forces a zero into the last promised byte, so a plug-in that left out the terminator cannot make
// the read run on. With promised 4 and "abcdef" in the buffer the result is "abc".
std::string plugin_text(PluginTextBuffer& buffer, int promised) {
  const int n = std::clamp(promised, 1, static_cast<int>(sizeof buffer.bytes));
  buffer.bytes[n - 1] = '\0';
  return std::string(buffer.bytes, strnlen(buffer.bytes, static_cast<size_t>(n)));
}

std::vector<char> plugin_text_arg(const std::string& text) {
  // Long texts are not cut: the size grows to the text plus its zero, and shorter ones are padded
  // with zeros to MV_NAME_SIZE.
  std::vector<char> v(std::max<size_t>(text.size() + 1, MV_NAME_SIZE), '\0');
  std::copy(text.begin(), text.end(), v.begin());
  return v;
}

void plugin_load_from(const std::string& folder) {
  g_plugins.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int f = 0; f < kPluginFamilies; ++f) load_family(f);
  open_plugin(g_plugins.nccom, "mvnccom", "MVNCCOM", kNcComEntries, {kComTool, kComToolF});
  open_plugin(g_plugins.editor, "mveditor", "MVEDITOR", kEditorEntries, {kEdFindWindow});
  open_plugin(g_plugins.sync, "mvsync", "MVSYNC", kSyncEntries, {kSyncGet, kSyncPut});
  // Done at load time, as the editor family has no INIT that could still refuse it.
  install_editor_plugin();
  // Suffixes are fetched before INIT, so plugin_slot_for_name already works when plugin_init has
  // not run.
  for (int f = 0; f < kPluginFamilies; ++f) {
    if (!has_suffix(f)) continue;
    for (PluginSlot& s : g_plugins.family[f]) {
      if (!s.handle) continue;
      PluginTextBuffer suffix;
      if (auto fn = s.entry<MvReadSuffixFn>(kReadSuffix)) fn(suffix.bytes);
      s.suffix = plugin_text(suffix, MV_SUFFIX_SIZE);
      if (f != kPluginReader) continue;
      if (auto fn = s.entry<MvReadPathColorFn>(kReadPathColor)) {
        int32_t count = 0;
        uint32_t colors[32] = {};
        fn(&count, colors);
        // The count comes from the plug-in and bounds the copy into the slot's fixed array, so it
        // is clamped first; a negative count becomes 0.
        s.color_count = std::clamp(count, 0, MV_PATH_COLORS);
        std::copy(colors, colors + s.color_count, s.colors);
      }
    }
  }
}

void plugin_load_all() {
  install_command_line_hooks();
  const std::string dir = g_app_paths.program_dir;
  // Only the program's own folder, and only by an absolute path.
  if (dir.empty() || dir[0] != '/') return;
  plugin_load_from(path_join(dir, "plugins"));
}

std::vector<PluginMenuItem> plugin_init(bool english) {
  std::vector<PluginMenuItem> items;
  // INIT does not have the same index in each family, hence one value per family in enum order.
  constexpr int kInit[kPluginFamilies] = {kReadInit, kSimInit, kLoadInit, kModInit, kSaveInit};
  for (int f = 0; f < kPluginFamilies; ++f)
    for (PluginSlot& s : g_plugins.family[f]) init_slot(s, kInit[f]);
  init_slot(g_plugins.nccom, kComInit);
  init_slot(g_plugins.sync, kSyncInit);
  int32_t english_flag = english ? 1 : 0;
  // One loop serves three families because SUFFIX, INIT and KIND are entries 0, 1 and 2 in each.
  // Slots refused by INIT have no handle any more and are skipped.
  for (int f : {kPluginReader, kPluginLoader, kPluginSaver}) {
    for (PluginSlot& s : g_plugins.family[f]) {
      if (!s.handle) continue;
      PluginTextBuffer kind;
      if (auto fn = s.entry<MvReadKindFn>(kReadKind)) fn(&english_flag, kind.bytes);
      s.kind = plugin_text(kind, MV_KIND_SIZE);
    }
  }
  for (int slot = 0; slot < kPluginSlotsPerFamily; ++slot) {
    PluginSlot& s = g_plugins.family[kPluginSimulator][slot];
    if (!s.handle) continue;
    PluginTextBuffer text;
    if (auto fn = s.entry<MvSimMenuItemFn>(kSimMenuItem)) fn(&english_flag, text.bytes);
    s.menu_text = plugin_text(text, MV_KIND_SIZE);
    if (slot == 0) s.menu_text += english ? " or F8" : " or F8キー";
    if (slot == 1) s.menu_text += english ? " or F9" : " or F9キー";
    // Position and command id come from the slot, not from a running count: slot 2 gets position 8
    // even when slot 1 is empty.
    items.push_back({2, 6 + slot, kCmdSimulatorFirst + slot, s.menu_text, false});
  }
  for (int slot = 0; slot < kPluginSlotsPerFamily; ++slot) {
    PluginSlot& s = g_plugins.family[kPluginModifier][slot];
    if (!s.handle) continue;
    PluginTextBuffer text;
    if (auto fn = s.entry<MvModMenuItemFn>(kModMenuItem)) fn(&english_flag, text.bytes);
    s.menu_text = plugin_text(text, MV_KIND_SIZE);
    items.push_back({1, 13 + slot, kCmdModifierFirst + slot, s.menu_text, false});
  }
  if (g_plugins.nccom.handle) {
    items.push_back(
        {3, 0, kCmdNcCommentToggle, english ? "Disable mvnccom.dll(&N)" : "mvnccom.dllの無効化(&N)", true});
  }
  // Built last, since the filters need the KIND texts and must leave out the refused slots.
  g_file_dialog_state.reader_plugins = filters_of(kPluginReader);
  g_file_dialog_state.loader_plugins = filters_of(kPluginLoader);
  g_file_dialog_state.saver_plugins = filters_of(kPluginSaver);
  return items;
}

void plugin_init_menus() {
  // Runs even when no menu hook is set, because INIT and the dialog filters are needed regardless.
  const std::vector<PluginMenuItem> items = plugin_init(g_english != 0);
  if (!g_plugin_menu_hooks.insert) return;
  for (const PluginMenuItem& item : items) g_plugin_menu_hooks.insert(item);
}

// The editor is left out because its family has no FREE entry. Slots stay filled, so nothing here
// prevents a second call from running FREE again.
void plugin_free_all() {
  constexpr int kFree[kPluginFamilies] = {kReadFree, kSimFree, kLoadFree, kModFree, kSaveFree};
  for (int f = 0; f < kPluginFamilies; ++f)
    for (PluginSlot& s : g_plugins.family[f]) call_free(s, kFree[f]);
  call_free(g_plugins.nccom, kComFree);
  call_free(g_plugins.sync, kSyncFree);
}

void plugin_unload_all() {
  // The editor link's function objects hold pointers into the library, so they are dropped before
  // it is closed.
  g_editor_plugin = EditorPlugin{};
  for (auto& family : g_plugins.family)
    for (PluginSlot& s : family) clear_slot(s);
  clear_slot(g_plugins.nccom);
  clear_slot(g_plugins.editor);
  clear_slot(g_plugins.sync);
}

void plugin_editor_unload() {
  g_editor_plugin = EditorPlugin{};
  clear_slot(g_plugins.editor);
  g_settings.exec_option = profile_get_string("ExecEditor", "EXEC_OPTION", "%1", g_ini_path, 256);
}

// When several plug-ins claim the same extension, the lowest slot wins.
int plugin_slot_for_name(PluginFamily family, const std::string& name) {
  for (int slot = 0; slot < kPluginSlotsPerFamily; ++slot) {
    const PluginSlot& s = g_plugins.family[family][slot];
    if (s.handle && name_ends_with_suffix_list(true, name, s.suffix)) return slot;
  }
  return -1;
}

int plugin_nth_loaded_slot(PluginFamily family, int index) {
  for (int slot = 0; slot < kPluginSlotsPerFamily; ++slot)
    if (g_plugins.family[family][slot].handle && index-- == 0) return slot;
  return -1;
}

bool plugin_slot_loaded(PluginFamily family, int slot) {
  // The range is tested before the array is read, so a slot of -1 from a failed lookup may be
  // passed in.
  return slot >= 0 && slot < kPluginSlotsPerFamily && g_plugins.family[family][slot].handle != nullptr;
}

bool plugin_nccom_loaded() {
  return g_plugins.nccom.handle != nullptr;
}

// Independent of loading: the switch starts at 1, so this can be true with no NC-comment library
// present.
bool plugin_nccom_enabled() {
  return g_plugins.nccom_enabled != 0;
}

void plugin_host_reset() {
  // Unloading comes first, because overwriting g_plugins would lose the handles without closing
  // them. The assignment then also resets the counts, the folder and the two enabled switches,
  // which unloading leaves alone.
  plugin_unload_all();
  g_plugins = PluginSlots{};
  plugin_nc_reset();
}
