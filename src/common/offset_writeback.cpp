/*
 * Rewrites the MEMORY entries of the controller definition file from the offset tables in memory.
 * Both exported functions run two passes over one Rewrite: the first copies foreign lines and
 * replaces or drops entries of its own kind, the second appends nonzero entries that the file
 * lacked. The written flags link the passes, so an index met in the first is not appended in the
 * second. Rewrite remembers a failed write and reports it in finish(), which alone puts the new
 * file in place, so the loops need no checks of their own.
 */
#include "common/offset_writeback.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "common/scan.h"

namespace {

// "%f" in the C locale.
std::string fixed6(double v) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters, so the conversion cannot run out of room and its error code is not
  // tested.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

std::string two_digits(int n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

std::string xyz_text(const double c[3]) {
  return "(" + fixed6(c[0]) + "," + fixed6(c[1]) + "," + fixed6(c[2]) + ")\n";
}

// Reads one line with its line end as it stands (CR kept); false at the end of the file.
bool read_raw_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = getc_unlocked(f)) != EOF) {
    line.push_back(char(c));
    if (c == '\n') return true;
  }
  // A last line without a line end still counts as a line; the call after it finds nothing and
  // ends the caller's loop.
  return !line.empty();
}

// The line without its line end, for scanning.
std::string_view scan_view(const std::string& raw) {
  std::string_view v = raw;
  if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
  if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
  return v;
}

// The first number on the line from pos, truncated; false when there is none.
bool number_after(std::string_view line, int pos, int& n) {
  float v = 0;
  const int before = pos;
  parse_float(pos, line, v);
  // If pos did not move, a digit, minus or point must at least stand there; otherwise there is no
  // number and n keeps its value.
  if (pos == before && (pos >= int(line.size()) ||
                        std::string_view("1234567890-.").find(line[pos]) == std::string_view::npos)) {
    return false;
  }
  // The negated comparison also refuses NaN, and the bound keeps the conversion to int within
  // range.
  if (!(std::fabs(v) < 1e9f)) return false;
  n = int(std::trunc(v));
  return true;
}

// A rewrite in progress: the new file and its state.
class Rewrite {
 public:
  explicit Rewrite(std::string path) : path_(std::move(path)), new_path_(path_ + ".new") {}
  ~Rewrite() {
    // Closes what an early return left open; removing the new file is the job of fail().
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
  }

  int open() {
    // The old file is opened first, so that a missing one returns before any new file has been
    // created.
    in_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
    if (!in_) return kWriteBackNoFile;
    out_ = std::fopen(new_path_.c_str(), "wb");
    if (!out_) return kWriteBackWriteFailed;
    struct stat st {};
    // The new file will take the old one's name, so it gets the same permission bits; otherwise
    // the rewrite would reset them to the defaults.
    if (::stat(path_.c_str(), &st) == 0) ::fchmod(fileno(out_), st.st_mode & 07777);
    return kWriteBackOk;
  }

  bool next_line(std::string& line) { return read_raw_line(in_, line); }

  void write(const std::string& text) {
    // After one failure all later text is dropped. The test for empty text also protects the
    // back() call below.
    if (text.empty() || !ok_) return;
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) ok_ = false;
    ends_with_newline_ = text.back() == '\n';
  }

  // Starts the appended entries on a line of their own.
  void begin_append() {
    if (!ends_with_newline_) write("\n");
  }

  // Closes both files and puts the new file in place; on failure removes it and leaves the controller file.
  int finish() {
    // Has to be asked before the close. End of file and a read error both end the line loop, and
    // without this test a partly read file would replace the complete one.
    const bool read_error = std::ferror(in_);
    std::fclose(in_);
    in_ = nullptr;
    // Buffered text may reach the disk only now, so a full disk can first show up in the flush or
    // the close.
    if (std::fflush(out_) != 0) ok_ = false;
    if (std::fclose(out_) != 0) ok_ = false;
    out_ = nullptr;
    if (!ok_ || read_error) return fail();
    // The old file becomes the backup through a second name, so that the controller file never goes
    // missing; the new file then replaces it in one step.
    const std::string bak = path_ + ".bak";
    ::unlink(bak.c_str());
    // link() refuses a name that exists, hence the unlink before it. Where the file system has no
    // hard links, the contents are copied instead.
    if (::link(path_.c_str(), bak.c_str()) != 0 && !copy_file(path_, bak)) return fail();
    if (std::rename(new_path_.c_str(), path_.c_str()) != 0) return fail();
    // Only after the rename does path_ name the new file, so the stamp cannot be taken earlier.
    def_stamp_take(path_, g_def_file_stamps.ctl);
    return kWriteBackOk;
  }

  // Also used by the callers when open() could not create the new file; the old file is not
  // touched here.
  int fail() {
    if (out_) {
      std::fclose(out_);
      out_ = nullptr;
    }
    ::unlink(new_path_.c_str());
    return kWriteBackWriteFailed;
  }

 private:
  static bool copy_file(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    // A partial copy must not remain as a backup.
    if (!ok) ::unlink(to.c_str());
    return ok;
  }

  std::string path_;
  std::string new_path_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  bool ok_ = true;
  // Starts as true so that an empty file gets no blank line before the appended entries.
  bool ends_with_newline_ = true;
};

}  // namespace

int ctl_write_tool_offsets(int kind) {
  const char letter = kind == 0 ? 'D' : 'H';
  const float* offset = kind == 0 ? g_tool_offsets.d_offset : g_tool_offsets.h_offset;
  const float* wear = kind == 0 ? g_tool_offsets.d_wear : g_tool_offsets.h_wear;
  const bool with_wear = g_controller.offset_memory_type != 1;
  // With memory type 1 wear is neither tested nor written, so an entry with only a wear value
  // counts as zero.
  auto nonzero = [&](int n) { return offset[n] != 0 || (with_wear && wear[n] != 0); };
  auto entry_line = [&](int n) {
    // With offset 2.5 and wear 0.125, D number 5 gives "MEMORY D05= 2.500000,0.125000", or "MEMORY
    // D05= 2.500000" without wear.
    std::string s = std::string("MEMORY ") + letter + two_digits(n) + "= " + fixed6(offset[n]);
    if (with_wear) s += "," + fixed6(wear[n]);
    return s + "\n";
  };

  Rewrite rw(g_controller.path);
  if (const int r = rw.open(); r != kWriteBackOk) return r == kWriteBackNoFile ? r : rw.fail();
  std::vector<uint8_t> written(kOffsetCount, 0);
  std::string raw;
  while (rw.next_line(raw)) {
    const std::string_view line = scan_view(raw);
    // 6 is the length of "MEMORY"; the blanks after it are skipped only when the keyword is there.
    int pos = 6;
    int n = -1;
    if (parse_keyword_at(line, 0, "MEMORY")) parse_skip_blanks(pos, line);
    const bool ours = parse_keyword_at(line, 0, "MEMORY") && pos < int(line.size()) &&
                      (line[pos] == letter || line[pos] == letter + ('a' - 'A')) &&
                      number_after(line, pos + 1, n) && n >= 0 && n < kOffsetCount;
    if (!ours) {
      rw.write(raw);  // a number outside the table is left as the user wrote it
      continue;
    }
    // The line is rebuilt from the table, so other text on it is not kept. A zero entry is
    // dropped, and a number that occurs twice gets the same text both times.
    if (nonzero(n)) rw.write(entry_line(n));
    written[n] = 1;
  }
  bool appending = false;
  // Index 0 is rewritten where the file has it but is never appended.
  for (int n = 1; n < kOffsetCount; ++n) {
    if (written[n] || !nonzero(n)) continue;
    if (!appending) rw.begin_append();
    appending = true;
    rw.write(entry_line(n));
  }
  return rw.finish();
}

int ctl_write_work_offsets() {
  const auto& wc = g_work_coords.c;
  auto nonzero = [&](int n) { return wc[n][0] != 0 || wc[n][1] != 0 || wc[n][2] != 0; };
  auto wk_line = [&](int n) { return "MEMORY WK" + std::to_string(n) + "= " + xyz_text(wc[n]); };
  // G54 to G59 are the work coordinates 1 to 6, so the digit minus 3 is the index: G54 reads
  // wc[1], G59 reads wc[6].
  auto g5_line = [&](int d) { return "MEMORY G5" + std::to_string(d) + "= " + xyz_text(wc[d - 3]); };

  Rewrite rw(g_controller.path);
  if (const int r = rw.open(); r != kWriteBackOk) return r == kWriteBackNoFile ? r : rw.fail();
  std::vector<uint8_t> written(kWorkCoordCount, 0);
  std::string raw;
  while (rw.next_line(raw)) {
    const std::string_view line = scan_view(raw);
    if (!parse_keyword_at(line, 0, "MEMORY")) {
      rw.write(raw);
      continue;
    }
    int pos = 6;
    parse_skip_blanks(pos, line);
    int v = -1;
    if (parse_keyword_at(line, pos, "WK") && number_after(line, pos + 2, v) && v >= 0 &&
        v < kWorkCoordCount) {
      if (nonzero(v)) rw.write(wk_line(v));
      // WK and G5 lines share these flags: a file with "WK1" does not get an additional "G54" for
      // the same coordinate.
      written[v] = 1;
    } else if (parse_keyword_at(line, pos, "G5") && number_after(line, pos + 2, v) && v >= 4 && v <= 9) {
      if (nonzero(v - 3)) rw.write(g5_line(v));
      written[v - 3] = 1;
    } else {
      // Other MEMORY lines, such as the D and H offsets, pass through unchanged.
      rw.write(raw);
    }
  }
  bool appending = false;
  for (int n = 1; n < kWorkCoordCount; ++n) {
    if (written[n] || !nonzero(n)) continue;
    if (!appending) rw.begin_append();
    appending = true;
    // In dialect 0 index 2 is appended as "G55" and index 7 as "WK7"; in the other dialects both
    // use the WK form.
    rw.write(g_controller.nc_dialect == 0 && n <= 6 ? g5_line(n + 3) : wk_line(n));
  }
  return rw.finish();
}
