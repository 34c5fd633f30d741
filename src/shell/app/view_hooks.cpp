/*
 * Points the shell's global hooks at their Qt implementations, so that code calling a hook needs
 * no Qt dialog or menu code of its own. Nothing is shown or registered here; the functions run
 * when the hooks are called.
 */
#include "shell/app/view_hooks.h"

#include <QString>

#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/dialogs/dialog_items.h"
#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/file_dialog_qt.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/plugins/plugin_host.h"
#include "shell/window/menus.h"
#include "shell/window/ui_services.h"

void shell_install_view_hooks() {
  // Static because only its address is handed over, and it must outlive this call.
  static QtUiServices desktop;
  ui_services_set_desktop(&desktop);
  g_dialog_view_runner = dialog_qt_exec;
  g_file_dialog_runner = file_dialog_run_qt;
  g_view_command_families = [] {
    commands_options_register();
    commands_menus_register();
  };
  g_command_view_hooks.update_checks = [] { menu_update_checks(); };
  g_plugin_menu_hooks.insert = [](const PluginMenuItem& item) {
    menu_insert_item(item.top, item.position, item.id, QString::fromStdString(item.text));
    menu_set_enabled(item.id, item.enabled);
  };
  g_plugin_menu_hooks.set_enabled = [](int id, bool enabled) { menu_set_enabled(id, enabled); };
  g_menu_sources.nccom_loaded = plugin_nccom_loaded;
  g_menu_sources.nccom_enabled = plugin_nccom_enabled;
  g_menu_sources.modifier_slots_loaded = [] {
    int bits = 0;
    // Slot k sets bit k: with slots 0 and 2 loaded the result is 1 + 4 = 5.
    for (int k = 0; k < kPluginSlotsPerFamily; ++k)
      if (plugin_slot_loaded(kPluginModifier, k)) bits |= 1 << k;
    return bits;
  };
}
