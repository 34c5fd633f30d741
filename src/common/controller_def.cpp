// Reader of the controller definition file (".CTL").

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "common/controller_def.h"
#include "common/def_file_io.h"
#include "common/def_stamp.h"
#include "common/scan.h"
#include "platform/number.h"
#include "platform/text_codec.h"

namespace {

// The point and the minus sign count as starts of a number, so ".001" is found at its point and
// not at the first zero.
constexpr std::string_view kNumberChars = "1234567890-.";

int len_of(std::string_view s) {
  return static_cast<int>(s.size());
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The position after the keyword, moved over blanks and "=".
int word_pos(std::string_view line, int keyword_len) {
  int pos = keyword_len;
  parse_skip_blanks(pos, line);
  return pos;
}

bool word(std::string_view line, int pos, std::string_view w) {
  return parse_keyword_at(line, pos, w);
}

// The text of the line from pos without its line end.
std::string_view rest_without_newline(std::string_view line, int pos) {
  if (pos >= len_of(line)) return {};
  std::string_view rest = line.substr(pos);
  const auto nl = rest.find('\n');
  return nl == std::string_view::npos ? rest : rest.substr(0, nl);
}

// At most max bytes of text, never cutting a multi-byte character in two.
std::string cut_text(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t n = 0;
  // For UTF-8 the cut moves back while the first byte left out is a continuation byte. With max 20
  // and a three-byte character at bytes 19 to 21, byte 20 is a continuation, so 19 bytes are kept.
  if (utf8_valid(text)) {
    n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  } else {
    // Other text is walked from the start with the two-byte lead ranges of Shift_JIS, because a
    // trail byte cannot be told from a single character by looking at it alone. n stays at the end
    // of the last character that fits.
    for (size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      const size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
      if (i + step > max) break;
      i += step;
      n = i;
    }
  }
  return std::string(text.substr(0, n));
}

// Increments per unit from a "1/1000" or "0.001" style text at the first number character.
int unit_value(std::string_view line, int from, bool with_100000) {
  const auto at = line.find_first_of(kNumberChars, from);
  if (at == std::string_view::npos) return 0;
  const std::string_view t = line.substr(at);
  auto any = [&](std::initializer_list<std::string_view> forms) {
    for (auto f : forms) {
      if (t.substr(0, f.size()) == f) return true;
    }
    return false;
  };
  if (with_100000) {
    if (any({"1/100000", "0.00001", ".00001"})) return 100000;
    if (any({"1/1000", "0.001", ".001"})) return 1000;
    return 0;
  }
  if (any({"1/10000", "0.0001", ".0001"})) return 10000;
  if (any({"1/1000", "0.001", ".001"})) return 1000;
  if (any({"1/100", "0.01", ".01"})) return 100;
  return 0;
}

// A marker file name is a plain name of the current folder: no separator, no "..", not empty.
bool plain_marker_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  // Wider than the test for the whole name: a name such as "a..b" is refused too.
  if (name.find("..") != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

// Splits the line at commas into items of a number and an optional marker name. " = 100 a.txt,
// 101" gives code 100 with "a.txt" and code 101 with "waitfile". An item that does not start with
// a digit is passed over without using up a place, and further lines add to the same list until
// kWaitMcodeMax is reached.
void read_wait_mcodes(ControllerDef& c, std::string_view line, int pos) {
  std::string_view rest = rest_without_newline(line, pos);
  while (!rest.empty() && int(c.wait_mcodes.size()) < kWaitMcodeMax) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    size_t i = 0;
    while (i < item.size() && (item[i] == ' ' || item[i] == '\t' || item[i] == '=')) ++i;
    if (i >= item.size() || !is_digit(item[i])) continue;
    int used = 0;
    WaitMcode w;
    w.mcode = num_atoi(item.substr(i), &used);
    std::string_view name = item.substr(i + size_t(used));
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) {
      name.remove_suffix(1);
    }
    // Shortened before it is checked, so the name that is tested is exactly the name that is
    // stored and later deleted.
    const std::string marker = std::string(name.substr(0, kWaitMarkerLen));
    // Marker files are deleted at every read: only plain names of the current folder are taken.
    w.marker = plain_marker_name(marker) ? marker : "waitfile";
    c.wait_mcodes.push_back(w);
  }
}

// Without "=" the line is ignored. After it, blanks, tabs and commas all separate, and runs of
// them make no empty entry: "= AB, CD" adds "AB" and "CD". Each text is cut to kStopTextLen bytes,
// and several lines add up to kStopTextMax.
void read_stop_texts(ControllerDef& c, std::string_view line, int pos) {
  const auto eq = line.find('=', pos);
  if (eq == std::string_view::npos) return;
  std::string_view rest = rest_without_newline(line, int(eq) + 1);
  size_t i = 0;
  while (i < rest.size() && int(c.stop_texts.size()) < kStopTextMax) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == ',')) ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t' && rest[j] != ',') ++j;
    if (j > i) c.stop_texts.emplace_back(rest.substr(i, std::min<size_t>(j - i, kStopTextLen)));
    i = j;
  }
}

// The first quote found, single or double, is the mark for the whole line, and four of that mark
// are needed. The other kind may therefore stand inside the texts, and whatever lies between the
// second and third mark is ignored. An empty pattern drops the line, while an empty replacement is
// kept.
void read_replace(ControllerDef& c, std::string_view line, int pos) {
  if (int(c.replace.size()) >= kReplaceMax) return;
  const auto first = line.find_first_of("\"'", pos);
  if (first == std::string_view::npos) return;
  const char q = line[first];
  size_t at[4];
  at[0] = first;
  for (int k = 1; k < 4; ++k) {
    at[k] = line.find(q, at[k - 1] + 1);
    if (at[k] == std::string_view::npos) return;
  }
  ReplacePair p;
  p.pattern = std::string(line.substr(at[0] + 1, at[1] - at[0] - 1));
  p.replacement = std::string(line.substr(at[2] + 1, at[3] - at[2] - 1));
  if (p.pattern.empty()) return;
  c.replace.push_back(std::move(p));
}

void read_radius_check(ControllerDef& c, std::string_view line, int pos) {
  // Sets the option that stands at one position; radius_check goes on only if a known word was
  // there. LIST and OPEN share a field, so in "LIST+OPEN" the later one wins and leaves 2.
  auto apply = [&](int at) {
    if (word(line, at, "STOP")) {
      c.radius_check_stop = 1;
    } else if (word(line, at, "LIST")) {
      c.radius_check_output = 1;
    } else if (word(line, at, "OPEN")) {
      c.radius_check_output = 2;
    } else if (word(line, at, "PENKI")) {
      c.radius_check_penki = 1;
    } else {
      return;
    }
    c.radius_check = 1;
  };
  int first = -1;
  // The first option may stand anywhere behind the key, but the others count only directly after a
  // "+" and its blanks. "STOP+LIST" sets radius_check_stop and radius_check_output to 1, while in
  // "STOP LIST" the second word is not seen.
  for (int i = pos; i < len_of(line) && first < 0; ++i) {
    if (word(line, i, "STOP") || word(line, i, "LIST") || word(line, i, "OPEN") || word(line, i, "PENKI")) {
      first = i;
    }
  }
  if (first < 0) return;
  apply(first);
  for (auto plus = line.find('+', first); plus != std::string_view::npos; plus = line.find('+', plus + 1)) {
    int at = int(plus) + 1;
    parse_skip_blanks(at, line);
    apply(at);
  }
}

void read_block_skip(ControllerDef& c, std::string_view line, int pos) {
  float v;
  parse_float(pos, line, v);
  for (;;) {
    // Anything below 1 counts as 1 and anything above 9 is dropped, which keeps the index within 1
    // to 9. "2,12" sets entry 2 only. NaN fails the comparison with 9 and is dropped as well.
    const double n = double(v) < 1 ? 1 : double(v);
    if (n <= 9) {
      c.block_skip[int(n)] = 1;
      c.block_skip_any = 1;
    }
    // The loop relies on parse_next_float moving pos past the comma found here; with pos left in
    // place it would not end.
    if (line.find(',', pos) == std::string_view::npos) break;
    parse_next_float(pos, line, v);
  }
}

// Index of the first character after the digits starting at from.
int digits_end(std::string_view line, int from) {
  int i = from;
  while (i < len_of(line) && is_digit(line[i])) ++i;
  return i;
}

void read_xyz(std::string_view line, int pos, double out[3]) {
  parse_double(pos, line, out[0]);
  parse_next_double(pos, line, out[1]);
  parse_next_double(pos, line, out[2]);
}

// A memory line from pos (after "MEMORY" and its blanks, or at the bare "D", "H", "F" letter).
void read_memory(ControllerDef& c, std::string_view line, int pos) {
  // Reads the index that must follow the letters without a gap and returns the position behind its
  // digits. The value is scanned from there, so in "D12 = 5.0" the 12 is the index and cannot be
  // taken for the offset.
  auto number_after = [&](int letters, int& n, int& value_pos) {
    const int first = pos + letters;
    if (first >= len_of(line) || !is_digit(line[first])) return false;
    n = num_atoi(line.substr(first));
    value_pos = digits_end(line, first);
    return true;
  };
  int n = 0, vp = 0;
  if (word(line, pos, "D") || word(line, pos, "H")) {
    const bool is_d = word(line, pos, "D");
    if (!number_after(1, n, vp) || n < 0 || n >= kOffsetCount) return;
    // The first number is the offset. The wear is looked for behind the next blank, tab or comma
    // and stays 0 if there is none: "D12=5.0,0.1" stores 5.0 and 0.1 at index 12.
    float offset, wear = 0;
    parse_float(vp, line, offset);
    const auto sep = line.find_first_of(" \t,", vp);
    if (sep != std::string_view::npos) {
      int wp = int(sep);
      parse_float(wp, line, wear);
    }
    (is_d ? g_tool_offsets.d_offset : g_tool_offsets.h_offset)[n] = offset;
    (is_d ? g_tool_offsets.d_wear : g_tool_offsets.h_wear)[n] = wear;
    return;
  }
  if (word(line, pos, "F")) {
    if (!number_after(1, n, vp) || n < 0 || n >= kOffsetCount) return;
    parse_float(vp, line, c.feed_table[n]);
    return;
  }
  if (word(line, pos, "EXOFS")) {
    // EXOFS fills entry 0, the one ctl_work_origin adds to the other entries when nc_dialect is 0.
    // "WK0" writes the same entry.
    read_xyz(line, pos + 5, g_work_coords.c[0]);
    return;
  }
  if (word(line, pos, "WK")) {
    if (!number_after(2, n, vp) || n < 0 || n >= kWorkCoordCount) return;
    read_xyz(line, vp, g_work_coords.c[n]);
    return;
  }
  if (word(line, pos, "G5")) {
    // The matched "G5" leaves one digit to tell the systems apart: G54 gives n = 4 and entry 1,
    // G59 gives n = 9 and entry 6. "WK1" and "G54" thus name the same entry.
    if (!number_after(2, n, vp) || n < 4 || n > 9) return;
    read_xyz(line, vp, g_work_coords.c[n - 3]);
    return;
  }
  if (word(line, pos, "REF-PT")) {
    int at = pos + 6;
    // A line without a point number describes point 1. A digit from 1 to 4 directly after the key
    // is stepped over, so that it is not read as the X value.
    int k = 1;
    if (at < len_of(line) && line[at] >= '1' && line[at] <= '4') {
      k = line[at] - '0';
      ++at;
    }
    RefPoint& r = c.ref_points[k - 1];
    parse_float(at, line, r.x);
    parse_next_float(at, line, r.y);
    parse_next_float(at, line, r.z);
    r.defined = 1;
  }
}

// The sign is filed under the axis of the key, the letters under the axis named in the line.
// "X-CODE = -Y" sets axis_minus[0] to 1, axis_letter[1] to X and arc_letter[1] to I. If no axis
// letter follows, only the sign changes.
void read_axis_code(ControllerDef& c, int key, std::string_view line) {
  static constexpr char kLetters[3] = {'X', 'Y', 'Z'};
  static constexpr char kArcs[3] = {'I', 'J', 'K'};
  int pos = word_pos(line, 6);
  c.axis_minus[key] = 0;
  if (pos < len_of(line) && line[pos] == '-') {
    c.axis_minus[key] = 1;
    ++pos;
  }
  if (pos >= len_of(line)) return;
  int target = -1;
  switch (line[pos]) {
    case 'X':
    case 'x':
      target = 0;
      break;
    case 'Y':
    case 'y':
      target = 1;
      break;
    case 'Z':
    case 'z':
      target = 2;
      break;
    default:
      return;
  }
  c.axis_letter[target] = kLetters[key];
  c.arc_letter[target] = kArcs[key];
}

// One line of the file; keys compared at the line's first character in this order.
void read_line(ControllerDef& c, std::string_view line) {
  auto at = [&](std::string_view key) { return parse_keyword_at(line, 0, key); };
  auto wp = [&](std::string_view key) { return word_pos(line, len_of(key)); };
  // A one-way switch: YES sets the target to 1, and any other word leaves it as it was.
  auto yes = [&](std::string_view key, int& target) {
    if (word(line, wp(key), "YES")) target = 1;
  };
  // Scanning starts behind the key because some keys contain digits; from the start of the line,
  // "G73_D" would yield 73.
  auto scanned = [&](std::string_view key, double& target) {
    int pos = len_of(key);
    parse_double(pos, line, target);
  };

  if (at("NAME(MAX20)")) {
    // The limit applies to the bytes as they stand in the file, before conversion, so the stored
    // UTF-8 name can be longer than kCtlNameLen.
    const std::string raw = cut_text(rest_without_newline(line, wp("NAME(MAX20)")), kCtlNameLen);
    c.name = text_to_utf8(raw);
  } else if (at("REPLACE")) {
    read_replace(c, line, 7);
  } else if (at("NAME COLOR")) {
    int pos = 10;
    float v[6];
    parse_float(pos, line, v[0]);
    for (int i = 1; i < 6; ++i) parse_next_float(pos, line, v[i]);
    // The float is brought into -1 to 256 first, because converting a huge value to int is
    // undefined. 300 becomes 256 and then 255; 254.9 becomes 254.
    auto channel = [](float x) { return std::clamp(int(std::clamp(x, -1.0f, 256.0f)), 0, 255); };
    for (int i = 0; i < 3; ++i) {
      c.name_text_rgb[i] = channel(v[i]);
      c.name_back_rgb[i] = channel(v[i + 3]);
    }
  } else if (at("UNIT(SCALE)")) {
    if (int u = unit_value(line, 11, true)) c.unit_scale = u;
  } else if (at("UNIT(DEG)")) {
    if (int u = unit_value(line, 9, true)) c.unit_deg = u;
  } else if (at("UNIT")) {
    if (len_of(line) > 5 && line[5] == '(') return;
    const int u = unit_value(line, 4, false);
    if (u) {
      c.nc_unit = u;
      // Half an increment for 1/10000 and 1/1000; a unit of 1/100 uses the same 0.0005 as 1/1000.
      c.min_move_length = u == 10000 ? 0.00005 : 0.0005;
    }
  } else if (at("DECIMAL POINT")) {
    const int p = wp("DECIMAL POINT");
    // NORMAL is tested before NO for the sake of the order NORMAL, NO, YES giving 3, 0 and 1; any
    // other text, or none, gives 2.
    c.decimal_point = word(line, p, "NORMAL") ? 3 : word(line, p, "NO") ? 0 : word(line, p, "YES") ? 1 : 2;
  } else if (at("PRODUCT")) {
    // Besides the flags, OSP and HEIDENHAIN change nc_dialect, and with it ctl_work_origin stops
    // adding entry 0. MAZAK and SIEMENS leave nc_dialect alone. An unknown product changes
    // nothing.
    const int p = wp("PRODUCT");
    if (word(line, p, "OSP")) {
      c.nc_dialect = 1;
      c.is_osp = true;
      c.is_fanuc = false;
      c.initial_work_offset = 0;
    } else if (word(line, p, "MAZAK")) {
      c.is_mazak = true;
      c.is_fanuc = false;
    } else if (word(line, p, "SIEMENS")) {
      c.is_siemens = true;
      c.is_fanuc = false;
    } else if (word(line, p, "HEIDENHAIN")) {
      c.nc_dialect = 11;
      c.is_heidenhain = true;
      c.is_fanuc = false;
    }
  } else if (at("PRE READ")) {
    // Digits anywhere behind the key win over the word NEW. The search has no minus sign in it, so
    // a "-" before the number is skipped.
    const auto num = line.find_first_of("1234567890", 8);
    if (num != std::string_view::npos) {
      c.pre_read = num_atoi(line.substr(num));
    } else if (word(line, wp("PRE READ"), "NEW")) {
      c.pre_read = 10;
    }
  } else if (at("ONLY G40")) {
    const int p = wp("ONLY G40");
    if (word(line, p, "OFFSET")) c.only_g40 = 1;
    if (word(line, p, "RESET")) c.only_g40 = 2;
  } else if (at("INITIAL PLANE")) {
    const int p = wp("INITIAL PLANE");
    if (word(line, p, "XY") || word(line, p, "G17")) c.initial_plane = 17;
    if (word(line, p, "ZX") || word(line, p, "G18")) c.initial_plane = 18;
    if (word(line, p, "YZ") || word(line, p, "G19")) c.initial_plane = 19;
  } else if (at("RETURN LEVEL")) {
    const int p = wp("RETURN LEVEL");
    if (word(line, p, "R") || word(line, p, "G99")) c.return_level = 0;
    if (word(line, p, "INITIAL") || word(line, p, "G98")) c.return_level = 1;
  } else if (at("CHECK F0")) {
    yes("CHECK F0", c.check_f0);
  } else if (at("R-TOLERANCE")) {
    scanned("R-TOLERANCE", c.r_tolerance);
  } else if (at("CODE CHECK")) {
    yes("CODE CHECK", c.code_check);
  } else if (at("CHECK CHAR")) {
    const auto q1 = line.find('"', 10);
    const auto q2 = q1 == std::string_view::npos ? q1 : line.find('"', q1 + 1);
    if (q2 != std::string_view::npos) {
      c.check_chars = std::string(line.substr(q1 + 1, q2 - q1 - 1));
      // Set even for an empty pair of quotes, which keeps an empty character set apart from a file
      // without this line.
      c.has_check_chars = true;
    }
  } else if (at("CHECK RADIUS OFFSET")) {
    read_radius_check(c, line, 19);
  } else if (at("CHECK REVERSE ARC")) {
    yes("CHECK REVERSE ARC", c.check_reverse_arc);
  } else if (at("CHECK OVER OFFSET")) {
    yes("CHECK OVER OFFSET", c.check_over_offset);
  } else if (at("SMOOTH ANGLE")) {
    scanned("SMOOTH ANGLE", c.smooth_angle);
  } else if (at("FEEDRATE")) {
    const int p = wp("FEEDRATE");
    if (word(line, p, "DIRECT")) c.feedrate_mode = 0;
    if (word(line, p, "INDIRECT")) c.feedrate_mode = 1;
    if (word(line, p, "AUTO1")) c.feedrate_mode = 2;
    if (word(line, p, "AUTO2")) c.feedrate_mode = 3;
  } else if (at("TOOL OFFSET MEMORY")) {
    const int p = wp("TOOL OFFSET MEMORY");
    if (p < len_of(line)) {
      if (line[p] == 'A') c.offset_memory_type = 1;
      if (line[p] == 'B') c.offset_memory_type = 2;
      if (line[p] == 'C') c.offset_memory_type = 3;
    }
  } else if (at("G10MODE")) {
    const int p = wp("G10MODE");
    if (word(line, p, "FANUC-A")) c.offset_memory_type = 1;
    if (word(line, p, "FANUC-B")) c.offset_memory_type = 2;
    if (word(line, p, "FANUC-C")) c.offset_memory_type = 3;
  } else if (at("G92MODE")) {
    const int p = wp("G92MODE");
    if (word(line, p, "NORMAL")) c.g92_mode = 0;
    if (word(line, p, "MOVE")) c.g92_mode = 1;
  } else if (at("G49MODE")) {
    const int p = wp("G49MODE");
    if (word(line, p, "NORMAL")) c.g49_mode = 0;
    if (word(line, p, "KEEP")) c.g49_mode = 1;
  } else if (at("G00MODE")) {
    const int p = wp("G00MODE");
    if (word(line, p, "LINE")) {
      c.g00_mode = 0;
    } else if (word(line, p, "ASYNC1")) {
      c.g00_mode = 1;
    } else if (word(line, p, "ASYNC2")) {
      c.g00_mode = 2;
    } else if (word(line, p, "ASYNC")) {
      c.g00_mode = 1;
    } else if (word(line, p, "UNKNOWN")) {
      c.g00_mode = 9;
    }
  } else if (at("G00PATH")) {
    if (word(line, wp("G00PATH"), "LINE")) c.g00_path = 1;
  } else if (at("OPTIONAL BLOCK SKIP")) {
    read_block_skip(c, line, 19);
  } else if (at("STOP CHARACTER")) {
    read_stop_texts(c, line, 14);
  } else if (at("CONCAVE-ARC FEED")) {
    if (word(line, wp("CONCAVE-ARC FEED"), "KEEP")) c.concave_arc_feed = 0;
  } else if (at("STOP OPTION")) {
    const int p = wp("STOP OPTION");
    if (word(line, p, "NONE")) c.stop_option = 0;
    if (word(line, p, "NORMAL")) c.stop_option = 1;
    if (word(line, p, "M01")) c.stop_option = 2;
    if (word(line, p, "SINGLE")) c.stop_option = 3;
    if (word(line, p, "DEFINE")) c.stop_option = 4;
  } else if (at("WAIT M-CODE")) {
    read_wait_mcodes(c, line, 11);
  } else if (at("CYCLE(D)")) {
    // One value serves both cycles. A G73_D or G83_D line further down replaces its own half,
    // while one further up is overwritten here.
    double v;
    scanned("CYCLE(D)", v);
    c.g73_retract = c.g83_retract = v;
  } else if (at("G73_D")) {
    scanned("G73_D", c.g73_retract);
  } else if (at("G83_D")) {
    scanned("G83_D", c.g83_retract);
  } else if ((at("G7") || at("G8")) && parse_keyword_at(line, 3, " CLEARANCE")) {
    const int code = num_atoi(line.substr(1));
    if (code >= kCycleClearanceFirst && code <= kCycleClearanceLast) {
      int pos = 3 + 10;
      parse_double(pos, line, c.cycle_clearance[code]);
    }
  } else if (at("CYCLE(L0)")) {
    if (word(line, wp("CYCLE(L0)"), "IGNORE")) c.cycle_l0_ignore = 1;
  } else if (at("CYCLE(K0)")) {
    if (word(line, wp("CYCLE(K0)"), "IGNORE")) c.cycle_k0_ignore = 1;
  } else if (at("SCALE EFFECT(")) {
    // The key is 13 characters long, so the axis letter is at 13 and the closing bracket at 14.
    // Only OFF has an effect.
    if (len_of(line) > 14 && line[14] == ')') {
      const char a = line[13];
      const int axis = (a == 'X' || a == 'x')   ? 0
                       : (a == 'Y' || a == 'y') ? 1
                       : (a == 'Z' || a == 'z') ? 2
                                                : -1;
      if (axis >= 0 && word(line, word_pos(line, 15), "OFF")) c.scale_effect[axis] = 0;
    }
  } else if (at("SCALE(X)")) {
    scanned("SCALE(X)", c.scale_default[0]);
  } else if (at("SCALE(Y)")) {
    scanned("SCALE(Y)", c.scale_default[1]);
  } else if (at("SCALE(Z)")) {
    scanned("SCALE(Z)", c.scale_default[2]);
  } else if (at("ROTATION ANGLE")) {
    scanned("ROTATION ANGLE", c.rotation_angle);
  } else if (at("CHAR(X)") || at("CHAR(Y)") || at("CHAR(Z)")) {
    const int axis = at("CHAR(X)") ? 0 : at("CHAR(Y)") ? 1 : 2;
    // The three keys have the same length, so one of them serves to find the value for all.
    const int p = wp("CHAR(X)");
    if (p < len_of(line) && line[p] != '\n' && line[p] != ' ') {
      c.char_letter[axis] = line[p];
      // A CHAR line also renames the axis, and so overrides what an X-CODE, Y-CODE or Z-CODE line
      // above it put there; a line below it wins in turn.
      c.axis_letter[axis] = line[p];
    }
  } else if (at("X-CODE")) {
    read_axis_code(c, 0, line);
  } else if (at("Y-CODE")) {
    read_axis_code(c, 1, line);
  } else if (at("Z-CODE")) {
    read_axis_code(c, 2, line);
  } else if (at("MEMORY")) {
    read_memory(c, line, wp("MEMORY"));
  } else if (at("EOR")) {
    const auto eq = line.find('=', 3);
    if (eq == std::string_view::npos) return;
    int p = int(eq) + 1;
    while (p < len_of(line) && (line[p] == ' ' || line[p] == '\t')) ++p;
    // With nothing behind the "=", the character becomes a blank.
    c.eor = (p < len_of(line) && line[p] != '\n') ? line[p] : ' ';
  } else if (at("D-CODE VALUE")) {
    if (word(line, wp("D-CODE VALUE"), "AUTO")) c.d_code_auto = 1;
  } else if (at("H-CODE VALUE")) {
    if (word(line, wp("H-CODE VALUE"), "AUTO")) c.h_code_auto = 1;
  } else if (at("RUN TYPE")) {
    if (word(line, wp("RUN TYPE"), "MEMORY")) c.run_type_memory = 1;
  } else if (at("RIGID TAP")) {
    if (word(line, wp("RIGID TAP"), "ON")) c.rigid_tap = 1;
  } else if ((at("D") || at("H") || at("F")) && len_of(line) > 1 && is_digit(line[1])) {
    read_memory(c, line, 0);
  }
}

// Deletes the marker files of the M-code waits that exist as regular files in the current folder.
void delete_wait_markers(const ControllerDef& c) {
  for (const WaitMcode& w : c.wait_mcodes) {
    if (!plain_marker_name(w.marker)) continue;
    struct stat st {};
    // lstat does not follow symbolic links, so a link by that name is left in place, as is a
    // folder. A marker that does not exist is no error.
    if (::lstat(w.marker.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(w.marker.c_str());
  }
}

}  // namespace

ToolOffsetTables g_tool_offsets;
WorkCoordTable g_work_coords;
WorkCoordTable g_local_shift;
ControllerDef g_controller;
// Runs at the end of each ctl_read_file, also when the file could not be opened. By then the new
// definition, its planes and its work origin are in place.
void (*g_ctl_read_hook)() = nullptr;

void controller_reset() {
  g_controller = ControllerDef{};
  g_tool_offsets = ToolOffsetTables{};
  g_work_coords = WorkCoordTable{};
  g_local_shift = WorkCoordTable{};
}

void ctl_free_replace() {
  g_controller.replace.clear();
}

// Works out, for the XY, ZX and YZ pair of axes in turn, which programmed plane their letters
// form; a negative code means the letters come in reverse order. With X and Y exchanged the codes
// are -17, -19 and -18. Needs the final letters and signs, so it must run again after either
// changes.
void ctl_derive_planes() {
  ControllerDef& c = g_controller;
  static constexpr int kPlaneAxes[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  static constexpr int kAxisIndex[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  const char x = c.char_letter[0], y = c.char_letter[1], z = c.char_letter[2];
  for (int p = 0; p < 3; ++p) {
    const int a = kPlaneAxes[p][0], b = kPlaneAxes[p][1];
    const char la = c.axis_letter[a], lb = c.axis_letter[b];
    int code;
    if (la == x && lb == y) {
      code = 17;
    } else if (la == y && lb == x) {
      code = -17;
    } else if (la == z && lb == x) {
      code = 18;
    } else if (la == x && lb == z) {
      code = -18;
    } else if (la == y && lb == z) {
      code = 19;
    } else {
      // Also taken by letter pairs that match none of the tests, such as the same letter twice.
      code = -19;
    }
    const int sa = c.axis_minus[a] ? -1 : 1, sb = c.axis_minus[b] ? -1 : 1;
    // One negated axis mirrors the plane and flips the sign; two cancel out. With only
    // axis_minus[0] set, the codes 17, 18 and 19 become -17, -18 and 19.
    code *= sa * sb;
    c.plane_code[p] = code;
    // axis_index follows the pair that carries the programmed XY plane, in either direction. If no
    // pair does, it keeps its old contents.
    if (code == 17 || code == -17) {
      for (int i = 0; i < 3; ++i) c.axis_index[i] = kAxisIndex[p][i];
    }
  }
}

// Looks up the codes of ctl_derive_planes in reverse: axes_out gets the two axes of the matching
// pair and then the axis across it, and the result is that pair's own plane, negative if reversed.
// With the codes -17, -19 and -18, a programmed 18 gives axes 1, 2, 0 and -19. A plane that
// matches nothing falls through to the last pair.
int ctl_select_plane(int programmed_plane, int axes_out[3]) {
  const ControllerDef& c = g_controller;
  const int p = programmed_plane;
  auto set = [&](int a, int b, int t) {
    axes_out[0] = a;
    axes_out[1] = b;
    axes_out[2] = t;
  };
  if (c.plane_code[0] == p || c.plane_code[0] == -p) {
    set(0, 1, 2);
    return c.plane_code[0] == p ? 17 : -17;
  }
  if (c.plane_code[1] == p || c.plane_code[1] == -p) {
    set(2, 0, 1);
    return c.plane_code[1] == p ? 18 : -18;
  }
  set(1, 2, 0);
  return c.plane_code[2] == p ? 19 : -19;
}

void ctl_work_origin(int index, double out[3]) {
  const bool valid = index >= 0 && index < kWorkCoordCount;
  for (int i = 0; i < 3; ++i) {
    const double entry = valid ? g_work_coords.c[index][i] : 0.0;
    // Entry 0 is a common shift in dialect 0 and is not added to itself. With 5 in entry 0 and 100
    // in entry 1, index 1 gives 105, or 100 in another dialect. An index out of range counts as an
    // entry of 0.
    out[i] = g_controller.nc_dialect == 0 && index != 0 ? g_work_coords.c[0][i] + entry : entry;
  }
}

void ctl_read_file(const std::string& path) {
  // Values that a read keeps from the previous file.
  const ControllerDef& old = g_controller;
  // The definition is built in a local copy and replaces g_controller in one step at the end,
  // whereas offsets and work coordinates go straight into their global tables during the read.
  // Those tables therefore have to be cleared before the first line.
  ControllerDef c;
  c.name = old.name;
  c.r_tolerance = old.r_tolerance;
  c.smooth_angle = old.smooth_angle;
  c.g73_retract = old.g73_retract;
  c.g83_retract = old.g83_retract;
  std::copy(std::begin(old.cycle_clearance), std::end(old.cycle_clearance), std::begin(c.cycle_clearance));
  std::copy(std::begin(old.feed_table), std::end(old.feed_table), std::begin(c.feed_table));
  for (int k = 0; k < 4; ++k) {
    c.ref_points[k] = old.ref_points[k];
    // The coordinates carry over but the mark does not: a point counts as defined only if this
    // file names it.
    c.ref_points[k].defined = 0;
  }
  c.path = path;
  g_tool_offsets = ToolOffsetTables{};
  g_work_coords = WorkCoordTable{};
  g_local_shift = WorkCoordTable{};

  DefFileStamp& stamp = g_def_file_stamps.ctl;
  def_stamp_take(path, stamp);
  std::FILE* f = def_open_read(path);
  if (!f) {
    // A failed open is not a way out: the defaults with the carried-over values still replace the
    // old definition, and the offset tables stay cleared.
    stamp.status = -1;
  } else {
    stamp.status = 1;
    std::string line;
    bool first = true;
    while (read_text_line(f, line)) {
      std::string_view l = line;
      // Keys are compared at the first character, so a byte order mark left in place would hide
      // the key of the first line.
      if (first) def_skip_bom(l);
      first = false;
      read_line(c, l);
    }
    std::fclose(f);
    delete_wait_markers(c);
  }
  for (int i = 0; i < 3; ++i) c.axis_label[i] = std::string("\t") + c.char_letter[i];
  g_controller = std::move(c);
  // These two calls read g_controller, so they must follow the move. The work origin also depends
  // on the dialect and the coordinates just read.
  ctl_derive_planes();
  ctl_work_origin(g_controller.initial_work_offset, g_controller.work_origin);
  if (g_ctl_read_hook) g_ctl_read_hook();
}
