#include "common/log.h"

#include "common/paths.h"

std::FILE* g_log_file = nullptr;

bool log_open(std::string_view folder) {
  if (g_log_file) return true;
  const std::string path = path_join(folder, "morvex.log");
  g_log_file = file_open_write(true, path, folder, false);
  return g_log_file != nullptr;
}

std::string log_format_entry(const std::tm& t, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string entry(stamp);
  entry += "\xEF\xBC\x9A";  // full-width colon U+FF1A
  entry.append(text);
  return entry;
}

void log_write(std::string_view text) {
  if (!g_log_file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string entry = log_format_entry(local, text);
  std::fwrite(entry.data(), 1, entry.size(), g_log_file);
  std::fflush(g_log_file);
}

void log_append(std::string_view text) {
  if (!g_log_file) return;
  std::fwrite(text.data(), 1, text.size(), g_log_file);
  std::fflush(g_log_file);
}

void log_close() {
  if (!g_log_file) return;
  std::fclose(g_log_file);
  g_log_file = nullptr;
}
