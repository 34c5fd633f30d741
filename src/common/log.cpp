#include "common/log.h"

#include <unistd.h>

#include <cerrno>

#include "common/paths.h"

std::FILE* g_log_file = nullptr;

namespace {

// The entry under way: begun by a text without a line end, written once its line end is appended.
std::string g_pending;

// One write per entry, to a file opened for appending: entries of runs that share the log never mix.
void write_whole(const std::string& entry) {
  if (entry.empty()) return;
  const int fd = ::fileno(g_log_file);
  std::size_t done = 0;
  while (done < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Adds text to out with every control character escaped, except a line end that closes the text.
void append_escaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' && i + 1 == text.size()) {
      out.push_back('\n');
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

// A whole entry goes out at once, even while another is under way; a partial one waits for its line end.
void add(std::string entry) {
  if (!entry.empty() && entry.back() == '\n') return write_whole(entry);
  if (!g_pending.empty()) {
    // A new entry begins before the one under way has ended: that one ends here.
    g_pending.push_back('\n');
    write_whole(g_pending);
  }
  g_pending = std::move(entry);
}

}  // namespace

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
  append_escaped(entry, text);
  return entry;
}

void log_write(std::string_view text) {
  if (!g_log_file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  add(log_format_entry(local, text));
}

void log_append(std::string_view text) {
  if (!g_log_file) return;
  std::string part;
  append_escaped(part, text);
  if (g_pending.empty()) return write_whole(part);
  g_pending += part;
  if (g_pending.back() == '\n') {
    write_whole(g_pending);
    g_pending.clear();
  }
}

void log_close() {
  if (!g_log_file) return;
  if (!g_pending.empty()) {
    g_pending.push_back('\n');
    write_whole(g_pending);
    g_pending.clear();
  }
  std::fclose(g_log_file);
  g_log_file = nullptr;
}
