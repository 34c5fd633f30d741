/*
 * Takes the general program when no editor is given, appends the file as one argument and starts
 * it; an empty command returns silently, and a failed start is shown only if it left an error
 * text.
 */
#include "shell/window/editor_launch.h"

#include <vector>

#include "common/settings.h"
#include "platform/launch.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"

void open_with_editor(const std::string& editor, const std::string& file) {
  if (file.empty()) return;
  std::vector<std::string> argv = launch_split_arguments(editor.empty() ? g_settings.exec_program : editor);
  if (argv.empty()) return;
  argv.push_back(file);
  std::string error;
  if (!ui_services().start_program(argv, &error) && !error.empty()) ui_message(error, argv.front());
}
