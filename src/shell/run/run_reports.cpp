/*
 * Judges a step's interference and tool load, and writes the run's result files and end messages.
 * The judging functions work from the check modes and step facts passed in and change no shared
 * state; the writing functions share g_run_reports, which holds the open files and the reasons
 * collected so far. Pause reasons go from alarm_interference_pauses through alarm_record_pauses to
 * alarm_log_interference, which prints and clears them. A file that cannot be opened costs its
 * text but does not stop the run, because write ignores a null file.
 */
#include "shell/run/run_reports.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

// Owns the open files, so it may be overwritten only after run_reports_close.
RunReports g_run_reports;

namespace {

// Indexed by PauseReason: a new reason needs its name at the same position.
const char* const kReasonNames[kPauseReasonCount] = {"RAPID(G00)",  "ARBOR",       "OVER LENGTH", "OVER CHIP",
                                                     "TAPER",       "TOO FAST",    "ATTATCHMENT", "SPINDLE",
                                                     "LOW SPINDLE", "OVER SPINDLE"};

// A feed equal to the threshold already counts: with 5000 set, 5000 is too fast and 4999 is not.
bool too_fast(const InterferenceCheckModes& m, const StepFacts& s) {
  return s.rapid || s.feed >= m.rapid_feedrate;
}

// Opens a result file for writing; a file that cannot be created is reported once per run and skipped.
std::FILE* open_result(const std::string& path, bool append = false, const std::string& folder = {}) {
  std::FILE* f = file_open_write(append, path, folder, !g_run_reports.failed_file_reported);
  if (!f) g_run_reports.failed_file_reported = true;
  return f;
}

void write(std::FILE* f, const std::string& text) {
  if (f) std::fwrite(text.data(), 1, text.size(), f);
}

std::string block_text(const BlockRef& b) {
  char head[64];
  if (b.subprogram.empty()) {
    std::snprintf(head, sizeof head, "%d:", b.line);
    return head + b.text + "\n";
  }
  std::snprintf(head, sizeof head, ":%d:", b.line);
  return b.subprogram + head + b.text + "\n";
}

std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// Two zero limits switch the check off, and only a clockwise spindle is judged. Both limits belong
// to the range: with 500 to 3000, 499 is low, 500 and 3000 pass, and 3001 is over. low is written
// only when the result is true, so the caller must preset it.
bool spindle_speed_outside_range(const InterferenceCheckModes& m, const StepFacts& s, bool* low) {
  const bool range = m.spindle_low != 0 || m.spindle_high != 0;
  if (!range || !s.spindle_cw) return false;
  if (s.spindle < m.spindle_low) {
    if (low) *low = true;
    return true;
  }
  if (s.spindle > m.spindle_high) {
    if (low) *low = false;
    return true;
  }
  return false;
}

// The pause value differs from check to check; in each of them the stop value used by
// alarm_has_stop_reason is one lower.
bool check_modes_can_pause(const InterferenceCheckModes& m) {
  return m.rapid == 2 || m.arbor == 4 || m.height == 3 || m.chip == 3 || m.spindle == 2;
}

// One check in its stop mode is enough. The spindle counts only in a step that cut, since a
// standing spindle does no harm in air.
int alarm_has_stop_reason(const InterferenceCheckModes& m, const StepFacts& s) {
  if (m.rapid == 1 && too_fast(m, s)) return 1;
  if (m.arbor == 3 && (s.hit_taper || s.hit_beyond || s.hit_arbor)) return 1;
  if (m.height == 2 && s.hit_length) return 1;
  if (m.chip == 2 && s.hit_chip) return 1;
  if (m.spindle == 1 && s.cut && (s.spindle_stopped || spindle_speed_outside_range(m, s))) return 1;
  return 0;
}

// Collects a reason from each check in its pause mode and decides whether the run must stop all
// the same. The checks are independent, so one step can record several reasons.
InterferencePauses alarm_interference_pauses(const InterferenceCheckModes& m, const StepFacts& s) {
  InterferencePauses p;
  if (!check_modes_can_pause(m)) return p;
  bool recorded = false;
  auto record = [&](PauseReason reason) {
    p.reason[reason] = true;
    recorded = true;
  };
  if (m.arbor == 4) {
    // One contact of the holder side gives one reason: the taper goes before the part beyond it,
    // and that before the arbor.
    if (s.hit_taper) {
      record(kReasonTaper);
    } else if (s.hit_beyond) {
      record(kReasonAttachment);
    } else if (s.hit_arbor) {
      record(kReasonArbor);
    }
  }
  if (m.height == 3 && s.hit_length) record(kReasonOverLength);
  if (m.chip == 3 && s.hit_chip) record(kReasonOverChip);
  if (m.spindle == 2 && s.cut) {
    bool low = false;
    if (s.spindle_stopped) {
      record(kReasonSpindle);
    } else if (spindle_speed_outside_range(m, s, &low)) {
      record(low ? kReasonLowSpindle : kReasonOverSpindle);
    }
  }
  if (m.rapid == 2) {
    if (s.rapid) {
      record(kReasonRapid);
    } else if (s.feed >= m.rapid_feedrate) {
      record(kReasonTooFast);
    }
  }
  // A stop reason outweighs the pauses: a taper hit with arbor mode 4 is recorded, but in a rapid
  // move with rapid mode 1 the run still stops. An interference for which no reason was recorded
  // stops as well, as it would otherwise pass unnoticed.
  p.stop = alarm_has_stop_reason(m, s) || !recorded;
  return p;
}

// Reasons add up over the steps until alarm_log_interference clears them. The maximum keeps a
// state of 2, set by that function, from falling back to 1.
void alarm_record_pauses(const InterferencePauses& p) {
  RunReports& r = g_run_reports;
  for (int k = 0; k < kPauseReasonCount; ++k) {
    if (!p.reason[k]) continue;
    r.reason[k] = true;
    r.pause_state = std::max(r.pause_state, 1);
  }
}

// Writes the collected reasons and the block as one entry, for example "RAPID(G00) + OVER CHIP"
// above the block's text. In detail mode the steps have been written one by one, so only the
// reasons and the state are updated.
void alarm_log_interference(const BlockRef& block) {
  RunReports& r = g_run_reports;
  if (!r.detail_mode) {
    // Created with the first interference, so the heading is written once. After a failure each
    // later call tries again without another message.
    if (!r.interference) {
      r.interference = open_result("interference.txt");
      write(r.interference, "<<< INTERFERENCE INFORMATION >>>\n--------------");
    }
    std::string text = "\n";
    bool first = true;
    for (int k = 0; k < kPauseReasonCount; ++k) {
      if (!r.reason[k]) continue;
      if (!first) text += " + ";
      text += kReasonNames[k];
      first = false;
    }
    text += "\n" + block_text(block);
    write(r.interference, text);
  }
  std::fill(std::begin(r.reason), std::end(r.reason), false);
  r.pause_state = 2;
}

// Must run before alarm_log_interference has opened its file, because an open interference file
// ends the function here. The detailed log then takes that file's place for the rest of the run.
void alarm_open_interference2(const InterferenceCheckModes& m, const StepFacts& s) {
  RunReports& r = g_run_reports;
  if (r.interference || r.detail_mode) return;
  const bool pause_reason =
      (m.rapid == 2 && too_fast(m, s)) || (m.arbor == 4 && (s.hit_taper || s.hit_beyond || s.hit_arbor)) ||
      (m.height == 3 && s.hit_length) || (m.chip == 3 && s.hit_chip) || (m.spindle == 2 && s.cut);
  if (!pause_reason) return;
  std::error_code ec;
  // An existing interference2.txt in the working directory is what switches the detailed log on;
  // its old content is replaced. An error in the lookup counts as no such file.
  if (!std::filesystem::is_regular_file("interference2.txt", ec)) return;
  r.interference = open_result("interference2.txt");
  if (!r.interference) return;
  write(r.interference, "<<< INTERFERENCE2 INFORMATION >>>\n--------------");
  r.detail_mode = true;
  // No block has this line number, so the first one is written.
  r.detail_last_line = -1;
}

void alarm_log_interference2(const InterferenceCheckModes& m, const StepFacts& s, const BlockRef& block,
                             int step, int steps, const double p[3]) {
  RunReports& r = g_run_reports;
  if (!r.detail_mode || !r.interference) return;
  std::string text;
  // The block is written once, above the lines of its steps, until the line number changes.
  if (block.line != r.detail_last_line) {
    text += "\n" + block_text(block);
    r.detail_last_line = block.line;
  }
  std::string reasons;
  auto add = [&](const char* name) {
    if (!reasons.empty()) reasons += "+";
    reasons += name;
  };
  // Here a non-zero mode is enough for the rapid check, and the length, chip and holder hits are
  // listed whatever their mode. A step reads like
  // "RAPID(G00)+LENGTH:3/10:X1.000000Y2.000000Z3.000000".
  if (too_fast(m, s) && m.rapid) add(s.rapid ? "RAPID(G00)" : "TOO FAST");
  if (s.hit_length) add("LENGTH");
  if (s.hit_chip) add("CHIP");
  if (s.hit_taper) {
    add("TAPER");
  } else if (s.hit_arbor || s.hit_beyond) {
    add("ARBOR");
  }
  bool low = false;
  if (m.spindle && s.cut) {
    if (s.spindle_stopped) {
      add("SPINDLE");
    } else if (spindle_speed_outside_range(m, s, &low)) {
      add(low ? "LOW SPINDLE" : "OVER SPINDLE");
    }
  }
  char pos[160];
  std::snprintf(pos, sizeof pos, "%d/%d:X%fY%fZ%f\n", step, steps, p[0], p[1], p[2]);
  text += reasons + ":" + pos;
  write(r.interference, text);
}

// Only types 11 and 12 have a log; another type returns false and leaves an open log as it is. For
// these two an open log is closed first, so its handle is not lost.
bool limit_log_open(int limit_type) {
  RunReports& r = g_run_reports;
  if (limit_type != 11 && limit_type != 12) return false;
  if (r.limit) std::fclose(r.limit);
  r.limit = open_result(limit_type == 11 ? "limitp.txt" : "limitsp.txt");
  r.limit_kind = limit_type == 11 ? 1 : 2;
  r.limit_lines = 0;
  return r.limit != nullptr;
}

// Types 1 and 11 compare the volume per length of travel, types 2 and 12 the volume per second at
// a feed per minute. A volume of 30 over 0.5 gives 60, and at feed 600 the second form gives 600 *
// 60 / 60 = 600. With a limit of 500, type 2 then reports exceeded and type 12 asks for a log
// line.
LimitVerdict limit_step_verdict(int type, const float limits[4], int dir_class, double volume,
                                double step_length, double feed) {
  LimitVerdict v;
  // Written as a negation so that a length that is not a number is refused along with zero and
  // negative ones.
  if (type == 0 || !(step_length > 0)) return v;
  // An unknown direction is judged by the limit of class 0.
  v.dir_class = dir_class >= 0 && dir_class <= 3 ? dir_class : 0;
  const double limit = limits[v.dir_class];
  // A limit of zero means that this direction is not limited.
  if (!(limit > 0)) return v;
  const double cut_value = volume / step_length;
  v.value = (type == 2 || type == 12) ? feed * cut_value / 60.0 : cut_value;
  // A value equal to the limit passes.
  if (!(v.value > limit)) return v;
  v.exceeded = type == 1 || type == 2;
  v.line_type = v.exceeded ? 0 : type;
  return v;
}

// Opens the log on the first line that needs it. A step within its limit and a type 1 or 2 excess
// both carry line type 0 and write nothing.
void limit_log_line(const LimitVerdict& v, int nc_line, const double p[3]) {
  if (v.line_type == 0) return;
  RunReports& r = g_run_reports;
  if (!r.limit) limit_log_open(v.line_type);
  if (!r.limit) return;
  // Indexed by direction class 0 to 3, which alarm_message words as general, vertical, up and down
  // cut.
  static const char* const kClass[4] = {"(A)\n", "(V)\n", "(U)\n", "(D)\n"};
  char line[200];
  std::snprintf(line, sizeof line, "%d:X%fY%fZ%f:%f%s", nc_line, p[0], p[1], p[2], v.value,
                kClass[v.dir_class]);
  write(r.limit, line);
  r.limit_lines += 1;
}

// Does not open the log: a tool change before the first logged line leaves no trace.
void limit_log_tool_change(int pocket) {
  char line[32];
  std::snprintf(line, sizeof line, "T%02d\n", pocket);
  write(g_run_reports.limit, line);
}

// Codes up to 100 belong to the machining and higher ones to the NC program, the same split as in
// out_required_size_line. An unknown code gives an empty text, which alarm_log_text relies on.
std::string alarm_message(int code, const EndMessageContext& c) {
  auto pick = [&](const char* en, const char* ja) { return std::string(c.english ? en : ja); };
  char buf[256];
  switch (code) {
    case 1:
      return c.g00_unknown
                 ? pick("G00 interference or it's possible", "G00干渉、もしくはその可能性があります")
                 : pick("The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)");
    case 2:
      return pick("Arbor interfered.", "工具保持具が干渉しました");
    case 3:
      return pick("Cut in an invalid part of tool length.", "有効刃長を越えて切削しました");
    case 4:
      return pick("Cut in an invalid part of bottom.", "内径の無効部分で切削しました");
    case 5:
      return pick("Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました");
    case 6:
      return pick("RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)");
    case 7:
      switch (c.contact_class) {
        case 1:
          return pick("Too heavy Cutting. Tool was dameged.(Vertical-Cut)",
                      "工具が過負荷で破損しました(垂直加工部)");
        case 2:
          return pick("Too heavy Cutting. Tool was dameged.(Up-Cut)",
                      "工具が過負荷で破損しました(アップカット部)");
        case 3:
          return pick("Too heavy Cutting. Tool was dameged.(Down-Cut)",
                      "工具が過負荷で破損しました(ダウンカット部)");
        default:
          return pick("Too heavy Cutting. Tool was dameged.(General-Cut)",
                      "工具が過負荷で破損しました(全面加工部)");
      }
    case 8:
      return pick("Attachment interfered", "アタッチメントが干渉しました");
    case 9:
      return pick("Spindle Stop", "主軸回転停止中に干渉しました");
    case 10:
      return c.spindle_low ? pick("Low Spindle Speed", "主軸回転数が指定範囲より少ないです")
                           : pick("Over Spindle Speed", "主軸回転数が指定範囲を超えています");
    case 101:
      return pick("G02/G03 IJK Error - Invalid IJK Value.",
                  "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる");
    case 102:
      return pick("Zero Feedrate!", "送り速度が0です!");
    case 103:
      return c.english ? "Start Code(" + c.start_code + ") is not Fonud !"
                       : "開始コード(" + c.start_code + ")が見つかりません!";
    case 104:
      // Both languages share one argument list, so their formats must take the column and the
      // character in the same order.
      std::snprintf(buf, sizeof buf,
                    c.english ? "%d\"%c\" - Invalid Character!" : "%d文字目\"%c\" - 不正文字検出!", c.column,
                    c.character);
      return buf;
    case 105:
      std::snprintf(buf, sizeof buf, c.english ? "%dth - Double decimal points!" : "%d文字目 - 小数点重複!",
                    c.column);
      return buf;
    case 106:
      // In the log the line number already stands in front of the text.
      if (c.logging) return pick("Over Offset - Reverse Arc!", "過剰オフセット - 円弧が反転!");
      std::snprintf(buf, sizeof buf,
                    c.english ? "Over Offset - Reverse Arc!(%dLine)" : "過剰オフセット - 円弧が反転!(%d行目)",
                    c.nc_line);
      return buf;
    case 107:
      std::snprintf(buf, sizeof buf,
                    c.english ? "Over Offset - Alarm(%dLine)" : "過剰オフセット - アラーム(%d行目)",
                    c.nc_line);
      return buf;
    case 108:
      return pick("G20 Inch Input - Not Supported!", "G20 インチ入力 - 未対応です!");
    case 109:
      return pick("Number Out of Range!", "数値が範囲外です!");
    case 110:
      return pick("Invalid Path Element!", "不正なパス要素です!");
    default:
      return {};
  }
}

// Puts the line number in front, as in "(120) - Zero Feedrate!". Code 103 has its own wording here
// and so does not go through alarm_message.
std::string alarm_log_text(int code, const EndMessageContext& c) {
  char head[32];
  std::snprintf(head, sizeof head, "(%d) - ", c.nc_line);
  if (code == 103) {
    return head + (c.english ? "Start Code(" + c.start_code + ") is Not Found !"
                             : "開始コード(" + c.start_code + ")が見つかりません!");
  }
  const std::string message = alarm_message(code, c);
  // Without a message the bare line number is not returned either, so the caller can test for
  // empty.
  return message.empty() ? std::string() : head + message;
}

// Mode 2 puts the file beside the program: "jobs/part.nc" gives "jobs/part_length.txt". Mode 0
// names it after the first size asked for, in the order arbor, height, chip; the remaining modes
// use length.txt.
std::string required_size_path(const RequiredSizeOptions& o, const std::string& nc_path) {
  if (o.naming_mode == 2) {
    const std::string dir = path_dir_part(nc_path);
    // Relies on the directory part being an exact prefix of the path, separator included.
    const std::string file = nc_path.substr(dir.size());
    // A dot at the very start is part of the name and not an extension, so such a file keeps its
    // whole name.
    const auto dot = file.rfind('.');
    return dir + (dot == std::string::npos || dot == 0 ? file : file.substr(0, dot)) + "_length.txt";
  }
  std::string name = "length.txt";
  if (o.naming_mode == 0) {
    if (o.arbor == 1) {
      name = o.english ? "length.txt" : "突出し長.txt";
    } else if (o.height == 1) {
      name = o.english ? "height.txt" : "有効刃長.txt";
    } else {
      name = o.english ? "chip-w.txt" : "チップ幅.txt";
    }
  }
  return path_join(o.folder, name);
}

bool required_size_open(const RequiredSizeOptions& o, const std::string& nc_path) {
  RunReports& r = g_run_reports;
  if (r.required) std::fclose(r.required);
  r.required_path = required_size_path(o, nc_path);
  // The failure is left to the caller through the return value. In mode 2 the path already
  // contains its directory, so no folder is passed.
  r.required = file_open_write(o.append, r.required_path, o.naming_mode == 2 ? "" : o.folder, false);
  write(r.required, nc_path + "\n");
  return r.required != nullptr;
}

// Builds one line for a tool: its name, then the sizes asked for, then a warning if the run ended
// early. The lengths get a margin of 1.0, the tip width and the centre height do not: an overhang
// of 45.2 is written as 46.200.
void out_required_size_line(const RequiredSizeOptions& o, const RequiredSizeLine& l, bool abort,
                            int end_code) {
  std::FILE* f = g_run_reports.required;
  if (!f) return;
  char buf[128];
  std::string line;
  if (l.temp_tool) {
    line = "TMP:" + l.description;
  } else {
    std::snprintf(buf, sizeof buf, "T%02d:", l.pocket);
    line = buf + l.description;
  }
  const bool neck_tool = l.length_type == 2 || l.length_type == 3;
  if (o.arbor == 1) {
    if (!l.holder_defined) {
      line += o.english ? ":ARBOR not defined " : ":ARBOR未定義（算出不能） ";
    } else {
      double overhang = l.overhang;
      // The holder must not come below the neck, so the overhang is raised to the tool's own
      // lengths where the setting asks for it. An overhang of 40 with under-neck 35 and third
      // length 10 becomes 45 and is written as 46.000.
      if (l.length_setting == 1 && l.length_type == 2)
        overhang = std::max(overhang, l.under_neck + l.length_third);
      if (l.length_setting == 1 && l.length_type == 3)
        overhang = std::max(overhang, l.under_neck + l.neck_length);
      if (l.length_setting == 4 && neck_tool) overhang = std::max(overhang, l.under_neck);
      line += format(o.english ? ":Length=%8.3f" : ":突出=%8.3f以上", overhang + 1.0);
    }
    if (neck_tool) {
      // A negative taper length means that no value can be given, and NG is written in its place.
      if (l.taper_length < 0) {
        line += format(o.english ? ":Lu=%7.3f or Lt= NG" : ":首下=%7.3f or Lt= NG", l.under_neck + 1.0);
      } else {
        std::snprintf(buf, sizeof buf, o.english ? ":Lu=%7.3f or Lt=%7.3f" : ":首下=%7.3f or Lt=%7.3f以上",
                      l.under_neck + 1.0, l.taper_length + 1.0);
        line += buf;
      }
    }
  }
  if (o.height == 1) line += format(o.english ? ":Height=%8.3f" : ":刃長=%8.3f以上", l.flute_height + 1.0);
  if (o.chip == 1) {
    if (l.tool_type == 5) {
      line += format(o.english ? ":TipW=%8.3f" : ":チップ幅=%8.3f以上", l.tip_width);
    } else if (l.tool_type == 9) {
      line += format(o.english ? ":CenterH=%8.3f" : ":中心高さ=%8.3f以上", l.centre_height);
    } else {
      line += o.english ? ":NOT VERTICAL " : ":NOT VERTICAL（算出不能）";
    }
  }
  // The order decides: an abort by the operator goes before any end code, and the overload code 7
  // must be tested before the range 1 to 100 that contains it.
  if (abort) {
    line += o.english ? " *Warning*STOP(Operation)" : " *警告*中断(操作)";
  } else if (end_code == 7) {
    line += o.english ? " *Warning*STOP(Over Load)" : " *警告*中断(過負荷)";
  } else if (end_code >= 1 && end_code <= 100) {
    line += o.english ? " *Warning*STOP(Interference etc)" : " *警告*中断(干渉など)";
  } else if (end_code > 100) {
    line += o.english ? " *Warning*STOP(NC Error)" : " *警告*中断(NCエラー)";
  }
  line += "\n";
  write(f, line);
}

// Each pointer is cleared after closing, so a second call does nothing and a later write is
// ignored instead of reaching a closed file.
void run_reports_close() {
  RunReports& r = g_run_reports;
  for (std::FILE** f : {&r.interference, &r.limit, &r.required}) {
    if (*f) std::fclose(*f);
    *f = nullptr;
  }
}

// Drops the reasons not yet logged and leaves the files open, so the run can go on writing to
// them.
void run_reports_clear_reasons() {
  std::fill(std::begin(g_run_reports.reason), std::end(g_run_reports.reason), false);
  g_run_reports.pause_state = 0;
}

// The files are closed first, because the assignment overwrites the only pointers to them.
void run_reports_reset() {
  run_reports_close();
  g_run_reports = RunReports{};
}
