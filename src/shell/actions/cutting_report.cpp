/*
 * Turns the figures of the NC data check into a text report and writes it to disk. report_command
 * runs the check on the selected program and, if it ends without an alarm, goes on to
 * out_verify_report. That gathers settings and global state in a ReportContext, settles the file
 * name and takes the text from report_expand when a template can be opened, otherwise from
 * report_fixed_text. Expansion works line by line, with expand_token looking up the token at a "$"
 * and appending its value. The context points at the global check results instead of copying them,
 * so the check has to be finished first.
 */
#include "shell/actions/cutting_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "common/controller_def.h"
#include "common/number_text.h"
#include "common/language.h"
#include "common/log.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "nc/check_run.h"
#include "nc/nc_state.h"
#include "shell/actions/menu_command_hooks.h"
#include "shell/actions/nc_selection.h"
#include "shell/batch/cmdline.h"
#include "shell/run/run_reports.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "workpiece/staged_file.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_volume.h"

namespace {

// value + 0.5 truncated, kept inside the range of an int.
long long rounded(double v) {
  // NaN is the one value that differs from itself. It would pass through the clamp, and its
  // conversion to an integer is undefined.
  if (!(v == v)) return 0;
  // The cast cuts toward zero, so positive halves round up (2.5 gives 3) while negative values
  // come out higher than usual rounding: -2.7 becomes -2.2 and then -2.
  return static_cast<long long>(std::clamp(v + 0.5, -2147483648.0, 2147483647.0));
}
long long truncated(double v) {
  if (!(v == v)) return 0;
  return static_cast<long long>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::string triple(const double v[3]) {
  return text_printf("(%9.3f,%9.3f,%9.3f)", v[0], v[1], v[2]);
}

enum Tok : int {
  kDcode,
  kHcode,
  kTcode,
  kGcodeW,
  kGcode,
  kMcode,
  kNc,
  kTtl,
  kCtl,
  kMtl,
  kLenR,
  kLenF,
  kLen1,
  kLen2,
  kLen,
  kEpInfo,
  kEpSummery,
  kTimeR,
  kTimeF,
  kTime1,
  kTime2,
  kTime,
  kTimR,
  kTimF,
  kTim1,
  kTim2,
  kTim,
  kMax2E,
  kMax2,
  kMaxE,
  kMax,
  kMaxS,
  kMin2E,
  kMin2,
  kMinE,
  kMin,
  kMaxF2,
  kMaxF,
  kMinF,
  kRapidFeed,
  kRapidF,
  kSize,
  kLines,
  kExofs,
  kG5,
  kWk,
  kVolume,
};

// resume counts the characters consumed from the "$" on. It may exceed the length of text, and
// then the characters after the token are swallowed too: "$EXOFS" has 6 characters but resumes at
// 8.
struct ReportToken {
  const char* text;
  int resume;
  Tok id;
  int axis;  // for the axis groups and the machine rapid rates
};

// In the order they are tried: the first whose text begins at the "$" wins.
constexpr ReportToken kTokens[] = {
    {"$DCODE", 6, kDcode, 0},
    {"$HCODE", 6, kHcode, 0},
    {"$TCODE", 6, kTcode, 0},
    {"$GCODEW", 7, kGcodeW, 0},
    {"$GCODE", 6, kGcode, 0},
    {"$MCODE", 6, kMcode, 0},
    {"$NC", 3, kNc, 0},
    {"$TTL", 4, kTtl, 0},
    {"$CTL", 4, kCtl, 0},
    {"$MTL", 4, kMtl, 0},
    {"$LENR", 5, kLenR, 0},
    {"$LENF", 5, kLenF, 0},
    {"$LEN1", 5, kLen1, 0},
    {"$LEN2", 5, kLen2, 0},
    {"$LEN", 4, kLen, 0},
    {"$EP_INFO", 8, kEpInfo, 0},
    {"$EP_SUMMERY", 11, kEpSummery, 0},
    {"$TIMER", 6, kTimeR, 0},
    {"$TIMEF", 6, kTimeF, 0},
    {"$TIME1", 6, kTime1, 0},
    {"$TIME2", 6, kTime2, 0},
    {"$TIME", 5, kTime, 0},
    {"$TIMR", 5, kTimR, 0},
    {"$TIMF", 5, kTimF, 0},
    {"$TIM1", 5, kTim1, 0},
    {"$TIM2", 5, kTim2, 0},
    {"$TIM", 4, kTim, 0},
    {"$MAXX2E", 7, kMax2E, 0},
    {"$MAXX2", 6, kMax2, 0},
    {"$MAXXE", 6, kMaxE, 0},
    {"$MAXX", 5, kMax, 0},
    {"$MAXY2E", 7, kMax2E, 1},
    {"$MAXY2", 6, kMax2, 1},
    {"$MAXYE", 6, kMaxE, 1},
    {"$MAXY", 5, kMax, 1},
    {"$MAXZ2E", 7, kMax2E, 2},
    {"$MAXZ2", 6, kMax2, 2},
    {"$MAXZE", 6, kMaxE, 2},
    {"$MAXZ", 5, kMax, 2},
    {"$MAXS", 5, kMaxS, 0},
    {"$MINX2E", 7, kMin2E, 0},
    {"$MINX2", 6, kMin2, 0},
    {"$MINXE", 6, kMinE, 0},
    {"$MINX", 5, kMin, 0},
    {"$MINY2E", 7, kMin2E, 1},
    {"$MINY2", 6, kMin2, 1},
    {"$MINYE", 6, kMinE, 1},
    {"$MINY", 5, kMin, 1},
    {"$MINZ2E", 7, kMin2E, 2},
    {"$MINZ2", 6, kMin2, 2},
    {"$MINZE", 6, kMinE, 2},
    {"$MINZ", 5, kMin, 2},
    {"$MAXF2", 6, kMaxF2, 0},
    {"$MAXF", 5, kMaxF, 0},
    {"$MINF", 5, kMinF, 0},
    {"$RAPIDFEEDRATE", 14, kRapidFeed, 0},
    {"$RAPIDFX", 8, kRapidF, 0},
    {"$RAPIDFY", 8, kRapidF, 1},
    {"$RAPIDFZ", 8, kRapidF, 2},
    {"$SIZE", 5, kSize, 0},
    {"$LINES", 6, kLines, 0},
    {"$EXOFS", 8, kExofs, 0},
    {"$G5", 5, kG5, 0},
    {"$WK", 5, kWk, 0},
    {"$VOLUME", 7, kVolume, 0},
};

// Only s is converted to upper case, so prefix must already be in capitals. The cast to unsigned
// char is needed because template bytes outside ASCII may be negative as char, which toupper does
// not accept.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// Both formats give the same width, which keeps the columns aligned: pocket 7 prints "T07  |" and
// pocket 120 prints "T120 |".
std::string tool_head(int i, int pocket) {
  return pocket >= 100 ? text_printf("%3d | T%3d |", i, pocket) : text_printf("%3d | T%02d  |", i, pocket);
}

// Expands one token at the "$" of rest; returns the characters consumed from the "$".
size_t expand_token(std::string_view rest, const ReportContext& c, std::uint8_t* g_used, std::string& out) {
  const NcCheckStats& s = *c.stats;
  const ReportToken* tok = nullptr;
  // Since the first match ends the search, a longer token has to stand in the table before one
  // that is its prefix: "$MAXX2E", then "$MAXX2", then "$MAXX". In the opposite order "$MAXX"
  // would match first and leave "2E" in the report.
  for (const ReportToken& t : kTokens) {
    if (t.id == kGcodeW && !c.fanuc) continue;  // read as "$GCODE" in the other dialects
    if (starts_with_nocase(rest, t.text)) {
      tok = &t;
      break;
    }
  }
  // A doubled "$" is therefore no escape: "$$NC" prints "NC", because the second "$" goes with the
  // first and is not looked up.
  if (!tok) return 2;  // the "$" and the character after it are dropped
  const int a = tok->axis;
  // Row 0 holds the external offset. The tokens ending in E subtract it on their axis; without
  // work coordinates they print the same value as the plain ones.
  const double ext = c.work_coords ? c.work_coords[0][a] : 0.0;
  switch (tok->id) {
    case kDcode:
      out += report_code_list(s.d_used.data(), 1, 999);
      break;
    case kHcode:
      out += report_code_list(s.h_used.data(), 1, 999);
      break;
    case kTcode: {
      // Only inside the used-tool table, however large MAX MAGAZINE is.
      const int last = std::min(c.max_magazine, static_cast<int>(s.tool_used.size()) - 1);
      out += last >= 1 ? report_code_list(s.tool_used.data(), 1, last) : std::string("None");
      break;
    }
    case kGcodeW:
      out += report_code_list(g_used, 54, 59);
      // Codes listed here are cleared, so a later "$GCODE" in the template does not list them
      // again. The copy lasts for the whole text, which makes the order of the two tokens matter
      // across lines as well.
      for (int g = 54; g <= 59; ++g) g_used[g] = 0;
      break;
    case kGcode:
      out += report_code_list(g_used, 0, 199);
      break;
    case kMcode:
      out += report_code_list(s.m_used.data(), 0, 199);
      break;
    case kNc:
      out += c.nc_path;
      break;
    case kTtl:
      out += c.ttl_name;
      break;
    case kCtl:
      out += c.ctl_name;
      break;
    case kMtl:
      out += c.mtl_name;
      break;
    case kLenR:
      out += text_printf("%7lld", rounded(s.rapid_rate_length));
      break;
    case kLenF:
      out += text_printf("%7lld", rounded(s.cutting_length));
      break;
    case kLen1:
      out += text_printf("%7lld", rounded(s.rapid_length));
      break;
    case kLen2:
      out += text_printf("%7lld", rounded(s.feed_length));
      break;
    case kLen:
      // Adds the rounded parts so that the total agrees with the printed "$LEN1" and "$LEN2": 10.4
      // and 10.4 give 10 + 10 = 20, where rounding the sum 20.8 would give 21. The total times
      // below are formed the same way.
      out += text_printf("%7lld", rounded(s.feed_length) + rounded(s.rapid_length));
      break;
    case kEpInfo:
    case kEpSummery: {
      int i = 1;
      // One line per entry, numbered from 1 in the order of the list and not by pocket.
      // "$EP_SUMMERY" puts two length columns between the tool and its time. An empty list adds
      // nothing.
      for (const ToolTimeEntry& e : s.tools) {
        out += tool_head(i++, e.pocket);
        if (tok->id == kEpSummery)
          out += text_printf(" %8lld | %8lld |", rounded(e.cutting_length), rounded(e.total_length));
        out += report_hms(static_cast<double>(rounded(e.time_s)));
        out += "\n";
      }
      break;
    }
    case kTimeR:
      out += text_printf("%7lld", rounded(s.noncutting_time));
      break;
    case kTimeF:
      out += text_printf("%7lld", rounded(s.cutting_time));
      break;
    case kTime1:
      out += text_printf("%7lld", rounded(s.extra_time));
      break;
    case kTime2:
      out += text_printf("%7lld", rounded(s.motion_time));
      break;
    case kTime:
      out += text_printf("%7lld", rounded(s.motion_time) + rounded(s.extra_time));
      break;
    case kTimR:
      out += report_hms(s.noncutting_time);
      break;
    case kTimF:
      out += report_hms(s.cutting_time);
      break;
    case kTim1:
      out += report_hms(s.extra_time);
      break;
    case kTim2:
      out += report_hms(s.motion_time);
      break;
    case kTim:
      out += report_hms(static_cast<double>(rounded(s.motion_time) + rounded(s.extra_time)));
      break;
    case kMax2E:
      out += text_printf("%9.3f", s.cut_max[a] - ext);
      break;
    case kMax2:
      out += text_printf("%9.3f", s.cut_max[a]);
      break;
    case kMaxE:
      out += text_printf("%9.3f", s.path_max[a] - ext);
      break;
    case kMax:
      out += text_printf("%9.3f", s.path_max[a]);
      break;
    case kMaxS:
      // Speeds and feeds are cut, not rounded like lengths and times, so 1999.9 prints as 1999.
      out += text_printf("%8lld", truncated(s.s_max));
      break;
    case kMin2E:
      out += text_printf("%9.3f", s.cut_min[a] - ext);
      break;
    case kMin2:
      out += text_printf("%9.3f", s.cut_min[a]);
      break;
    case kMinE:
      out += text_printf("%9.3f", s.path_min[a] - ext);
      break;
    case kMin:
      out += text_printf("%9.3f", s.path_min[a]);
      break;
    case kMaxF2:
      out += text_printf("%7lld", truncated(s.f_max_cut));
      break;
    case kMaxF:
      out += text_printf("%7lld", truncated(s.f_max));
      break;
    case kMinF:
      out += text_printf("%7lld", truncated(s.f_min));
      break;
    case kRapidFeed:
      // This exact value, also the default in ReportContext, stands for no rapid feed rate being
      // set, so a word is printed instead of the number.
      out += c.rapid_feedrate == 999999999.0 ? std::string("NO")
                                             : text_printf("%7lld", truncated(c.rapid_feedrate));
      break;
    case kRapidF:
      out += text_printf("%7lld", truncated(c.machine_rapid[a]));
      break;
    case kSize:
      out += text_printf(c.nc_size < (1ULL << 32) ? "%9llu" : "%llu",
                         static_cast<unsigned long long>(c.nc_size));
      break;
    case kLines:
      out += text_printf("%8d", s.lines_read);
      break;
    case kExofs:
      if (c.work_coords) out += triple(c.work_coords[0]);
      break;
    case kG5:
    case kWk: {
      // The table matches just the first three characters; the number that follows is read here
      // and picks the row of work_coords.
      const size_t at = 3;  // after "$G5" or "$WK"
      size_t end = at;
      long long n = 0;
      while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) {
        // Digits are taken up only until n passes 1000, so a long run of them cannot overflow. n
        // then stays above 200 and is refused, while end still moves on to skip the rest.
        if (n <= 1000) n = n * 10 + (rest[end] - '0');
        ++end;
      }
      if (tok->id == kG5) {
        // The 5 belongs to the token, so n is the second digit of the G code: "$G54" gives n = 4
        // and row 1, "$G59" gives row 6. With a further digit, as in "$G541", nothing is printed.
        if (end == at + 1 && n >= 4 && n <= 9 && c.work_coords) out += triple(c.work_coords[n - 3]);
      } else if (end > at && n <= 200 && c.work_coords) {
        out += triple(c.work_coords[n]);
      }
      // One character after the number is dropped, as after a one-digit number; a longer number is
      // consumed whole.
      return std::max<size_t>(tok->resume, end + 1);
    }
    case kVolume:
      out += text_printf("%.3f", c.volume);
      break;
  }
  return static_cast<size_t>(tok->resume);
}

}  // namespace

// Negative times count as zero. As an example, 3725.6 s rounds to 3726 and prints as " 01:02:06".
std::string report_hms(double seconds) {
  const long long t = std::max(0LL, rounded(seconds));
  return text_printf(" %02lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
}

// Both ends are included, so flags must have at least last + 1 entries. A flag counts when it is
// exactly 1; other non-zero values are passed over. Flags 3 and 54 give "03,54".
std::string report_code_list(const std::uint8_t* flags, int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) {
    if (flags[i] != 1) continue;
    if (!out.empty()) out += ",";
    out += text_printf("%02d", i);
  }
  return out.empty() ? std::string("None") : out;
}

std::string report_expand(std::string_view text, const ReportContext& c) {
  std::string out;
  // A copy, because expansion may clear entries. The check results stay as they were, and a second
  // report from them lists the same codes.
  std::array<std::uint8_t, 200> g_used = c.stats->g_used;
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    // The line keeps its "\n", and a last line without one runs to the end of the text. Tokens see
    // no further than their own line, so an expansion cannot swallow the start of the next.
    line_end = line_end == std::string_view::npos ? text.size() : line_end + 1;
    const std::string_view line = text.substr(line_start, line_end - line_start);
    size_t pos = 0;
    for (;;) {
      const size_t dollar = line.find('$', pos);
      if (dollar == std::string_view::npos) {
        out.append(line.substr(pos));
        break;
      }
      out.append(line.substr(pos, dollar - pos));
      pos = dollar + expand_token(line.substr(dollar), c, g_used.data(), out);
      // The token took everything up to the end of the line, possibly the "\n" too, so the line
      // end is put back. "$WK12\n" is consumed whole and would otherwise run into the next line. A
      // last line that ends in a token gains a "\n" this way.
      if (pos >= line.size()) {
        out += "\n";
        break;
      }
    }
    line_start = line_end;
  }
  return out;
}

std::string report_fixed_text(const ReportContext& c) {
  const NcCheckStats& s = *c.stats;
  // Maps the printed X, Y and Z to stored axes: with {1, 0, 2} the X column shows path_max[1]. The
  // entries must be 0 to 2, which out_verify_report ensures by clamping.
  const int* ax = c.axis_order;
  std::string out;
  if (c.english) {
    out += "<<< \"" + c.nc_path + "\" Cutting Information >>>\n";
    out += "※:\"verify_form.def\" is not found.\n";
    out += text_printf("Length of Rapid Path:%7lld\n", rounded(s.rapid_length));
    out += text_printf("Length of Feed Path:%7lld\n", rounded(s.feed_length));
    out += text_printf("Time:%7lld\n", rounded(s.motion_time) + rounded(s.extra_time));
    out += text_printf("Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.path_max[ax[0]], s.path_max[ax[1]],
                       s.path_max[ax[2]]);
    out += text_printf("Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.path_min[ax[0]], s.path_min[ax[1]],
                       s.path_min[ax[2]]);
  } else {
    out += "<<< \"" + c.nc_path + "\" の加工情報出力 >>>\n";
    out += "※:\"verify_form.def\"が見つかりません。一部適当に出力しておきます。\n";
    out += text_printf("早送り長さ:%7lld\n", rounded(s.rapid_length));
    out += text_printf("切削送り長さ:%7lld\n", rounded(s.feed_length));
    out += text_printf("全加工時間:%7lld\n", rounded(s.motion_time) + rounded(s.extra_time));
    out += text_printf("最大 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.path_max[ax[0]], s.path_max[ax[1]],
                       s.path_max[ax[2]]);
    out += text_printf("最小 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", s.path_min[ax[0]], s.path_min[ax[1]],
                       s.path_min[ax[2]]);
  }
  return out;
}

// Mode 2 puts the report beside the program: "/nc/a.b/O100.nc" with the suffix "txt" gives
// "/nc/a.b/O100_verify.txt". The other modes use one fixed name in folder, so reports of different
// programs share a file.
std::string report_file_name(int naming_mode, const std::string& nc_path, const std::string& suffix,
                             const std::string& folder) {
  if (naming_mode != 2) return path_join(folder, "verify." + suffix);
  // The extension is looked for in the file name only: a dot in a folder name is no extension.
  const std::string name = path_file_name(nc_path, true);
  const auto dot = name.rfind('.');
  const std::string stem = nc_path.substr(0, nc_path.size() - name.size()) +
                           (dot == std::string::npos ? name : name.substr(0, dot));
  return stem + "_verify." + suffix;
}

bool out_verify_report(bool no_open) {
  const Settings& st = g_settings;
  // The program in the NC state comes first, and the selection is used when that has no path.
  const std::string nc_path = g_nc_state.in.nc_path.empty() ? g_nc_selection.path : g_nc_state.in.nc_path;
  ReportContext c;
  c.stats = &g_nc_check;
  c.english = g_english != 0;
  c.fanuc = g_controller.nc_dialect == 0;
  c.nc_path = nc_path;
  c.ttl_name = st.tool_table;
  c.ctl_name = st.controller_table;
  c.mtl_name = st.machine_table;
  c.work_coords = g_work_coords.c;
  c.max_magazine = st.max_magazine;
  c.rapid_feedrate = st.rapid_feedrate_mm_min;
  for (int a = 0; a < 3; ++a) {
    c.machine_rapid[a] = g_machine.rapid[a];
    c.axis_order[a] = std::clamp(g_controller.axis_index[a], 0, 2);
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(nc_path, ec);
  // If the size cannot be read, "$SIZE" prints 0 and the report is still written.
  c.nc_size = ec ? 0 : size;
  if (g_work_grid.allocated) work_cut_volume();
  c.volume = g_work_volume_change;

  const std::string path = report_file_name(st.verify_naming, nc_path, st.verify_suffix, st.verify_dir);
  // Must come before the staged file is opened, since committing it would replace the program or
  // add to it. It can happen with the suffix "nc" when the program is itself "verify.nc" in the
  // report folder.
  if (same_output_file(path, nc_path)) {
    ui_message(path + " - " +
                   ui_text("The report would overwrite the NC data; it is not written.",
                           "帳票がNCデータと同じファイルです。出力しません。"),
               ui_text("Cutting report", "帳票出力"));
    return false;
  }
  if (!st.verify_dir.empty() && st.verify_naming != 2) {
    // Creates just the last folder of the path, so its parent has to exist. The result is not
    // looked at here; what counts is whether the file can be opened below. In mode 2 the report
    // lies beside the program and needs no folder.
    std::filesystem::create_directory(st.verify_dir, ec);
  }
  StagedFile out;
  if (!out.open(path, st.verify_append != 0)) {
    if (g_report_write_protect) g_report_write_protect(path);
    return false;
  }
  std::optional<std::string> form;
  // The current folder is tried before the program folder, so a local template takes precedence.
  // The first file that opens is used even if it is empty: form is then set and the report comes
  // out empty, not as the fixed text.
  for (const std::string& dir : {g_app_paths.current_dir, g_app_paths.program_dir}) {
    std::ifstream in(path_join(dir, "verify_form.def"), std::ios::binary);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    form = text.str();
    break;
  }
  const std::string text = form ? report_expand(*form, c) : report_fixed_text(c);
  std::fwrite(text.data(), 1, text.size(), out.file());
  if (!out.commit()) {
    if (g_report_write_protect) g_report_write_protect(path);
    return false;
  }
  if (!no_open && !g_no_display) ui_services().open_default(path, nullptr);
  return true;
}

bool report_command(bool no_open) {
  NcState& nc = g_nc_state;
  const std::string path = g_nc_selection.path;
  if (path.empty()) return true;
  double point[3], origin[3];
  // The control point and the work origin are kept over the check and put back whatever its
  // result, so that asking for a report leaves both as they were.
  std::copy(nc.control_point, nc.control_point + 3, point);
  std::copy(nc.work_origin, nc.work_origin + 3, origin);
  // Below zero means there is no NC data, zero a check without alarm, and above zero the alarm
  // number, which the message functions expect raised by 100: alarm 7 becomes code 107.
  const int alarm = nc_run_check(path, kCheckData);
  std::copy(point, point + 3, nc.control_point);
  std::copy(origin, origin + 3, nc.work_origin);
  if (alarm < 0) {
    ui_message(ui_text("The NC data does not exist.", "NCデータが存在しません。"), path);
    return true;
  }
  if (alarm != 0) {
    EndMessageContext m;
    m.english = g_english != 0;
    m.logging = true;
    m.nc_line = nc.motion.line;
    const int code = 100 + alarm;
    const BatchRequest& b = g_batch;
    const int run = static_cast<int>(b.run_mode);
    if (report_alarm_to_log(run, b.report_mode)) {
      if (log_open(g_settings.log_dir)) {
        log_write(path);
        log_append(alarm_log_text(code, m));
        log_append("\n");
        log_close();
      }
    } else {
      m.logging = false;
      ui_message(alarm_message(code, m), path);
    }
    // An alarm still returns true, because false is kept for a report that could not be written.
    return true;
  }
  return out_verify_report(no_open);
}
