#include "common/language.h"

#include "common/paths.h"

int g_english = 0;
std::string g_message_file_path;

void lang_open_message_file() {
  g_message_file_path.clear();
  for (const std::string& candidate : {path_absolute("morvex.mes"), g_app_paths.program_dir + "morvex.mes"}) {
    const std::string found = path_find_existing(candidate);
    if (!found.empty()) {
      g_message_file_path = found;
      break;
    }
  }
  g_english = g_message_file_path.empty() ? 0 : 1;
}
