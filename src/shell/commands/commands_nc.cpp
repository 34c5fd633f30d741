#include "common/language.h"
#include "common/settings.h"
#include "platform/profile.h"
#include "shell/commands/command_families.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/actions/cutting_report.h"
#include "shell/actions/editor_link.h"
#include "shell/actions/nc_selection.h"
#include "shell/commands/command_dispatch.h"

void commands_nc_register() {
  // The cutting report; a non-zero parameter writes it without opening it.
  command_register(kCmdNcEdit, [](int, std::intptr_t) {
    if (!g_nc_selection.path.empty()) editor_open_nc(g_nc_selection.path);
  });
  command_register(kCmdCuttingReport, [](int, std::intptr_t no_open) { report_command(no_open != 0); });
  // The open dialog of the selection: the NC folder and the file pattern read afresh from the settings file.
  g_nc_selection_host.open_dialog = [](std::string* path) {
    std::string folder = g_settings.nc_dir;
    std::string pattern = "*.NC";
    if (!g_ini_path.empty()) pattern = profile_get_string("NCdata", "Target_NCfile", "*.NC", g_ini_path, 258);
    if (!dlg_open_nc_file(g_english != 0, &folder, &pattern)) return false;
    g_settings.nc_dir = folder;
    *path = pattern;
    return true;
  };
}
