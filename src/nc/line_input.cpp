/*
 * Feeds the NC interpreter one text line per call and keeps the counters and subprogram levels
 * that say where that line came from. nc_open_program sets up the input, then nc_read_line takes a
 * line from the path reader, or from the main file, a subprogram file or the in-memory image
 * according to the current level, and runs it through replacement, code check and block skip.
 * Everything works on the shared g_nc_state.in, so nc_check_stop and the look-ahead functions see
 * the line read last. Calls and returns only switch the level; the caller's file position or image
 * offset stays in its own slot and reading resumes there. The image index is kept when a program
 * is closed and serves again while path, time and size of the file are unchanged.
 */
#include "nc/line_input.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "common/controller_def.h"
#include "common/def_file_io.h"
#include "common/paths.h"
#include "nc/nc_hooks.h"

namespace {

NcLineInput& in() {
  return g_nc_state.in;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The longest physical line kept as one line: a longer one is delivered in pieces of this size, so that a
// file without line ends cannot take the machine's memory.
constexpr size_t kMaxPhysicalLine = 64 * 1024;

// Reads one physical line (with its line end, if any) from f into out; false at end of file. A UTF-8
// byte-order mark at the start of the first line is dropped.
bool read_physical_line(std::FILE* f, bool& first_line, std::string& out) {
  // At the end of the file the buffer keeps the line read last (the status line shows it after the run).
  int c = getc_unlocked(f);
  // Returning before out is touched is what keeps the last line in the buffer at the end of the
  // file.
  if (c == EOF) return false;
  out.assign(1, static_cast<char>(c));
  while (c != '\n' && out.size() < kMaxPhysicalLine && (c = getc_unlocked(f)) != EOF)
    out.push_back(static_cast<char>(c));
  // The flag is cleared even when no mark is found, so the same three bytes at the start of a
  // later line stay in the text.
  if (first_line) {
    first_line = false;
    if (out.size() >= 3 && out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.erase(0, 3);
  }
  return true;
}

// Makes the line end in exactly one LF: "G1\r\n", "G1\r" and "G1" all become "G1\n". A last line
// without a line end therefore looks like the others to the parser.
void normalise_line_end(std::string& line) {
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  } else if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  line.push_back('\n');
}

// While this is true, motion_line stands still and nc_line goes on counting, so the two may differ
// by the lines read ahead of the motion.
bool comp_holds_motions() {
  return g_nc_state.comp_state != 0;
}

// The end has two stages: end_state 1 while cycle points or look-ahead lines are still to be
// worked off, 2 when nothing is left.
void set_program_end() {
  g_nc_state.incremental = 0;
  bool pending = g_nc_state.cycle_points.index > 0 || !in().preread.lines.empty();
  in().end_state = pending ? 1 : 2;
}

// One physical line of the current level into the line buffer: the main file, a subprogram file or a
// subprogram of the in-memory image; false at the end of the level (a subprogram level is left).
bool read_by_level() {
  NcLineInput& s = in();
  if (s.level == 0) {
    if (!s.main_file || !read_physical_line(s.main_file, s.main_first_line, s.line)) {
      // Only level 0 can end the program. The ends of subprogram levels below also return false
      // but leave end_state alone, which is how the two cases can be told apart.
      set_program_end();
      return false;
    }
    ++s.nc_line;
    s.display_line = s.nc_line;
    if (!comp_holds_motions()) ++s.motion_line;
    if (g_nc_hooks.editor_follow_line && run_mode_active(g_nc_state.run_mode) && s.preread.lines.empty())
      g_nc_hooks.editor_follow_line(s.nc_line, -1);
    // The size is taken before replacement and line-end clean-up, so progress counts bytes as they
    // were read, less a dropped byte-order mark.
    if (g_nc_hooks.progress_add) g_nc_hooks.progress_add(static_cast<int64_t>(s.line.size()));
    return true;
  }
  SubprogramLevel& lv = s.levels[s.level];
  if (lv.source == 0) {
    if (!lv.file || !read_physical_line(lv.file, lv.file_first_line, s.line)) {
      // The level is left here without M99; the next read goes on in the caller's slot, whose file
      // position or offset was not touched.
      if (lv.file) std::fclose(lv.file);
      lv.file = nullptr;
      lv.name.clear();
      --s.level;
      return false;
    }
    ++lv.line_counter;
    s.display_line = lv.line_counter;
    if (!comp_holds_motions()) ++s.motion_line;
    return true;
  }
  const std::string& image = s.index.image;
  size_t at = s.index.offset[lv.index] + lv.offset;
  if (at >= image.size()) {
    // The image ended without M99: return to the caller like a file's end.
    lv.name.clear();
    --s.level;
    return false;
  }
  // nc_load_memory_program turned the line ends into zero bytes, so each line of the image is a C
  // string. With "O1", 0, "G1", 0 the first length is 2 and the offset moves on by 3, to the G. A
  // last line without a line end stops at the string's own terminator.
  size_t len = std::strlen(image.c_str() + at);
  s.line.assign(image, at, len);
  s.display_line = lv.line_counter + 1;
  lv.line_counter = s.display_line;
  if (!comp_holds_motions()) ++s.motion_line;
  s.line.push_back('\n');
  if (run_mode_active(g_nc_state.run_mode)) {
    // The first line of a subprogram makes the editor jump there; the others follow.
    const auto& hook = lv.offset == 0 ? g_nc_hooks.editor_jump_line : g_nc_hooks.editor_follow_line;
    if (hook) hook(s.display_line, static_cast<int>(lv.offset));
  }
  // Must come after the hook call, which needs the offset of the line just delivered and tells the
  // first line by offset 0.
  lv.offset += len + 1;
  return true;
}

// The O number of an index line when it starts a subprogram; the letter that decides the line.
char deciding_char(const std::string& line, size_t& at) {
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  size_t i = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (is_letter(c) || c == '(' || c == ';' || c == '\n') break;
  }
  // No deciding character was found; at is left as the caller set it.
  if (i == line.size()) return 0;
  // A leading block number does not decide the line: "N10 M30" gives 'M' with at = 4.
  if (line[i] == 'N' || line[i] == 'n') {
    for (++i; i < line.size(); ++i) {
      char c = line[i];
      if (is_letter(c) || c == '(' || c == '\n') break;
    }
    if (i == line.size()) return 0;
  }
  at = i;
  return upper(line[i]);
}

// Time in nanoseconds and size together are the stamp by which the in-memory index is judged
// current.
bool file_time(const std::string& path, int64_t& mtime_ns, int64_t& size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  size = static_cast<int64_t>(st.st_size);
  return true;
}

}  // namespace

bool nc_open_program(const std::string& path) {
  // Closing first releases the files and levels of an earlier run, so opening twice in a row leaks
  // no handle.
  nc_close_program();
  NcLineInput& s = in();
  s.nc_path = path;
  s.nc_folder = path_dir_part(path);
  s.main_file = def_open_read(path);
  s.main_first_line = true;
  // Needs nc_path, set above. It reads the file through a handle of its own, so main_file stays at
  // its start.
  if (s.main_file && g_controller.run_type_memory) nc_load_memory_program();
  if (s.main_file && g_nc_hooks.read_path && g_nc_hooks.open_path) {
    g_nc_hooks.open_path(path);
    s.path_reader_open = true;
  }
  return s.main_file != nullptr;
}

void nc_close_program() {
  NcLineInput& s = in();
  // The plug-in is closed only if nc_open_program opened it; the flag makes a second close do
  // nothing.
  if (s.path_reader_open && g_nc_hooks.close_path) g_nc_hooks.close_path();
  s.path_reader_open = false;
  if (s.main_file) std::fclose(s.main_file);
  s.main_file = nullptr;
  // Slots 1 to 4 hold the subprogram levels; level 0 is the main file and uses no slot.
  for (int i = 1; i <= 4; ++i) {
    if (s.levels[i].file) std::fclose(s.levels[i].file);
    s.levels[i] = SubprogramLevel{};
  }
  s.level = 0;
}

// On an in-memory level the counter is a line of the whole NC file, on a file level a line of that
// subprogram file.
int nc_level_line() {
  const NcLineInput& s = in();
  return s.level == 0 ? s.nc_line : s.levels[s.level].line_counter;
}

namespace {

// The next element of the path-reader plug-in; 0 at the path's end.
int read_path_element() {
  // The geometry travels in path_element, not as text.
  NcLineInput& s = in();
  NcState& st = g_nc_state;
  PathReaderElement e;
  if (!s.path_reader_open || !g_nc_hooks.read_path(&e) || e.more == 0) {
    set_program_end();
    return 0;
  }
  st.path_element = e;
  // An element without a line number (0 or less) counts as the line after the previous one.
  s.nc_line = e.line > 0 ? e.line : s.nc_line + 1;
  if (st.comp_state == 0) s.motion_line = e.line > 0 ? e.line : s.motion_line + 1;
  // The empty block replaces the text of any earlier line, which would otherwise be seen again by
  // code that looks at the buffer.
  s.line = "\n";
  return 1;
}

// Whether line is a plain move (see nc_next_line_plain).
bool plain_move_line(const std::string& line) {
  // Scans word by word and gives up at the first thing that is not plain, so "X 5", "X." and "G10"
  // all make the line not plain, while "N10G01X-.5" passes.
  const std::size_t n = line.size();
  std::size_t i = 0;
  bool axis = false;
  // Moves i past the digits and returns how many there were.
  auto digits = [&]() {
    const std::size_t from = i;
    while (i < n && line[i] >= '0' && line[i] <= '9') ++i;
    return i - from;
  };
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '\n' || (c == '\r' && i + 2 == n && line[i + 1] == '\n')) break;
    ++i;
    if (c == 'N') {
      if (digits() == 0) return false;
    } else if (c == 'G') {
      const std::size_t from = i;
      if (digits() == 0) return false;
      // G0 to G3 however written with leading zeros.
      std::size_t k = from;
      while (k + 1 < i && line[k] == '0') ++k;
      // One digit from 0 to 3 must remain: "G01" leaves "1" and "G00" leaves its last "0", but
      // "G10" leaves two digits and fails.
      if (i - k != 1 || line[k] > '3') return false;
    } else if (c == 'X' || c == 'Y' || c == 'Z' || c == 'I' || c == 'J' || c == 'K' || c == 'R' || c == 'F') {
      axis = axis || c == 'X' || c == 'Y' || c == 'Z';
      if (i < n && (line[i] == '+' || line[i] == '-')) ++i;
      // Digits before and after the point are counted together, so "5." and ".5" are numbers and a
      // lone "." is not.
      std::size_t count = digits();
      if (i < n && line[i] == '.') {
        ++i;
        count += digits();
      }
      if (count == 0) return false;
    } else {
      return false;
    }
    // A word ends at a blank, the line's end or the next letter.
    if (i < n && ((line[i] >= '0' && line[i] <= '9') || line[i] == '.' || line[i] == '+' || line[i] == '-'))
      return false;
  }
  return axis;
}

}  // namespace

bool nc_next_line_plain() {
  NcLineInput& s = in();
  // Before the first line the byte-order mark is still to be handled, and on a subprogram level
  // the next line does not come from main_file.
  if (s.level != 0 || !s.main_file || s.main_first_line) return false;
  // A buffer of its own, because the line at hand in g_nc_state.in must survive the look ahead.
  static std::string peek;
  const long at = std::ftell(s.main_file);
  if (at < 0) return false;
  bool first = false;
  const bool got = read_physical_line(s.main_file, first, peek);
  // Puts the file back where it was, also after a failed read at its end, so that nc_read_line
  // gets the same line.
  std::fseek(s.main_file, at, SEEK_SET);
  return got && plain_move_line(peek);
}

int nc_read_line() {
  NcLineInput& s = in();
  NcState& st = g_nc_state;
  // After a pause the line is already in the buffer; it is given out once more without reading, so
  // it is neither lost nor counted twice.
  if (s.run_paused) {
    s.run_paused = 0;
    return 1;
  }
  if (g_controller.pre_read > 0) {
    PreReadBuffer& b = s.preread;
    int n = static_cast<int>(b.lines.size());
    if (st.comp_state == 3 && b.active) {
      // Lines remain ahead of the cursor in the look-ahead buffer, so nothing new is read.
      if (n > 1 && b.cursor < n - 1) return 1;
      // The last buffered line is used up. With 3 lines and the cursor at 2, the advance keeps
      // only that line, clears active, and a new line is read below.
      if (n > 0 && b.cursor == n - 1) nc_preread_advance();
    } else if (st.comp_state == 4 || st.comp_state == 5) {
      return 1;
    }
  }
  if (g_nc_hooks.read_path) return read_path_element();
  // Repeats only for lines dropped by block skip; the other outcomes return.
  for (;;) {
    if (!read_by_level()) return 0;
    // In-memory subprograms had their replacements applied when the image was built; a second pass
    // could replace text that the first one inserted.
    if (!g_controller.replace.empty() && !(s.level > 0 && s.levels[s.level].source == 1))
      nc_apply_replace_macros(s.line);
    // Runs after replacement and before block skip, so the replaced text is what is checked, and a
    // line that would be skipped can still raise an alarm.
    if (g_controller.code_check) {
      int column = 0;
      if (nc_check_line_codes(s.line, &column)) {
        normalise_line_end(s.line);
        return 0;
      }
    }
    if (g_controller.block_skip_any && nc_is_block_skipped()) continue;
    normalise_line_end(s.line);
    return 1;
  }
}

void nc_replace_span(std::string& line, size_t at, size_t old_length, const std::string& text) {
  line.replace(at, old_length, text);
}

// Works in two passes: matches are first collected on the unchanged line, then replaced from left
// to right. Inserted text is therefore never searched again, and where several patterns fit at one
// place the first pair in the list wins. Case is ignored.
void nc_apply_replace_macros(std::string& line) {
  const auto& pairs = g_controller.replace;
  NcLineInput& s = in();
  s.replace_pos.clear();
  s.replace_pair.clear();
  size_t n = line.size();
  for (size_t p = 0; p < n;) {
    for (size_t k = 0; k < pairs.size(); ++k) {
      const std::string& pat = pairs[k].pattern;
      // An empty pattern would match everywhere, and one longer than the rest of the line would be
      // compared past its end.
      if (pat.empty() || p + pat.size() > n) continue;
      bool same = true;
      for (size_t j = 0; j < pat.size() && same; ++j) same = upper(line[p + j]) == upper(pat[j]);
      if (same) {
        s.replace_pos.push_back(p);
        s.replace_pair.push_back(static_cast<int>(k));
        p += pat.size();
        break;
      }
    }
    ++p;
  }
  // Shift of the later positions caused by the replacements so far. With "AB" replaced by "X" in
  // "AB 1 AB", matches lie at 0 and 5; after the first, growth is -1 and the second is replaced at
  // 4.
  long growth = 0;
  for (size_t i = 0; i < s.replace_pos.size(); ++i) {
    const auto& pr = pairs[s.replace_pair[i]];
    nc_replace_span(line, s.replace_pos[i] + growth, pr.pattern.size(), pr.replacement);
    growth += static_cast<long>(pr.replacement.size()) - static_cast<long>(pr.pattern.size());
  }
}

int nc_check_line_codes(const std::string& line, int* column) {
  size_t n = line.size();
  // The line is not normalised yet, so up to two line-end characters are left out of the check.
  for (int k = 0; k < 2 && n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'); ++k) --n;
  const std::string& allowed = g_controller.check_chars;
  bool in_comment = false;
  int points = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = line[i];
    // Comment text may hold any character; only the closing bracket is looked at again.
    if (in_comment && c != ')') continue;
    if (c == ')') in_comment = false;
    // Digits need no entry in check_chars, and an empty list turns this test off while the
    // double-point test stays on.
    if (!allowed.empty() && !(c >= '0' && c <= '9') && allowed.find(c) == std::string::npos) {
      g_nc_state.alarm = kNcAlarmBadChar;
      in().alarm_column = static_cast<int>(i) + 1;
      in().alarm_char = c;
      *column = in().alarm_column;
      return 1;
    }
    if (c == '(') {
      in_comment = true;
    } else if (c == '.') {
      // One point is allowed per word, and a capital letter or '#' starts the count again:
      // "X1.5Y2.5" passes, "X1.5.2" raises the alarm at column 5.
      if (++points > 1) {
        g_nc_state.alarm = kNcAlarmDoublePoint;
        in().alarm_column = static_cast<int>(i) + 1;
        in().alarm_char = c;
        *column = in().alarm_column;
        return 1;
      }
    } else if ((c >= 'A' && c <= 'Z') || c == '#') {
      points = 0;
    }
  }
  return 0;
}

// The slash must be the very first character. "/3" obeys switch 3 alone; "/", "/1" and "/N10" are
// skipped when switch 0 or 1 is on.
int nc_is_block_skipped() {
  const std::string& line = in().line;
  if (line.empty() || line[0] != '/') return 0;
  char d = line.size() > 1 ? line[1] : '\n';
  const auto& sw = g_controller.block_skip;
  if (d >= '2' && d <= '9') return sw[d - '0'] ? 1 : 0;
  return (sw[0] || sw[1]) ? 1 : 0;
}

int nc_check_stop_option(const std::string& line) {
  NcLineInput& s = in();
  // A request stops once whatever the mode is, and is used up by this call.
  if (s.stop_request) {
    s.stop_request = 0;
    return 1;
  }
  switch (s.stop_mode) {
    case 1:
    case 2: {
      // In mode 1 a line without "M0" leaves here, so its comments are not passed to the hook
      // either.
      if (s.stop_mode == 1 && line.find("M0") == std::string::npos) return 0;
      int last = -1;
      bool any = false;
      for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Comments are handed to the hook and jumped over, so an M inside brackets is not taken
        // for a code. An unclosed bracket ends the scan.
        if (c == '(') {
          size_t close = line.find(')', i + 1);
          if (close == std::string::npos) break;
          if (g_nc_hooks.comment) g_nc_hooks.comment(line.substr(i + 1, close - i - 1));
          i = close;
        } else if (c == 'M') {
          any = true;
          int used = 0;
          const char* p = line.c_str() + i + 1;
          char* endp = nullptr;
          long v = std::strtol(p, &endp, 10);
          used = static_cast<int>(endp - p);
          // The last M word decides: "M00 M5" leaves 5 and does not stop. An M without a number
          // gives -1 so that it is not mistaken for M0.
          last = used > 0 ? static_cast<int>(v) : -1;
        }
      }
      if (!any) return 0;
      // M0 stops in both modes, M1 only in mode 2.
      return (last == 0 || (s.stop_mode == 2 && last == 1)) ? 1 : 0;
    }
    case 3:
      return 1;
    case 4:
      for (const std::string& t : g_controller.stop_texts)
        if (!t.empty() && line.find(t) != std::string::npos) return 1;
      return 0;
    default:
      return 0;
  }
}

int nc_check_stop() {
  NcLineInput& s = in();
  // With look-ahead the buffer may already be lines further on, so the decision is made on the
  // line at the cursor.
  if (g_controller.pre_read > 0 && !s.preread.lines.empty()) {
    int c = s.preread.cursor;
    if (c >= 0 && c < static_cast<int>(s.preread.lines.size()))
      return nc_check_stop_option(s.preread.lines[c]);
  }
  return nc_check_stop_option(s.line);
}

void nc_preread_append_line() {
  PreReadBuffer& b = in().preread;
  // lines and line_numbers run in parallel and must grow and shrink together.
  b.lines.push_back(in().line);
  b.line_numbers.push_back(in().nc_line);
}

void nc_preread_advance() {
  PreReadBuffer& b = in().preread;
  int n = static_cast<int>(b.lines.size());
  if (n <= 1) {
    b.active = 0;
    b.cursor = 0;
  } else {
    ++b.cursor;
    if (b.cursor >= n) {
      // Once the cursor passes the end, the last line stays as the only entry, ready to begin the
      // next look-ahead. It is copied first because assign empties the list it comes from.
      std::string last = b.lines.back();
      int num = b.line_numbers.back();
      b.lines.assign(1, last);
      b.line_numbers.assign(1, num);
      b.active = 0;
      b.cursor = 0;
    }
  }
}

// When an O number occurs twice, the one that was indexed first is found.
int nc_find_subprogram(int number) {
  const SubprogramIndex& x = in().index;
  for (size_t i = 0; i < x.number.size(); ++i)
    if (x.number[i] == number) return static_cast<int>(i);
  return -1;
}

void nc_reset_program_buffers() {
  NcLineInput& s = in();
  for (int i = 1; i <= 4; ++i) {
    if (s.levels[i].file) std::fclose(s.levels[i].file);
    s.levels[i] = SubprogramLevel{};
  }
  // The stamp goes with the image, so the next load reads the file again. This matters because the
  // image contains the replacements of the controller settings it was built with.
  s.index = SubprogramIndex{};
  s.nc_folder.clear();
  s.level = 0;
}

// Reads the whole file into one image and notes where each subprogram starts. An entry is added
// only when its closing M99 (or RTS in dialect 1) is met, so an O block without one cannot be
// found by number.
void nc_load_memory_program() {
  NcLineInput& s = in();
  SubprogramIndex& x = s.index;
  int64_t mtime = 0, size = 0;
  if (!file_time(s.nc_path, mtime, size)) return;
  if (mtime == x.cached_mtime_ns && size == x.cached_size && s.nc_path == x.cached_path) return;
  std::FILE* f = def_open_read(s.nc_path);
  if (!f) return;
  // The old index is dropped only after the file has opened; a failure above leaves it as it was.
  x = SubprogramIndex{};
  x.cached_mtime_ns = mtime;
  x.cached_size = size;
  x.cached_path = s.nc_path;
  x.image.reserve(static_cast<size_t>(size) + 16);
  s.nc_folder = path_dir_part(s.nc_path);
  // kMain lasts until M30 or M02, kInSub from an O line to its end, kEnded between subprograms. An
  // O number in the main program itself is thus not taken for a subprogram.
  enum { kMain, kInSub, kEnded } state = kMain;
  bool main_ended = false;
  std::string line;
  bool first = true;
  int line_no = 0;
  size_t entry_offset = 0;
  int entry_number = 0, entry_line = 0;
  while (read_physical_line(f, first, line)) {
    ++line_no;
    // Counts raw bytes before replacement, up to and including the line that ends the main
    // program, because main_ended is set further down.
    if (x.number.empty() && !main_ended) x.main_bytes += static_cast<int64_t>(line.size());
    if (!g_controller.replace.empty()) nc_apply_replace_macros(line);
    // CR LF must shrink to one character: each would become a zero byte below, and the extra empty
    // line would put the line counters out.
    if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r')
      line.erase(line.size() - 2, 1);
    size_t line_offset = x.image.size();
    x.image += line;
    size_t at = 0;
    char c = deciding_char(line, at);
    if (c == 'O' && state != kInSub && (state == kEnded || main_ended)) {
      entry_number = std::atoi(line.c_str() + at + 1);
      entry_offset = line_offset;
      entry_line = line_no - 1;
      state = kInSub;
    } else if (c == 'M') {
      const char* p = line.c_str() + at + 1;
      if (std::strncmp(p, "30", 2) == 0 || std::strncmp(p, "02", 2) == 0) {
        if (state == kMain) main_ended = true;
        state = kEnded;
      } else if (std::strncmp(p, "99", 2) == 0 && state == kInSub) {
        x.number.push_back(entry_number);
        x.offset.push_back(entry_offset);
        x.line.push_back(entry_line);
        state = kEnded;
      }
    } else if (c == 'R' && state == kInSub && g_controller.nc_dialect == 1 && line.size() >= at + 3 &&
               upper(line[at + 1]) == 'T' && upper(line[at + 2]) == 'S') {
      x.number.push_back(entry_number);
      x.offset.push_back(entry_offset);
      x.line.push_back(entry_line);
      state = kEnded;
    }
  }
  std::fclose(f);
  // Done last, because the scan above works on lines that still have their ends.
  for (char& ch : x.image)
    if (ch == '\r' || ch == '\n') ch = '\0';
}

bool nc_call_subprogram_file(const std::vector<std::string>& names, const std::string& shown_name) {
  NcLineInput& s = in();
  std::string shown = shown_name.empty() && !names.empty() ? names.front() : shown_name;
  // Checked before any file is opened, so a refused call leaves level and slots unchanged.
  if (s.level >= 4) {
    nc_warn("subprogram call at the fifth level ignored: " + shown);
    return false;
  }
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string native = path_to_native(name);
    paths.push_back(!native.empty() && native[0] == '/' ? native : s.nc_folder + native);
  }
  std::FILE* f = nullptr;
  size_t which = 0;
  // All names are tried exactly before any is tried without regard to case, so an exact match of a
  // later name beats a loose match of an earlier one.
  for (size_t i = 0; i < paths.size() && !f; ++i) {
    f = def_open_read(paths[i]);
    which = i;
  }
  for (size_t i = 0; i < paths.size() && !f; ++i) {
    std::string found = path_find_existing(paths[i]);
    if (!found.empty()) f = def_open_read(found);
    which = i;
  }
  if (!f) {
    nc_warn("subprogram file not found, call ignored: " + shown);
    return false;
  }
  int level = s.level + 1;
  SubprogramLevel& lv = s.levels[level];
  // Clears what an earlier call left in this slot; s.level is raised only at the end, when the
  // slot is complete.
  lv = SubprogramLevel{};
  lv.source = 0;
  lv.file = f;
  lv.file_first_line = true;
  lv.line_counter = 0;
  lv.name = shown_name.empty() ? names[which] : shown_name;
  s.level = level;
  return true;
}

// The entry must be a valid index, such as a result of nc_find_subprogram that is not -1, since it
// is used directly to look up the line and later the offset.
bool nc_call_subprogram_memory(int entry, int number) {
  NcLineInput& s = in();
  if (s.level >= 4) {
    nc_warn("subprogram call at the fifth level ignored: O" + std::to_string(number));
    return false;
  }
  int level = s.level + 1;
  SubprogramLevel& lv = s.levels[level];
  lv = SubprogramLevel{};
  lv.source = 1;
  lv.index = entry;
  lv.offset = 0;
  lv.line_counter = s.index.line[entry];
  char buf[32];
  // Pads to four digits: 12 becomes "O0012", 1234 stays "O1234".
  std::snprintf(buf, sizeof buf, number < 1000 ? "O%04d" : "O%d", number);
  lv.name = buf;
  s.level = level;
  return true;
}

void nc_return_from_subprogram() {
  NcLineInput& s = in();
  // A return in the main program has no level to leave and changes nothing.
  if (s.level <= 0) return;
  SubprogramLevel& lv = s.levels[s.level];
  // Closed before the slot is cleared, as the clearing would lose the handle.
  if (lv.file) std::fclose(lv.file);
  lv = SubprogramLevel{};
  --s.level;
  s.display_line = s.level == 0 ? s.nc_line : s.levels[s.level].line_counter;
  // The editor jumps only when the caller is the main program or an in-memory subprogram, whose
  // lines both belong to the main NC file; a subprogram file has line numbers of its own.
  if (g_nc_hooks.editor_jump_line && run_mode_active(g_nc_state.run_mode) &&
      (s.level == 0 || s.levels[s.level].source == 1))
    g_nc_hooks.editor_jump_line(s.display_line,
                                s.level == 0 ? -1 : static_cast<int>(s.levels[s.level].offset));
}
