/*
 * Reads and edits INI files on two separate paths that share one line splitter and one line
 * classifier. Look-ups convert the bytes to UTF-8 and copy sections and entries into a
 * ProfileFile, which then answers from memory. Writing works on the raw text instead: it finds
 * byte offsets, makes one edit there and leaves the other bytes alone, then swaps the whole file
 * through a temporary one. Both paths take the first section and the first key of a name, so a
 * written value lands where a look-up finds it.
 */
#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/number.h"
#include "platform/regular_file.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; the bytes of other UTF-8 characters must match exactly.
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view unquote(std::string_view v) {
  // The length test keeps a lone quote as it is, since that one character would otherwise count as
  // both the opening and the closing quote.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return v;
}

// At most buffer_size - 1 bytes, never ending inside a UTF-8 character.
std::string cut(std::string_view s, int buffer_size) {
  if (buffer_size <= 0) return {};
  if (s.size() > size_t(buffer_size - 1)) {
    // s[n] is the first byte to be dropped. While it is a continuation byte the cut moves back:
    // "aéb" with a buffer size of 3 starts at n = 2, inside the é, and ends as "a".
    size_t n = size_t(buffer_size - 1);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s = s.substr(0, n);
  }
  return std::string(s);
}

// One line of a profile text: [begin, content_end) is its text without the line end, next the start of the
// following line.
struct Line {
  size_t begin;
  size_t content_end;
  size_t next;
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  // The mark is skipped by moving the start, not by removing it, so line offsets stay valid for
  // the full text and an edit keeps the mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    size_t content_end = end;
    if (content_end > pos && text[content_end - 1] == '\r') --content_end;
    lines.push_back({pos, content_end, nl == std::string_view::npos ? text.size() : nl + 1});
    pos = lines.back().next;
  }
  return lines;
}

// What a line is: a section header (name set), an entry (key and value set, eq the offset of "=" within
// the line) or anything else.
struct LineKind {
  bool section = false;
  bool entry = false;
  std::string_view name;  // section name or key
  std::string_view value;
  size_t eq = 0;
};

// The views in the result point into content, so they last only as long as the text behind it.
LineKind classify(std::string_view content) {
  LineKind k;
  std::string_view t = trim(content);
  if (t.empty()) return k;
  if (t.front() == '[') {
    t.remove_prefix(1);
    // A header without "]" is accepted, with the rest of the line as its name.
    size_t close = t.find(']');
    if (close != std::string_view::npos) t = t.substr(0, close);
    k.section = true;
    k.name = trim(t);
    return k;
  }
  // The search runs on the untrimmed line because the writer adds eq to the line's start: "  a =
  // 1" gives 4.
  size_t eq = content.find('=');
  if (eq == std::string_view::npos) return k;
  std::string_view key = trim(content.substr(0, eq));
  if (key.empty()) return k;
  k.entry = true;
  k.name = key;
  k.value = unquote(trim(content.substr(eq + 1)));
  k.eq = eq;
  return k;
}

bool read_whole_file(const std::string& path, std::string& out) {
  std::FILE* f = file_open_regular(path);
  if (!f) return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart. After an error, out
  // may hold part of the file.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// The file to replace: the target of a symbolic link, else the path itself.
std::string write_target(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) return target.string();
  }
  return path;
}

}  // namespace

bool profile_replace_file(const std::string& path, std::string_view bytes) {
  const std::string target = write_target(path);
  fs::path dir = fs::path(target).parent_path();
  // The temporary file sits beside the target because rename cannot move a file across file
  // systems.
  std::string tmpl = (dir.empty() ? std::string(".") : dir.string()) + "/." +
                     fs::path(target).filename().string() + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
  // buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  struct stat st;
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A new file then gets the
    // usual mode, for example 0644 with a mask of 022.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp creates the file for its owner only, so the wanted mode must be set before the rename
  // shows it under the real name.
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (ok && done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else {
      done += size_t(w);
    }
  }
  // The data is flushed before the rename, so that after a crash the name does not lead to a file
  // whose contents never reached the disk.
  if (ok) ok = fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = std::rename(name.data(), target.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  return ok;
}

bool ProfileFile::load(const std::string& path) {
  std::string text;
  if (!read_whole_file(path, text)) {
    sections_.clear();
    return false;
  }
  load_text(text);
  return true;
}

void ProfileFile::load_text(std::string_view bytes) {
  const std::string text = text_to_utf8(bytes);
  sections_.clear();
  Section* current = nullptr;
  for (const Line& line : split_lines(text)) {
    LineKind k = classify(std::string_view(text).substr(line.begin, line.content_end - line.begin));
    if (k.section) {
      sections_.push_back({std::string(k.name), {}});
      // The pointer is taken anew after each push_back, which may move the sections. While it is
      // still null, entries above the first header are dropped.
      current = &sections_.back();
    } else if (k.entry && current) {
      current->entries.push_back({std::string(k.name), std::string(k.value)});
    }
  }
}

// The result points into sections_ and is good only until the next load.
const std::string* ProfileFile::find(std::string_view section, std::string_view key) const {
  section = trim(section);
  key = trim(key);
  for (const Section& s : sections_) {
    if (!equals_nocase(s.name, section)) continue;
    for (const Entry& e : s.entries) {
      if (equals_nocase(e.key, key)) return &e.value;
    }
    return nullptr;  // only the first section of that name counts
  }
  return nullptr;
}

std::string ProfileFile::get_string(std::string_view section, std::string_view key, std::string_view def,
                                    int buffer_size) const {
  const std::string* v = find(section, key);
  if (v) return cut(*v, buffer_size);
  while (!def.empty() && is_blank(def.back())) def.remove_suffix(1);
  return cut(def, buffer_size);
}

// The default stands in for a missing key only; a key whose value is "abc" gives 0.
int ProfileFile::get_int(std::string_view section, std::string_view key, int def) const {
  const std::string* v = find(section, key);
  if (!v) return def;
  return num_atoi(*v);
}

bool ProfileFile::has_key(std::string_view section, std::string_view key) const {
  return find(section, key) != nullptr;
}

std::string profile_get_string(std::string_view section, std::string_view key, std::string_view def,
                               const std::string& path, int buffer_size) {
  ProfileFile f;
  // The result can be ignored: a failed load leaves no sections, so the look-up falls to the
  // default.
  f.load(path);
  return f.get_string(section, key, def, buffer_size);
}

int profile_get_int(std::string_view section, std::string_view key, int def, const std::string& path) {
  ProfileFile f;
  f.load(path);
  return f.get_int(section, key, def);
}

bool profile_set_in_text(std::string& text, std::string_view section, std::string_view key,
                         std::string_view value) {
  section = trim(section);
  key = trim(key);
  // These names would not be read back as written: a key starting with "[" would turn into a
  // header, and "=" in a key or "]" in a section would end the name early.
  if (section.empty() || key.empty() || section.find(']') != std::string_view::npos ||
      has_line_break(section) || key.find('=') != std::string_view::npos || key.front() == '[' ||
      has_line_break(key)) {
    return false;
  }
  size_t brk = value.find_first_of("\r\n");
  if (brk != std::string_view::npos) value = value.substr(0, brk);

  // New lines copy the ending of the file's first line; a text without line breaks gets "\n".
  size_t first_nl = text.find('\n');
  const std::string eol = first_nl != std::string::npos && first_nl > 0 && text[first_nl - 1] == '\r'
                              ? std::string("\r\n")
                              : std::string("\n");
  // The offsets and the view describe the text before the edit. An edit that uses them is
  // therefore followed by a return at once.
  const std::vector<Line> lines = split_lines(text);
  const std::string_view view(text);

  // The first section of that name and, inside it, the first entry of the key and the last entry.
  int section_line = -1, key_line = -1, last_line = -1;
  size_t key_eq = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    LineKind k = classify(view.substr(lines[i].begin, lines[i].content_end - lines[i].begin));
    if (k.section) {
      if (section_line >= 0) break;
      if (equals_nocase(k.name, section)) section_line = last_line = int(i);
    } else if (section_line >= 0 && k.entry) {
      // Only entries move this mark, so comments and blank lines at the end of a section stay
      // below an added entry. In a section without entries it stays on the header.
      last_line = int(i);
      if (equals_nocase(k.name, key)) {
        key_line = int(i);
        key_eq = k.eq;
        break;
      }
    }
  }

  if (key_line >= 0) {
    const Line& l = lines[size_t(key_line)];
    // Writing starts after "=" and its blanks and runs to the line end: "Size =  10" set to 25
    // becomes "Size =  25". Old quotes and trailing blanks are replaced with the value.
    size_t start = l.begin + key_eq + 1;
    while (start < l.content_end && is_blank(text[start])) ++start;
    text.replace(start, l.content_end - start, value);
    return true;
  }
  const std::string entry = std::string(key) + "=" + std::string(value) + eol;
  if (section_line >= 0) {
    const Line& l = lines[size_t(last_line)];
    if (l.next == 0 || text[l.next - 1] != '\n') {  // the last line of the file, without a line end
      text.insert(l.next, eol + entry);
    } else {
      text.insert(l.next, entry);
    }
    return true;
  }
  if (!text.empty() && text.back() != '\n') text += eol;
  text += "[" + std::string(section) + "]" + eol + entry;
  return true;
}

bool profile_read_text(const std::string& path, std::string& text) {
  if (read_whole_file(path, text)) return true;
  text.clear();
  return false;
}

bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& path) {
  // A file that does not exist counts as empty text, so the first write creates it with the
  // section and its entry.
  std::string text;
  std::error_code ec;
  if (!profile_read_text(path, text) && fs::exists(path, ec)) {
    return false;  // present but unreadable: never replace it blindly
  }
  if (!profile_set_in_text(text, section, key, value)) return false;
  return profile_replace_file(path, text);
}
