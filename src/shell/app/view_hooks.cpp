#include "shell/app/view_hooks.h"

#include "shell/commands/command_dispatch.h"
#include "shell/commands/command_families.h"
#include "shell/dialogs/dialog_items.h"
#include "shell/dialogs/dialog_qt.h"
#include "shell/dialogs/file_dialog_qt.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/window/menus.h"
#include "shell/window/ui_services.h"

void shell_install_view_hooks() {
  static QtUiServices desktop;
  ui_services_set_desktop(&desktop);
  g_dialog_view_runner = dialog_qt_exec;
  g_file_dialog_runner = file_dialog_run_qt;
  g_view_command_families = [] {
    commands_options_register();
    commands_menus_register();
  };
  g_command_view_hooks.update_checks = [] { menu_update_checks(); };
}
