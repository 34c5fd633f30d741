/*
 * Reads one NC line from left to right: a table gives each character a role, the matching handler
 * consumes its word, and b_next tells the loop where to go on. Handlers write into the shared NC
 * state and its motion, and the meaning of a word often depends on flags raised earlier in the
 * line. After the last word the epilogue completes the block. nc_parser_prepare has to fill the
 * role table before the first line is read and again whenever the controller's letters change.
 * When a path reader is installed, ready-made elements replace the text, but they end in the same
 * motion fields.
 */
#include "nc/block_parser.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/block_parser_impl.h"
#include "nc/check_run.h"
#include "nc/line_input.h"
#include "nc/nc_hooks.h"
#include "nc/transforms.h"

namespace nc_parser {

// Indexed by an unsigned character, so bytes above 127 stay inside the table.
uint8_t g_role[256];
bool g_axis_minus[3];

// A dialect number other than the two tested here is handled as kFanuc.
int dialect() {
  if (g_controller.nc_dialect == kOsp) return kOsp;
  if (g_controller.nc_dialect == kHeidenhain) return kHeidenhain;
  return kFanuc;
}

void BlockParser::cancel_length_offset() {
  // In this mode a length offset in use is not dropped at once. The pending value 1 waits for an
  // axis word, where word_axis raises it to 2.
  if (g_controller.g49_mode == 1 && s.length_sign != 0 && s.length_value != 0) {
    s.g49_pending = 1;
    return;
  }
  s.length_sign = 0;
  s.length_value = 0;
  s.length_shown = 0;
}

void BlockParser::set_length_from_h() {
  // The sign is 0 while no length offset is active, so an H word alone then yields a length of 0.
  s.length_value = s.length_sign * h_value(s.h_number);
  s.length_shown = s.length_value;
}

void BlockParser::set_comp_radius(int entry) {
  double d = d_value(entry);
  // An empty table entry falls back to half the tool diameter: with diameter 10 and comp_side -1
  // the result is -5.
  if (dl == kHeidenhain && d == 0) d = g_current_tool.tool.diameter / 2.0;
  s.comp_radius = s.comp_side * d;
}

// Work offsets: the origin of entry, and the shift of the current positions that keeps the tool in place.

void BlockParser::call_by_number(int mcode, int n) {
  if (mcode == 98) {
    if (!g_controller.run_type_memory) {
      nc_warn("M98 P" + std::to_string(n) + " ignored: subprograms by number need RUN TYPE MEMORY");
      return;
    }
    int entry = nc_find_subprogram(n);
    if (entry < 0) {
      nc_warn("M98 P" + std::to_string(n) + " ignored: no such subprogram in the program");
      return;
    }
    nc_call_subprogram_memory(entry, n);
    return;
  }
  char a[32], c[32];
  std::snprintf(a, sizeof a, "O%d", n);
  std::snprintf(c, sizeof c, "O%04d", n);
  std::vector<std::string> names{a};
  // Below 1000 the two spellings differ, so 12 offers O12 and O0012. From 1000 on they are the
  // same and one name is enough.
  if (n >= 0 && n < 1000) names.push_back(c);
  nc_call_subprogram_file(names, "");
}

// "<name>" after M98/M198; returns the position after ">" or null.

const char* BlockParser::call_by_name(const char* p) {
  const char* lt = nc_skip_blanks_expect(p, '<');
  if (!lt) return nullptr;
  const char* gt = static_cast<const char*>(std::memchr(lt + 1, '>', static_cast<size_t>(e - lt - 1)));
  // Without a closing bracket there is no name; the caller then leaves the word to be completed by
  // a P number.
  if (!gt) return nullptr;
  std::string name(lt + 1, gt);
  nc_call_subprogram_file({name}, name);
  return gt + 1;
}

void BlockParser::word_t(const char* p) {
  if (g_controller.is_siemens) {
    const char* eq = nc_skip_blanks_expect(p, '=');
    if (eq) {
      const char* q = eq + 1;
      while (q < e && (*q == ' ' || *q == '\t')) ++q;
      int tool = 0;
      if (q < e && *q == '"') {
        const char* close = static_cast<const char*>(std::memchr(q + 1, '"', static_cast<size_t>(e - q - 1)));
        // If the closing quote is missing, the name runs to the end of the line.
        const char* ne = close ? close : e;
        tool = nc_find_tool_by_name(q + 1, static_cast<int>(ne - q - 1));
      } else {
        tool = nc_parse_int(q, nc_word_end(q, e));
      }
      if (tool >= 0) {
        s.tool = tool;
        s.tool_requested = 1;
        m.t_value = tool;
      }
      stop = true;
      return;
    }
  }
  if (dl == kHeidenhain && starts_with(p, "TOOL CALL")) {
    // Skips the nine characters of the keyword; the tool number follows, and the rest of the line
    // is ignored.
    const char* q = p + 9;
    int tool = nc_parse_int(q, nc_word_end(q, e));
    s.tool = tool;
    s.tool_requested = 1;
    m.t_value = tool;
    stop = true;
    return;
  }
  const char* we = nc_word_end(p + 1, e);
  int v = nc_parse_int(p + 1, we);
  b_next = we;
  // The limits keep div between 10 and 100000000, which fits an int.
  if (g_machine.atc_type == 1 && g_machine.t_split == 4 && g_machine.t_split_b > 0 &&
      g_machine.t_split_b < 9) {
    int div = 1;
    for (int i = 0; i < g_machine.t_split_b; ++i) div *= 10;
    // One number carries tool and length offset: with t_split_b 2, T0102 is 102, div is 100, the
    // tool is 1 and the offset 2.
    int tool = v / div;
    int off = v % div;
    if (off < 0 || off >= kOffsetCount) off = 0;
    s.h_number = off;
    // Offset 0 means no length offset and cancels the active one.
    if (off == 0) {
      cancel_length_offset();
    } else {
      s.length_sign = 1;
      set_length_from_h();
    }
    v = tool;
  }
  m.t_value = v;
  // A negative number is kept in t_value but requests no tool.
  if (v >= 0) {
    s.tool = v;
    s.tool_requested = 1;
  }
}

void BlockParser::word_m(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  int v = nc_parse_int(p + 1, we);
  b_next = we;
  if (s.check_run && v >= 0 && v < 200) g_nc_check.m_used[v] = 1;
  m.m_code = v;
  switch (v) {
    case 3:
      s.spindle_dir = 1;
      return;
    case 4:
      s.spindle_dir = -1;
      return;
    case 5:
      s.spindle_dir = 0;
      return;
    case 29:
      // Tells a later S word in this block that it is a tapping speed and not a spindle speed.
      s.m29_block = 1;
      return;
    default:
      break;
  }
  if (dl == kOsp && (v == 52 || v == 53 || v == 54)) {
    s.return_mode = v == 52 ? 1 : (v == 53 ? 2 : 0);
    return;
  }
  if (dl == kHeidenhain && v == 99) {
    // Runs the cycle remembered from an earlier G word at the current position. axis_word_seen is
    // set because the block may contain no axis word of its own.
    s.cycle = s.stored_cycle;
    s.initial_level = m.block_start[tool_axis()];
    s.repeat = 1;
    s.axis_word_seen = 1;
    m.m_code = 0;
    // Index 4 is parameter P05. modal_feed is not touched, so this feed ends with the block.
    if (s.stored_param[4] > 0) s.feed = s.stored_param[4];
    return;
  }
  if (dl == kFanuc && (v == 98 || v == 198)) {
    // A name in angle brackets may follow the digits directly, so the search starts from the last
    // digit. If there is none, m_code makes a later P word carry out the call.
    const char* digits = p + 1;
    while (digits < we && (*digits == ' ' || *digits == '\t')) ++digits;
    while (digits < we && *digits >= '0' && *digits <= '9') ++digits;
    const char* after = call_by_name(digits - 1);
    if (after) b_next = after;
    return;
  }
  // Outside memory running these codes are just recorded in m_code and do not end the reading
  // here.
  if ((v == 2 || v == 30) && g_controller.run_type_memory) {
    s.incremental = 0;
    s.in.end_state = s.cycle_points.index > 0 ? 1 : 2;
    stop = true;
    return;
  }
  // At level 0 there is no caller to return to, so the word has no effect here.
  if (v == 99 && dl != kHeidenhain && s.in.level > 0) {
    nc_return_from_subprogram();
    stop = true;
  }
}

void BlockParser::word_call(const char* p) {
  const char* q = p + 4;
  while (q < e && (*q == ' ' || *q == '\t')) ++q;
  if (g_controller.run_type_memory && q < e && nc_upper(*q) == 'O' && q + 1 < e && q[1] >= '0' &&
      q[1] <= '9') {
    int n = nc_parse_int(q + 1, nc_word_end(q + 1, e));
    int entry = nc_find_subprogram(n);
    if (entry < 0) {
      nc_warn("CALL O" + std::to_string(n) + " ignored: no such subprogram in the program");
    } else {
      nc_call_subprogram_memory(entry, n);
    }
  } else {
    const char* ne = e;
    while (ne > q && (ne[-1] == ' ' || ne[-1] == '\t' || ne[-1] == '\r')) --ne;
    std::string name(q, ne);
    if (!name.empty()) nc_call_subprogram_file({name}, name);
  }
  stop = true;
}

void BlockParser::word_center(int axis, const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  if (s.g51_block) {
    s.scale_factor[axis] = scaled(p + 1, we, dl == kFanuc ? g_controller.unit_scale : 1.0);
    return;
  }
  double v = coord(p + 1, we);
  if (g_axis_minus[axis]) v = -v;
  if (s.g68_block && rot_def >= 0) {
    // A zero selects nothing, so I0 J0 K1 gives selector 3.
    if (v != 0) s.rotation[rot_def].selector = axis + 1;
  } else if (s.scale_active && g_controller.scale_effect[axis]) {
    // The value is a distance, so it is multiplied by the factor without the centre term that
    // nc_scale_value applies to positions.
    v *= s.scale_common ? s.scale_common_factor : s.scale_factor[axis];
  }
  s.ijk[axis] = v;
  s.ijk_given = 1;
  s.center_mode = 1;
  ijk_this_block = true;
}

// The same letter can mean a depth, an offset, a centre, an intermediate point or a target. The
// tests run in order and the first match decides, so the codes that set these flags must stand
// before the axis words in the line.
void BlockParser::word_axis(int axis, const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  if (s.g49_pending == 1 && m.g_code != 49) s.g49_pending = 2;
  s.axis_word_seen = 1;
  // While a cycle is active the tool-axis word is its depth, and it neither moves the block nor
  // changes last_prog.
  if (s.cycle != 80 && axis == tool_axis()) {
    double v = coord(p + 1, we);
    s.cycle_depth = g_axis_minus[axis] ? -v : v;
    return;
  }
  double v = coord(p + 1, we);
  int wo = s.work_offset_index;
  if (s.g52_block) {
    // Just the table changes here; the epilogue moves the origin once the block's words have been
    // read.
    if (wo >= 0 && wo < kWorkCoordCount) {
      if (s.incremental)
        g_local_shift.c[wo][axis] += v;
      else
        g_local_shift.c[wo][axis] = v;
    }
    return;
  }
  if (s.g53_block) {
    // The value counts from machine zero and is converted to the current origin: with origin 100,
    // G53 X0 ends at -100. Incremental mode and scaling do not apply.
    m.block_end[axis] = v - s.work_origin[axis];
    s.block_moved = 1;
    m.axis_moved[axis] = 1;
    s.last_prog[axis] = m.block_end[axis];
    return;
  }
  if (s.g51_block) {
    s.scale_center[axis] = v;
    return;
  }
  if (m.g_code == 501) {
    // Naming the axis is enough to end its mirroring; the number after the letter is not used.
    s.mirror_axis[axis] = 0;
    s.mirror_active = s.mirror_axis[0] || s.mirror_axis[1] || s.mirror_axis[2];
    return;
  }
  if (m.g_code == 511) {
    s.mirror_center[axis] = v;
    s.mirror_axis[axis] = 1;
    s.mirror_active = 1;
    return;
  }
  if (m.g_code > 500) return;
  if (s.g68_block && rot_def >= 0) {
    rot_center_word[axis] = v;
    s.g68_center_given[axis] = 1;
    return;
  }
  if (s.ref_kind == 1) {
    // An incremental intermediate point counts from the start of the block. The G29 target below
    // counts from this intermediate point instead.
    s.ref_mid[axis] = s.incremental ? m.block_start[axis] + v : v;
    s.ref_mid_given[axis] = 1;
    return;
  }
  if (s.ref_kind == 2) {
    s.g29_end[axis] = s.incremental ? s.ref_mid[axis] + v : v;
    s.g29_given[axis] = 1;
    return;
  }
  // The table is written as each axis word is read, so L and P must come before the axis words.
  if (s.g10_block && s.g10_l == 2) {
    int entry = s.g10_p;
    if (!s.g10_p_given || entry < 0 || entry >= kWorkCoordCount) {
      nc_warn("G10 L2 work offset number out of range ignored");
      return;
    }
    if (s.incremental)
      g_work_coords.c[entry][axis] += v;
    else
      g_work_coords.c[entry][axis] = v;
    s.g10_l2_set = 1;
    return;
  }
  if (dl == kOsp && s.osp_g71 && axis == 2) {
    s.osp_return_level = v;
    // The flag serves one word; the next Z is a position again.
    s.osp_g71 = 0;
    return;
  }
  if (g_axis_minus[axis]) v = -v;
  // G92 values are coordinates to assign, so they are neither incremental nor scaled.
  double end = (s.incremental && !s.g92_block) ? s.last_prog[axis] + v : v;
  // Stored before scaling, or the factor would be applied again with each incremental step. With
  // centre 0, factor 2 and last_prog 10, G91 X5 gives last_prog 15 and block_end 30.
  s.last_prog[axis] = end;
  if (s.scale_active && !s.g92_block) nc_scale_value(axis, &end);
  m.block_end[axis] = end;
  m.axis_moved[axis] = 1;
  s.block_moved = 1;
}

void BlockParser::word_r(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  if (dl == kOsp && s.in.level > 0 && starts_with(p, "RTS")) {
    nc_return_from_subprogram();
    stop = true;
    return;
  }
  if (dl == kFanuc && s.g68_block && rot_def >= 0) {
    s.rotation[rot_def].angle = scaled(p + 1, we, g_controller.unit_deg);
    return;
  }
  if (s.g10_block) {
    // Held until the epilogue, so P and L may come after R.
    g10_r = coord(p + 1, we);
    g10_r_given = true;
    return;
  }
  if (s.cycle == 80) {
    // The sign is kept, because arc() uses it to choose between the short and the long arc.
    m.arc.start_radius = coord(p + 1, we);
    s.center_mode = 2;
  } else {
    s.r_level = coord(p + 1, we);
  }
}

void BlockParser::word_p(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  if (s.g51_block) {
    s.scale_common_factor = scaled(p + 1, we, dl == kFanuc ? g_controller.unit_scale : 1.0);
    s.scale_common = 1;
    return;
  }
  if (s.g10_block || s.g10_l == 2) {
    // L20 must be read before P for the 6 to be added: L20 P1 addresses entry 7.
    s.g10_p = nc_parse_int(p + 1, we) + (l20 ? 6 : 0);
    s.g10_p_given = 1;
    return;
  }
  // A subprogram call takes its P number even while a cycle is active; otherwise P inside a cycle
  // belongs to the cycle. The branches below rank an open dwell first, then the G30 point, then
  // the call.
  bool call = m.m_code == 98 || m.m_code == 198;
  if (call || (s.cycle == 80 && s.stored_cycle == 80)) {
    if (s.dwell_block && !s.dwell_taken) {
      s.dwell_s = time_s(p + 1, we);
      s.dwell_taken = 1;
    } else if (g30) {
      int n = nc_parse_int(p + 1, we) - 1;
      if (n >= 0 && n < 4) {
        s.ref_point = n;
      } else {
        nc_warn("G30 P reference point number out of range ignored");
      }
    } else if (call && dl == kFanuc) {
      call_by_number(m.m_code, nc_parse_int(p + 1, we));
    } else {
      s.p_value = nc_parse_value(p + 1, we);
    }
    return;
  }
  if (dl == kHeidenhain) {
    cycle_param_p(p, we);
    return;
  }
  s.cycle_dwell = time_s(p + 1, we);
}

// "HEIDENHAIN" stored-cycle parameters: P01 set-up clearance, P02 depth, P03 peck, P04 dwell, P05 feed.

void BlockParser::cycle_param_p(const char* p, const char* we) {
  const char* q = p + 1;
  int k = 0, digits = 0;
  // At most two digits name the parameter and the rest is its value: P0250 sets parameter 2 to 50,
  // and P01-2 sets parameter 1 to -2.
  while (q < we && *q >= '0' && *q <= '9' && digits < 2) {
    k = k * 10 + (*q - '0');
    ++q;
    ++digits;
  }
  if (digits == 0 || k < 1 || k > 5) return;
  double v = nc_parse_value(q, we);
  // The peck is kept as a size without direction.
  if (k == 3) v = std::fabs(v);
  s.stored_param[k - 1] = v;
}

void BlockParser::word_l(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  int v = nc_parse_int(p + 1, we);
  if (dl == kFanuc && s.g10_block) {
    if (v == 20) {
      // L20 is handled as L2, and the flag remembers to move P to the higher entries.
      l20 = true;
      v = 2;
    }
    s.g10_l = v;
    return;
  }
  if (dl == kFanuc && s.cycle == 80 && (s.modal_motion == 2 || s.modal_motion == 3)) return;
  if (dl == kHeidenhain) {
    s.repeat = 1;
  } else {
    // With this setting L0 still runs the cycle once; without it the repeat count becomes 0.
    if (v == 0 && s.cycle != 80 && g_controller.cycle_l0_ignore) v = 1;
    s.repeat = v;
  }
}

// K is reached here just while a cycle is active. It is a repeat count, except in the kOsp
// dialect, where it is a value kept separately for G73 and G83.
void BlockParser::word_k_cycle(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  if (dl == kOsp) {
    double v = nc_parse_value(p + 1, we);
    if (s.cycle == 73) s.osp_cycle_d_g73 = v;
    if (s.cycle == 83) s.osp_cycle_d_g83 = v;
    return;
  }
  if (dl == kHeidenhain) {
    s.repeat = 1;
    return;
  }
  int v = nc_parse_int(p + 1, we);
  if (v == 0 && g_controller.cycle_k0_ignore) v = 1;
  s.repeat = v;
}

void BlockParser::word_d(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  int v = nc_parse_int(p + 1, we);
  // A number outside the table falls back to entry 0 instead of keeping the previous one.
  if (v < 0 || v >= kOffsetCount) v = 0;
  s.d_number = v;
  // The entry must be filled before set_comp_radius reads it.
  if (g_controller.d_code_auto && v >= 1)
    g_tool_offsets.d_offset[v] = static_cast<float>(g_current_tool.tool.diameter / 2.0);
  set_comp_radius(s.d_number);
}

void BlockParser::word_h(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  int v = nc_parse_int(p + 1, we);
  if (dl == kOsp && s.osp_g15_mode) {
    if (v < 0 || v >= kWorkCoordCount) {
      nc_warn("work offset number out of range ignored");
      return;
    }
    // G15 changes the origin at once and shifts the coordinates so that the tool stays in place.
    // G16 is left to the epilogue, because it converts the block's end point and axis words may
    // still follow.
    if (s.osp_g15_mode == 2) {
      for (int a = 0; a < 3; ++a) {
        double d = s.work_origin[a] - g_work_coords.c[v][a];
        m.block_end[a] += d;
        m.move_end[a] += d;
        s.control_point[a] += d;
        s.last_prog[a] += d;
        s.work_origin[a] = g_work_coords.c[v][a];
      }
      s.work_offset_index = v;
    } else {
      g16_h_given = true;
      g16_entry = v;
    }
    return;
  }
  if (v < 0 || v >= kOffsetCount) v = 0;
  s.h_number = v;
  // length_sign is left as it is, so a later nonzero H applies the length again without a new G43.
  if (v == 0) {
    s.length_value = 0;
    s.length_shown = 0;
    return;
  }
  // Written before set_length_from_h so that the new value is the one used.
  if (g_controller.h_code_auto) g_tool_offsets.h_offset[v] = static_cast<float>(g_tool_profile.holder_top);
  set_length_from_h();
}

void BlockParser::word_f(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  b_next = we;
  // In rigid tapping F is the thread pitch, and the feed stays unchanged.
  if ((m.g_code == 74 || m.g_code == 84) && s.rigid_tap) {
    s.tap_pitch = nc_parse_value(p + 1, we);
    return;
  }
  double f = nc_parse_value(p + 1, we);
  int mode = g_controller.feedrate_mode;
  if (mode != 0) {
    int chars = 0;
    for (const char* q = p + 1; q < we; ++q)
      if (*q != ' ' && *q != '\t') ++chars;
    // Short F words can be numbers into the feed table: in mode 2, F3 takes feed_table[3] while
    // F12 remains a feed of 12. Blanks are not counted as digits.
    if (mode == 1 || (mode == 2 && chars == 1) || (mode == 3 && chars >= 1 && chars <= 2)) {
      int n = nc_parse_int(p + 1, we);
      f = (n >= 0 && n < kOffsetCount) ? g_controller.feed_table[n] : 0.0;
    }
  }
  s.feed = f;
  s.modal_feed = f;
}

void BlockParser::run(const std::string& line) {
  b = line.data();
  e = b + line.size();
  const char* nl = static_cast<const char*>(std::memchr(b, '\n', line.size()));
  if (nl) e = nl;
  dl = dialect();
  if (dl == kHeidenhain) {
    // A ";" outside a "(" comment makes the rest of the line a comment: every word's text ends there.
    for (const char* q = b; q < e; ++q) {
      if (*q == '(') {
        // A semicolon inside brackets does not end the line. If the bracket is never closed, the
        // rest is comment anyway and the scan can stop.
        const char* close = static_cast<const char*>(std::memchr(q, ')', static_cast<size_t>(e - q)));
        if (!close) break;
        q = close;
      } else if (*q == ';') {
        e = q;
        break;
      }
    }
  }
  const char* p = b;
  while (p < e && !stop) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Default for characters without a handler: step over one. A handler that takes a word moves
    // b_next past it.
    b_next = p + 1;
    switch (g_role[c]) {
      case kG:
        word_g(p);
        break;
      case kT:
        word_t(p);
        break;
      case kM:
        word_m(p);
        break;
      case kAxis0:
      case kAxis1:
      case kAxis2:
        // After a dwell code the first X is a time and must not move the axis; later ones in the
        // block are positions.
        if (dl == kFanuc && s.dwell_block && !s.dwell_taken && nc_upper(static_cast<char>(c)) == 'X') {
          const char* we = nc_word_end(p + 1, e);
          s.dwell_s = time_s(p + 1, we);
          s.dwell_taken = 1;
          b_next = we;
        } else {
          word_axis(g_role[c] - kAxis0, p);
        }
        break;
      case kCenter0:
      case kCenter1:
      case kCenter2:
        // K doubles as a centre letter, so an active cycle decides which meaning applies.
        if (nc_upper(static_cast<char>(c)) == 'K' && s.cycle != 80)
          word_k_cycle(p);
        else
          word_center(g_role[c] - kCenter0, p);
        break;
      case kC:
        if (dl == kOsp && starts_with(p, "CALL")) word_call(p);
        break;
      case kR:
        word_r(p);
        break;
      case kP:
        word_p(p);
        break;
      case kQ: {
        const char* we = nc_word_end(p + 1, e);
        double q = coord(p + 1, we);
        if (dl == kHeidenhain && s.cycle != 80) q = std::fabs(q);
        s.q_peck = q;
        b_next = we;
        break;
      }
      case kL:
        word_l(p);
        break;
      case kD:
        word_d(p);
        break;
      case kH:
        word_h(p);
        break;
      case kF:
        if (dl == kOsp && s.dwell_block && !s.dwell_taken) {
          const char* we = nc_word_end(p + 1, e);
          s.dwell_s = time_s(p + 1, we);
          s.dwell_taken = 1;
          b_next = we;
        } else {
          word_f(p);
        }
        break;
      case kO: {
        const char* we = nc_word_end(p + 1, e);
        m.o_word = nc_parse_int(p + 1, we);
        b_next = we;
        break;
      }
      case kN: {
        // Tested before the block number, since both begin with N.
        if (dl == kOsp && starts_with(p, "NCYL")) {
          s.skip_next_cycle = 1;
          b_next = p + 4;
          break;
        }
        const char* we = nc_word_end(p + 1, e);
        m.n_word = nc_parse_int(p + 1, we);
        b_next = we;
        break;
      }
      case kS: {
        const char* we = nc_word_end(p + 1, e);
        int v = nc_parse_int(p + 1, we);
        if (s.m29_block) {
          s.rigid_tap = 1;
          s.tap_speed = v;
        } else {
          s.spindle_speed = v;
          s.spindle_speed_d = v;
          m.s_word = v;
        }
        b_next = we;
        break;
      }
      case kParen: {
        const char* close = static_cast<const char*>(std::memchr(p, ')', static_cast<size_t>(e - p)));
        // An unclosed bracket makes the rest of the line a comment.
        b_next = close ? close + 1 : e;
        if (g_nc_hooks.comment) g_nc_hooks.comment(std::string(p + 1, close ? close : e));
        break;
      }
      default:
        break;
    }
    p = b_next;
  }
}

}  // namespace nc_parser

using namespace nc_parser;

// Clears the table first, so letters from earlier controller settings lose their roles.
void nc_parser_prepare() {
  std::memset(g_role, 0, sizeof g_role);
  auto set = [](char letter, Role r) {
    g_role[static_cast<unsigned char>(nc_upper(letter))] = r;
    // Adding 32 gives the lower-case letter in ASCII, so both cases act alike.
    if (letter >= 'A' && letter <= 'Z') g_role[static_cast<unsigned char>(letter + 32)] = r;
  };
  set('G', kG);
  set('T', kT);
  set('M', kM);
  set('C', kC);
  set('R', kR);
  set('P', kP);
  set('Q', kQ);
  set('L', kL);
  set('D', kD);
  set('H', kH);
  set('F', kF);
  set('O', kO);
  set('N', kN);
  set('S', kS);
  g_role[static_cast<unsigned char>('(')] = kParen;
  // The configurable letters come after the fixed ones and override them; an axis letter in turn
  // overrides a centre letter.
  for (int a = 0; a < 3; ++a) set(nc_upper(g_controller.arc_letter[a]), static_cast<Role>(kCenter0 + a));
  for (int a = 0; a < 3; ++a) {
    set(nc_upper(g_controller.axis_letter[a]), static_cast<Role>(kAxis0 + a));
    g_axis_minus[a] = g_controller.axis_minus[a] != 0;
  }
}

namespace {

// The block of a path-reader plug-in's element: a tool change, or the element's motion with its arc data.
void parse_path_element() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  const PathReaderElement& e = s.path_element;
  s.axis_word_seen = 0;
  s.block_moved = 0;
  s.feed = s.modal_feed;
  if (e.type > 999) {
    // Types from 1000 up carry a tool pocket: 1005 is pocket 5, and 1000 itself changes nothing.
    const long long pocket = static_cast<long long>(e.type) - 1000;
    if (pocket > 0 && !tool_pocket_valid(static_cast<int>(pocket))) {
      s.alarm = kNcAlarmPathElement;
    } else if (pocket > 0) {
      s.tool = static_cast<int>(pocket);
      s.tool_requested = 1;
      m.t_value = s.tool;
    }
  } else if (e.type < kNcRapid || e.type > kNcArcCcw || (e.plane != 17 && e.plane != 18 && e.plane != 19)) {
    s.alarm = kNcAlarmPathElement;
  } else {
    // The plane must be selected before the arc is computed, because nc_arc_from_center reads
    // plane_axes.
    if (e.plane != s.programmed_plane) {
      s.programmed_plane = e.plane;
      nc_select_plane();
    }
    // A feed that is zero, negative or not finite leaves the modal feed in force.
    if (e.feed > 0 && std::isfinite(e.feed)) s.feed = s.modal_feed = e.feed;
    m.type = e.type;
    for (int a = 0; a < 3; ++a) {
      m.block_end[a] = s.last_prog[a] = e.end[a];
      m.arc.center[a] = e.center[a];
    }
    s.axis_word_seen = 1;
    s.block_moved = m.block_end[0] != m.block_start[0] || m.block_end[1] != m.block_start[1] ||
                    m.block_end[2] != m.block_start[2];
    if (m.type == kNcArcCw || m.type == kNcArcCcw) {
      nc_arc_from_center(m, m.type, true);
      // A full circle ends where it starts, so comparing the points would report no movement.
      s.block_moved = 1;
    } else {
      m.arc.sweep = m.arc.length = 0;
    }
  }
  m.moved = s.block_moved;
  m.feed = s.feed;
}

}  // namespace

void nc_parse_block(const std::string& line) {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  // The previous end becomes the new start. This has to come before any word can change block_end.
  for (int a = 0; a < 3; ++a) m.block_start[a] = m.block_end[a];
  if (g_nc_hooks.read_path) return parse_path_element();
  // kHeidenhain is left out because there a circle centre stays valid for the blocks that follow.
  if (g_controller.nc_dialect != kHeidenhain) {
    s.ijk_given = 0;
    s.ijk[0] = s.ijk[1] = s.ijk[2] = 0;
  }
  // Flags that belong to one block are cleared; modal values such as plane, cycle and offsets
  // carry over. Resetting the feed also drops one that applied to the last block alone.
  s.ref_kind = 0;
  s.dwell_block = 0;
  s.dwell_taken = 0;
  s.axis_word_seen = 0;
  s.block_moved = 0;
  s.g52_block = s.g53_block = s.g92_block = s.g51_block = s.g68_block = 0;
  s.m29_block = 0;
  s.g10_p_given = 0;
  s.feed = s.modal_feed;
  for (int a = 0; a < 3; ++a) {
    s.ref_mid_given[a] = 0;
    s.g29_given[a] = 0;
  }
  BlockParser p;
  p.run(line);
  // Needed even when a word stopped the reading early, since the words before it still have to
  // take effect.
  p.epilogue();
  m.moved = s.block_moved;
  m.feed = s.feed;
}

// The blocks passed over are fully parsed, so their offsets, tools and modes take effect. The
// first block with movement stays in the motion for the caller.
void nc_skip_to_motion() {
  NcState& s = g_nc_state;
  while (nc_read_line()) {
    nc_parse_block(s.in.line);
    const NcMotion& m = s.motion;
    // An arc counts as movement even if its end equals its start, as in a full circle.
    if (m.type == kNcArcCw || m.type == kNcArcCcw) return;
    if (m.block_end[0] != m.block_start[0] || m.block_end[1] != m.block_start[1] ||
        m.block_end[2] != m.block_start[2])
      return;
  }
}

// Ignores case and requires equal length. Pockets count from 1, so 0 can stand for no match.
int nc_find_tool_by_name(const char* name, int length) {
  for (int pocket = 1; pocket <= g_tool_tables.max_magazine; ++pocket) {
    const ToolRecord& t = g_tool_tables.tools[pocket];
    if (!t.defined) continue;
    const std::string& n = t.name;
    if (static_cast<int>(n.size()) != length) continue;
    bool same = true;
    for (int i = 0; i < length && same; ++i) same = nc_upper(n[i]) == nc_upper(name[i]);
    if (same) return pocket;
  }
  return 0;
}

// Begins one character after the given position. It has no end pointer and relies on a character
// that is not a blank, at the latest the terminating null, to stop it.
const char* nc_skip_blanks_expect(const char* at, char expected) {
  const char* p = at + 1;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == expected ? p : nullptr;
}

// Scales about the centre, so the centre itself stays fixed: with centre 10 and factor 2, 15
// becomes 20. Axes the controller excludes from scaling are unchanged.
void nc_scale_value(int axis, double* value) {
  NcState& s = g_nc_state;
  if (!g_controller.scale_effect[axis]) return;
  double f = s.scale_common ? s.scale_common_factor : s.scale_factor[axis];
  *value = (*value - s.scale_center[axis]) * f + s.scale_center[axis];
}

// Must follow each change of programmed_plane, since arcs and compensation read the derived plane
// and plane_axes.
void nc_select_plane() {
  NcState& s = g_nc_state;
  s.plane = ctl_select_plane(s.programmed_plane, s.plane_axes);
}
