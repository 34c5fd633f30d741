#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

// The plug-in host: optional shared libraries of eight families (include/morvex_plugin.h), found by their
// fixed names in the program's own plugins/ folder only, their entry points looked up by name (plain, else
// all with a leading "_"), accepted or refused by their INIT, listed in the menus and file dialogs, and
// released at the end.

enum PluginFamily : int { kPluginReader, kPluginSimulator, kPluginLoader, kPluginModifier, kPluginSaver };
inline constexpr int kPluginFamilies = 5;
inline constexpr int kPluginSlotsPerFamily = 3;

// Entry points of each family, in lookup order (indexes into PluginSlot::entries).
enum ReaderEntry : int {
  kReadSuffix,
  kReadInit,
  kReadKind,
  kReadPathColor,
  kReadTotalBlock,
  kReadOpen,
  kReadTool,
  kReadToolLen,
  kReadArbor,
  kReadStartPoint,
  kReadPath,
  kReadClose,
  kReadFree
};
enum SimulatorEntry : int {
  kSimMenuItem,
  kSimInit,
  kSimParameter,
  kSimPathType,
  kSimGetWork,
  kSimStart,
  kSimGetTool,
  kSimGetToolLen,
  kSimGetArbor,
  kSimCutWork,
  kSimEnd,
  kSimFree
};
enum LoaderEntry : int {
  kLoadSuffix,
  kLoadInit,
  kLoadKind,
  kLoadParameter,
  kLoadStartPoint,
  kLoadGetWorkSize,
  kLoadLoadWork,
  kLoadFree
};
enum ModifierEntry : int { kModMenuItem, kModInit, kModParameter, kModGetBasicModel, kModModWork, kModFree };
enum SaverEntry : int {
  kSaveSuffix,
  kSaveInit,
  kSaveKind,
  kSaveParameter,
  kSaveGetBasicModel,
  kSaveGetSaveLevel,
  kSaveSaveWork,
  kSaveFree
};
enum NcComEntry : int {
  kComTool,
  kComToolF,
  kComInit,
  kComToolLen,
  kComToolLenF,
  kComArbor,
  kComArborF,
  kComFree
};
enum EditorEntry : int {
  kEdFindWindow,
  kEdExecProgram,
  kEdExecOption,
  kEdTop,
  kEdDown,
  kEdDown2,
  kEdJump,
  kEdJump2,
  kEdExit
};
enum SyncEntry : int { kSyncGet, kSyncPut, kSyncInit, kSyncGetName, kSyncFree };

// One loaded library and its entry points (null: not exported).
struct PluginSlot {
  DynamicLibrary handle = nullptr;  // null: empty or refused
  std::string library;              // the library name ("mvread1")
  std::vector<void*> entries;
  std::string suffix;     // reader, loader, saver: the extension list
  std::string kind;       // reader, loader, saver: the type name of the file dialogs
  std::string menu_text;  // simulator, modifier: the menu item's text
  int color_count = 0;    // reader: path colours (0..10)
  uint32_t colors[10] = {};

  template <class F>
  F entry(int index) const {
    return index < static_cast<int>(entries.size()) ? reinterpret_cast<F>(entries[index]) : nullptr;
  }
};

struct PluginSlots {
  PluginSlot family[kPluginFamilies][kPluginSlotsPerFamily];
  int count[kPluginFamilies] = {};       // accepted slots per family (not lowered by a refusal)
  int modifier_slot_of_library[4] = {};  // "mvmod", "mvmod1".."mvmod3": accepted slot 1..3, 0 none
  PluginSlot nccom, editor, sync;
  int nccom_enabled = 1;  // the NC-comment plug-in is used
  int sync_enabled = 1;   // set by the offset-exchange plug-in at every machine file read
  std::string folder;     // the folder searched, ending in "/"
};
extern PluginSlots g_plugins;

// A menu item of a simulator or modifier slot, inserted by position into a top-level menu.
struct PluginMenuItem {
  int top = 0;       // top-level menu position
  int position = 0;  // position inside it
  int id = 0;        // command id
  std::string text;
  bool enabled = false;
};

// Inserts a menu item; installed by the window (unset: no menu).
struct PluginMenuHooks {
  void (*insert)(const PluginMenuItem& item) = nullptr;
  void (*set_enabled)(int id, bool enabled) = nullptr;
};
extern PluginMenuHooks g_plugin_menu_hooks;

// Loads every family from the folder (absolute, ending in "/" or not), by fixed names only.
void plugin_load_from(const std::string& folder);

// Start-up: plugin_load_from(<program folder>/plugins/); also installs the command line's plug-in hooks.
void plugin_load_all();

// Window creation: INIT of every slot (refused ones are freed), KIND and MENUITEM; returns the menu items
// to insert and fills the file dialogs' plug-in filters.
std::vector<PluginMenuItem> plugin_init(bool english);

// plugin_init with the interface language, inserting the items through g_plugin_menu_hooks.
void plugin_init_menus();

// FREE of every slot with a handle; the libraries stay loaded.
void plugin_free_all();

// Frees every library and empties every slot.
void plugin_unload_all();

// The editor link gives up the editor plug-in: the library is freed, its slot emptied, and [ExecEditor]
// "EXEC_OPTION" read again from the settings file (default "%1").
void plugin_editor_unload();

// The slot (0..2) whose extension list ends the name, -1 none.
int plugin_slot_for_name(PluginFamily family, const std::string& name);

// The slot of the index-th loaded library of the family (the order of the file dialogs' plug-in filters);
// -1 when there are fewer.
int plugin_nth_loaded_slot(PluginFamily family, int index);

// True when the slot holds an accepted library.
bool plugin_slot_loaded(PluginFamily family, int slot);

// The NC-comment plug-in is loaded / in use.
bool plugin_nccom_loaded();
bool plugin_nccom_enabled();

// A text buffer of `promised` bytes as a plug-in fills it: zeroed, larger than promised, ended at the
// promised size by the caller through plugin_text.
struct PluginTextBuffer {
  char bytes[1024] = {};
};
std::string plugin_text(PluginTextBuffer& buffer, int promised);

// A writable copy of a text for an entry that takes char*: zero-ended, at least 256 bytes long.
std::vector<char> plugin_text_arg(const std::string& text);

// Back to the start values with every library freed; for tests.
void plugin_host_reset();
