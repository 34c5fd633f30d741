#include "nc/block_parser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/controller_def.h"
#include "common/machine_def.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "nc/line_input.h"
#include "nc/transforms.h"
#include "platform/number.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.0174532925199433;

// What a letter of the program does (the table is rebuilt from the controller's axis letters).
enum Role : uint8_t {
  kNone = 0,
  kAxis0,
  kAxis1,
  kAxis2,
  kCenter0,
  kCenter1,
  kCenter2,
  kG,
  kT,
  kM,
  kC,
  kR,
  kP,
  kQ,
  kL,
  kD,
  kH,
  kF,
  kO,
  kN,
  kS,
  kParen,
  kSemicolon,
};

uint8_t g_role[256];
bool g_axis_minus[3];

enum Dialect { kFanuc = 0, kOsp = 1, kHeidenhain = 11 };

inline bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

int dialect() {
  if (g_controller.nc_dialect == kOsp) return kOsp;
  if (g_controller.nc_dialect == kHeidenhain) return kHeidenhain;
  return kFanuc;
}

// End of the word text that starts at b: the next letter, "(" or "\n".
inline const char* word_end(const char* b, const char* e) {
  while (b < e) {
    char c = *b;
    if (is_letter(c) || c == '(' || c == '\n') break;
    ++b;
  }
  return b;
}

inline bool has_point(const char* b, const char* e) {
  return std::memchr(b, '.', static_cast<size_t>(e - b));
}

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal value at the start of the word text (blanks, sign, digits, point, digits); 0 when none.
// Exact: the digits form an integer below 2^53 divided by an exact power of ten, else the library reader.
double parse_value(const char* b, const char* e) {
  const char* p = b;
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool any = false;
  while (p < e && *p >= '0' && *p <= '9') {
    if (mant || *p != '0') ++digits;
    mant = mant * 10 + static_cast<uint64_t>(*p - '0');
    any = true;
    ++p;
    if (digits > 15) return num_atof(std::string_view(b, static_cast<size_t>(e - b)));
  }
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') {
      if (mant || *p != '0') ++digits;
      mant = mant * 10 + static_cast<uint64_t>(*p - '0');
      ++frac;
      any = true;
      ++p;
      if (digits > 15 || frac > 22) return num_atof(std::string_view(b, static_cast<size_t>(e - b)));
    }
  }
  if (!any) return 0.0;
  double v = static_cast<double>(mant) / kPow10[frac];
  return neg ? -v : v;
}

// Integer conversion of the word text (atoi rules), clamped to the int range.
int parse_int(const char* b, const char* e) {
  const char* p = b;
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  int64_t v = 0;
  while (p < e && *p >= '0' && *p <= '9') {
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int>(v);
}

struct Parser {
  NcState& s = g_nc_state;
  NcMotion& m = g_nc_state.motion;
  const char* b = nullptr;  // line start
  const char* e = nullptr;  // line end (the "\n")
  int dl = kFanuc;
  bool stop = false;
  bool g30 = false;
  bool l20 = false;
  bool g10_r_given = false;
  double g10_r = 0;
  bool g16_h_given = false;
  int g16_entry = 0;
  int rot_def = -1;  // index of the rotation being defined in this G68 block
  double rot_center_word[3] = {0, 0, 0};
  bool ijk_this_block = false;

  double coord(const char* wb, const char* we) {
    double v = parse_value(wb, we);
    if (s.decimal_mode == 3 || has_point(wb, we)) return v;
    return v / static_cast<double>(g_controller.nc_unit);
  }
  double thousandths(const char* wb, const char* we) {
    double v = parse_value(wb, we);
    return (s.decimal_mode == 3 || has_point(wb, we)) ? v : v * 0.001;
  }
  double time_s(const char* wb, const char* we) {
    double v = parse_value(wb, we);
    return has_point(wb, we) ? v : v * 0.001;
  }
  double scaled(const char* wb, const char* we, double unit) {
    double v = parse_value(wb, we);
    return (s.decimal_mode == 3 || has_point(wb, we) || unit == 0) ? v : v / unit;
  }

  int tool_axis() const { return s.plane_axes[2]; }

  // Whether the text at p starts with word (ASCII case-insensitive).
  bool starts_with(const char* p, const char* word) const {
    for (; *word; ++word, ++p)
      if (p >= e || upper(*p) != *word) return false;
    return true;
  }

  void cancel_length_offset() {
    if (g_controller.g49_mode == 1 && s.length_sign != 0 && s.length_value != 0) {
      s.g49_pending = 1;
      return;
    }
    s.length_sign = 0;
    s.length_value = 0;
    s.length_shown = 0;
  }

  double h_value(int h) const {
    if (h < 0 || h >= kOffsetCount) return 0;
    return g_tool_offsets.h_offset[h] + g_tool_offsets.h_wear[h];
  }
  double d_value(int d) const {
    if (d < 0 || d >= kOffsetCount) return 0;
    return g_tool_offsets.d_offset[d] + g_tool_offsets.d_wear[d];
  }

  void set_length_from_h() {
    s.length_value = s.length_sign * h_value(s.h_number);
    s.length_shown = s.length_value;
  }

  void set_comp_radius() {
    if (dl == kHeidenhain) {
      double d = d_value(s.d_number);
      if (d == 0) d = g_current_tool.tool.diameter / 2.0;
      s.comp_radius = s.comp_side * d;
    } else {
      s.comp_radius = s.comp_side * d_value(s.d_number);
    }
  }

  // Work offsets: the origin of entry, and the shift of the current positions that keeps the tool in place.
  void select_work_offset(int entry) {
    if (entry < 0 || entry >= kWorkCoordCount) {
      nc_warn("work offset number out of range ignored");
      return;
    }
    double origin[3];
    for (int a = 0; a < 3; ++a)
      origin[a] =
          s.g92_shift[a] + g_work_coords.c[0][a] + g_local_shift.c[entry][a] + g_work_coords.c[entry][a];
    for (int a = 0; a < 3; ++a) {
      double d = s.work_origin[a] - origin[a];
      m.block_end[a] += d;
      m.move_end[a] += d;
      s.control_point[a] += d;
      s.last_prog[a] += d;
      s.work_origin[a] = origin[a];
    }
    s.work_offset_index = entry;
  }

  void call_by_number(int mcode, int n) {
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
    if (n >= 0 && n < 1000) names.push_back(c);
    nc_call_subprogram_file(names, "");
  }

  // "<name>" after M98/M198; returns the position after ">" or null.
  const char* call_by_name(const char* p) {
    const char* lt = nc_skip_blanks_expect(p, '<');
    if (!lt) return nullptr;
    const char* gt = static_cast<const char*>(std::memchr(lt + 1, '>', static_cast<size_t>(e - lt - 1)));
    if (!gt) return nullptr;
    std::string name(lt + 1, gt);
    nc_call_subprogram_file({name}, name);
    return gt + 1;
  }

  void word_g(const char* p) {
    const char* we = word_end(p + 1, e);
    int v = parse_int(p + 1, we);
    int sub = 0;
    const char* k = we;
    while (k > p + 1 && (k[-1] == ' ' || k[-1] == '\t')) --k;
    if (k - (p + 1) >= 2 && k[-2] == '.' && k[-1] >= '0' && k[-1] <= '9') sub = k[-1] - '0';
    if (dl == kOsp && (v == 274 || v == 283 || v == 284)) v -= 200;
    if (s.check_run && v >= 0 && v < 200 && s.hooks.mark_g_used) s.hooks.mark_g_used(v);
    m.g_code = v;
    const char* next = we;
    switch (v) {
      case 0:
      case 1:
      case 2:
      case 3: {
        int t = v;
        if (s.plane < 0 && (t == 2 || t == 3)) t = 5 - t;
        s.modal_motion = t;
        if (v >= 2) m.arc.direction = v;
        s.cycle = 80;
        s.r_level = 0;
        break;
      }
      case 4:
        if (dl != kHeidenhain) {
          s.dwell_block = 1;
          s.dwell_taken = 0;
        }
        break;
      case 6:
        if (sub == 2) nurbs('K', we);
        break;
      case 10:
        if (dl == kFanuc && g_controller.offset_memory_type >= 1) s.g10_block = 1;
        break;
      case 15:
      case 16:
        if (dl == kOsp) s.osp_g15_mode = v == 15 ? 2 : 1;
        break;
      case 17:
      case 18:
      case 19:
        s.programmed_plane = v;
        nc_select_plane();
        break;
      case 27:
        s.ref_kind = 3;
        break;
      case 28:
        s.ref_kind = 1;
        s.ref_point = 0;
        break;
      case 29:
        s.ref_kind = 2;
        break;
      case 30:
        s.ref_kind = 1;
        s.ref_point = 1;
        g30 = true;
        break;
      case 39:
        s.corner_arc = 1;
        break;
      case 40:
        s.comp_side = 0;
        if (g_controller.pre_read == 0) {
          if (s.comp_state == 1) s.comp_state = 2;
        } else if (s.comp_state == 3) {
          s.comp_state = 4;
        } else if (s.comp_state < 3) {
          s.comp_state = 0;
        }
        break;
      case 41:
      case 42:
        s.comp_side = v == 41 ? 1 : -1;
        if (s.plane < 0) s.comp_side = -s.comp_side;
        set_comp_radius();
        if (s.comp_state == 0) s.comp_state = 1;
        break;
      case 43:
      case 44:
        if (dl == kFanuc) {
          s.length_sign = v == 43 ? 1 : -1;
          s.g49_pending = 0;
          set_length_from_h();
        }
        break;
      case 49:
        if (dl == kFanuc) cancel_length_offset();
        break;
      case 50:
        if (dl == kFanuc && sub == 1) {
          m.g_code = 501;
        } else {
          s.scale_active = 0;
        }
        break;
      case 51:
        if (dl == kFanuc && sub == 1) {
          m.g_code = 511;
        } else {
          s.scale_active = 1;
          s.g51_block = 1;
          for (int a = 0; a < 3; ++a) s.scale_center[a] = m.block_end[a];
          if (dl == kFanuc) {
            s.scale_common = 0;
            s.scale_common_factor = 1;
            for (int a = 0; a < 3; ++a) s.scale_factor[a] = g_controller.scale_default[a];
          } else {
            s.scale_common = 1;
            s.scale_common_factor = 1;
          }
        }
        break;
      case 52:
        if (dl == kFanuc) s.g52_block = 1;
        break;
      case 53:
        s.g53_block = 1;
        if (dl != kFanuc) {
          s.length_sign = 0;
          s.length_value = 0;
          s.length_shown = 0;
        }
        break;
      case 54:
      case 55:
      case 56:
      case 57:
      case 58:
      case 59:
        if (dl == kFanuc) {
          int entry = v - 53;
          if (v == 54) {
            const char* pp = nc_skip_blanks_expect(we - 1, 'P');
            if (!pp) pp = nc_skip_blanks_expect(we - 1, 'p');
            if (pp) {
              const char* pe = word_end(pp + 1, e);
              entry = parse_int(pp + 1, pe) + 6;
              next = pe;
            } else if (sub == 1) {
              entry = 7;
            }
          }
          select_work_offset(entry);
        } else if (v == 56) {
          s.length_sign = 1;
          set_length_from_h();
        }
        break;
      case 65:
      case 66:
      case 67:
        nc_warn("G" + std::to_string(v) + " macro call not simulated; the rest of the line is ignored");
        stop = true;
        break;
      case 68:
        if (dl == kFanuc) {
          s.g68_block = 1;
          if (s.rotation_state == 2 && s.rotation_count >= 1 && s.rotation[0].selector == 0)
            s.rotation_count = 0;
          if (s.rotation_count < 2) {
            rot_def = s.rotation_count;
            s.rotation[rot_def] = NcState::Rotation{};
            for (int a = 0; a < 3; ++a) s.g68_center_given[a] = 0;
            s.rotation_state = 1;
          }
        }
        break;
      case 69:
        if (dl == kFanuc && s.rotation_count > 0) s.rotation_state = 3;
        break;
      case 71:
        if (dl == kOsp) {
          s.osp_g71 = 1;
          break;
        }
        [[fallthrough]];
      case 70:
      case 72:
      case 75:
      case 77:
      case 78:
      case 79:
        if (dl == kHeidenhain) {
          s.stored_cycle = v;
        } else {
          s.cycle = 80;
        }
        break;
      case 73:
      case 74:
      case 76:
      case 81:
      case 82:
      case 83:
      case 84:
      case 85:
      case 86:
      case 87:
      case 88:
      case 89:
        if (dl == kHeidenhain) {
          s.stored_cycle = v;
        } else {
          s.cycle = v;
          s.repeat = 1;
          s.initial_level = m.block_start[tool_axis()];
          s.cycle_incremental = s.incremental;
        }
        break;
      case 80:
        if (dl == kHeidenhain) {
          s.stored_cycle = v;
        } else {
          s.cycle = 80;
          if (s.return_mode == 0) s.last_prog[tool_axis()] = m.block_start[tool_axis()];
        }
        break;
      case 90:
        s.incremental = 0;
        break;
      case 91:
        s.incremental = 1;
        break;
      case 92:
        s.g92_block = 1;
        break;
      case 98:
        s.return_mode = 1;
        break;
      case 99:
        s.return_mode = 0;
        break;
      case 132:
        nurbs('Q', we);
        break;
      default:
        break;
    }
    b_next = next;
  }

  void nurbs(char knot, const char* at) {
    if (s.hooks.read_nurbs_block) {
      s.modal_motion = kNcNurbs;
      s.hooks.read_nurbs_block(knot, at);
    } else {
      nc_warn("NURBS block not simulated");
    }
    stop = true;
  }

  void word_t(const char* p) {
    if (g_controller.is_siemens) {
      const char* eq = nc_skip_blanks_expect(p, '=');
      if (eq) {
        const char* q = eq + 1;
        while (q < e && (*q == ' ' || *q == '\t')) ++q;
        int tool = 0;
        if (q < e && *q == '"') {
          const char* close =
              static_cast<const char*>(std::memchr(q + 1, '"', static_cast<size_t>(e - q - 1)));
          const char* ne = close ? close : e;
          tool = nc_find_tool_by_name(q + 1, static_cast<int>(ne - q - 1));
        } else {
          tool = parse_int(q, word_end(q, e));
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
      const char* q = p + 9;
      int tool = parse_int(q, word_end(q, e));
      s.tool = tool;
      s.tool_requested = 1;
      m.t_value = tool;
      stop = true;
      return;
    }
    const char* we = word_end(p + 1, e);
    int v = parse_int(p + 1, we);
    b_next = we;
    if (g_machine.atc_type == 1 && g_machine.t_split == 4 && g_machine.t_split_b > 0 &&
        g_machine.t_split_b < 9) {
      int div = 1;
      for (int i = 0; i < g_machine.t_split_b; ++i) div *= 10;
      int tool = v / div;
      int off = v % div;
      if (off < 0 || off >= kOffsetCount) off = 0;
      s.h_number = off;
      if (off == 0) {
        cancel_length_offset();
      } else {
        s.length_sign = 1;
        set_length_from_h();
      }
      v = tool;
    }
    m.t_value = v;
    if (v >= 0) {
      s.tool = v;
      s.tool_requested = 1;
    }
  }

  void word_m(const char* p) {
    const char* we = word_end(p + 1, e);
    int v = parse_int(p + 1, we);
    b_next = we;
    if (s.check_run && v >= 0 && v < 200 && s.hooks.mark_m_used) s.hooks.mark_m_used(v);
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
      s.cycle = s.stored_cycle;
      s.initial_level = m.block_start[tool_axis()];
      s.repeat = 1;
      s.axis_word_seen = 1;
      m.m_code = 0;
      s.feed = s.stored_param[4];
      return;
    }
    if (dl == kFanuc && (v == 98 || v == 198)) {
      const char* digits = p + 1;
      while (digits < we && (*digits == ' ' || *digits == '\t')) ++digits;
      while (digits < we && *digits >= '0' && *digits <= '9') ++digits;
      const char* after = call_by_name(digits - 1);
      if (after) b_next = after;
      return;
    }
    if ((v == 2 || v == 30) && g_controller.run_type_memory) {
      s.incremental = 0;
      s.in.end_state = s.cycle_points.index > 0 ? 1 : 2;
      stop = true;
      return;
    }
    if (v == 99 && dl != kHeidenhain && s.in.level > 0) {
      nc_return_from_subprogram();
      stop = true;
    }
  }

  void word_call(const char* p) {
    const char* q = p + 4;
    while (q < e && (*q == ' ' || *q == '\t')) ++q;
    if (g_controller.run_type_memory && q < e && upper(*q) == 'O' && q + 1 < e && q[1] >= '0' &&
        q[1] <= '9') {
      int n = parse_int(q + 1, word_end(q + 1, e));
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

  void word_center(int axis, const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    if (s.g51_block) {
      s.scale_factor[axis] = scaled(p + 1, we, dl == kFanuc ? g_controller.unit_scale : 1.0);
      return;
    }
    double v = coord(p + 1, we);
    if (g_axis_minus[axis]) v = -v;
    if (s.g68_block && rot_def >= 0) {
      if (v != 0) s.rotation[rot_def].selector = axis + 1;
    } else if (s.scale_active && g_controller.scale_effect[axis]) {
      v *= s.scale_common ? s.scale_common_factor : s.scale_factor[axis];
    }
    s.ijk[axis] = v;
    s.ijk_given = 1;
    s.center_mode = 1;
    ijk_this_block = true;
  }

  void word_axis(int axis, const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    if (s.g49_pending == 1 && m.g_code != 49) s.g49_pending = 2;
    s.axis_word_seen = 1;
    if (s.cycle != 80 && axis == tool_axis()) {
      double v = coord(p + 1, we);
      s.cycle_depth = g_axis_minus[axis] ? -v : v;
      return;
    }
    double v = coord(p + 1, we);
    int wo = s.work_offset_index;
    if (s.g52_block) {
      if (wo >= 0 && wo < kWorkCoordCount) {
        if (s.incremental)
          g_local_shift.c[wo][axis] += v;
        else
          g_local_shift.c[wo][axis] = v;
      }
      return;
    }
    if (s.g53_block) {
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
      s.ref_mid[axis] = s.incremental ? m.block_start[axis] + v : v;
      s.ref_mid_given[axis] = 1;
      return;
    }
    if (s.ref_kind == 2) {
      s.g29_end[axis] = s.incremental ? s.ref_mid[axis] + v : v;
      s.g29_given[axis] = 1;
      return;
    }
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
      s.osp_g71 = 0;
      return;
    }
    if (g_axis_minus[axis]) v = -v;
    double end = (s.incremental && !s.g92_block) ? s.last_prog[axis] + v : v;
    s.last_prog[axis] = end;
    if (s.scale_active && !s.g92_block) nc_scale_value(axis, &end);
    m.block_end[axis] = end;
    m.axis_moved[axis] = 1;
    s.block_moved = 1;
  }

  void word_r(const char* p) {
    const char* we = word_end(p + 1, e);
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
      g10_r = coord(p + 1, we);
      g10_r_given = true;
      return;
    }
    if (s.cycle == 80) {
      m.arc.start_radius = coord(p + 1, we);
      s.center_mode = 2;
    } else {
      s.r_level = coord(p + 1, we);
    }
  }

  void word_p(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    if (s.g51_block) {
      s.scale_common_factor = scaled(p + 1, we, dl == kFanuc ? g_controller.unit_scale : 1.0);
      s.scale_common = 1;
      return;
    }
    if (s.g10_block || s.g10_l == 2) {
      s.g10_p = parse_int(p + 1, we) + (l20 ? 6 : 0);
      s.g10_p_given = 1;
      return;
    }
    bool call = m.m_code == 98 || m.m_code == 198;
    if (call || (s.cycle == 80 && s.stored_cycle == 80)) {
      if (s.dwell_block && !s.dwell_taken) {
        s.dwell_s = time_s(p + 1, we);
        s.dwell_taken = 1;
      } else if (g30) {
        int n = parse_int(p + 1, we) - 1;
        if (n >= 0 && n < 4) {
          s.ref_point = n;
        } else {
          nc_warn("G30 P reference point number out of range ignored");
        }
      } else if (call && dl == kFanuc) {
        call_by_number(m.m_code, parse_int(p + 1, we));
      } else {
        s.p_value = parse_value(p + 1, we);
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
  void cycle_param_p(const char* p, const char* we) {
    const char* q = p + 1;
    int k = 0, digits = 0;
    while (q < we && *q >= '0' && *q <= '9' && digits < 2) {
      k = k * 10 + (*q - '0');
      ++q;
      ++digits;
    }
    if (digits == 0 || k < 1 || k > 5) return;
    double v = parse_value(q, we);
    if (k == 3) v = std::fabs(v);
    s.stored_param[k - 1] = v;
  }

  void word_l(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    int v = parse_int(p + 1, we);
    if (dl == kFanuc && s.g10_block) {
      if (v == 20) {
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
      if (v == 0 && s.cycle != 80 && g_controller.cycle_l0_ignore) v = 1;
      s.repeat = v;
    }
  }

  void word_k_cycle(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    if (dl == kOsp) {
      double v = parse_value(p + 1, we);
      if (s.cycle == 73) s.osp_cycle_d_g73 = v;
      if (s.cycle == 83) s.osp_cycle_d_g83 = v;
      return;
    }
    if (dl == kHeidenhain) {
      s.repeat = 1;
      return;
    }
    int v = parse_int(p + 1, we);
    if (v == 0 && g_controller.cycle_k0_ignore) v = 1;
    s.repeat = v;
  }

  void word_d(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    int v = parse_int(p + 1, we);
    if (v < 0 || v >= kOffsetCount) v = 0;
    s.d_number = v;
    if (g_controller.d_code_auto && v >= 1)
      g_tool_offsets.d_offset[v] = static_cast<float>(g_current_tool.tool.diameter / 2.0);
    set_comp_radius();
  }

  void word_h(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    int v = parse_int(p + 1, we);
    if (dl == kOsp && s.osp_g15_mode) {
      if (v < 0 || v >= kWorkCoordCount) {
        nc_warn("work offset number out of range ignored");
        return;
      }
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
    if (v == 0) {
      s.length_value = 0;
      s.length_shown = 0;
      return;
    }
    if (g_controller.h_code_auto) g_tool_offsets.h_offset[v] = static_cast<float>(g_tool_profile.holder_top);
    set_length_from_h();
  }

  void word_f(const char* p) {
    const char* we = word_end(p + 1, e);
    b_next = we;
    if ((m.g_code == 74 || m.g_code == 84) && s.rigid_tap) {
      s.tap_pitch = parse_value(p + 1, we);
      return;
    }
    double f = parse_value(p + 1, we);
    int mode = g_controller.feedrate_mode;
    if (mode != 0) {
      int chars = 0;
      for (const char* q = p + 1; q < we; ++q)
        if (*q != ' ' && *q != '\t') ++chars;
      if (mode == 1 || (mode == 2 && chars == 1) || (mode == 3 && chars >= 1 && chars <= 2)) {
        int n = parse_int(p + 1, we);
        f = (n >= 0 && n < kOffsetCount) ? g_controller.feed_table[n] : 0.0;
      }
    }
    s.feed = f;
    s.modal_feed = f;
  }

  const char* b_next = nullptr;

  void run(const std::string& line) {
    b = line.data();
    e = b + line.size();
    const char* nl = static_cast<const char*>(std::memchr(b, '\n', line.size()));
    if (nl) e = nl;
    dl = dialect();
    const char* p = b;
    while (p < e && !stop) {
      unsigned char c = static_cast<unsigned char>(*p);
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
          if (dl == kFanuc && s.dwell_block && !s.dwell_taken && upper(static_cast<char>(c)) == 'X') {
            const char* we = word_end(p + 1, e);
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
          if (upper(static_cast<char>(c)) == 'K' && s.cycle != 80)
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
          const char* we = word_end(p + 1, e);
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
            const char* we = word_end(p + 1, e);
            s.dwell_s = time_s(p + 1, we);
            s.dwell_taken = 1;
            b_next = we;
          } else {
            word_f(p);
          }
          break;
        case kO: {
          const char* we = word_end(p + 1, e);
          m.o_word = parse_int(p + 1, we);
          b_next = we;
          break;
        }
        case kN: {
          if (dl == kOsp && starts_with(p, "NCYL")) {
            s.skip_next_cycle = 1;
            b_next = p + 4;
            break;
          }
          const char* we = word_end(p + 1, e);
          m.n_word = parse_int(p + 1, we);
          b_next = we;
          break;
        }
        case kS: {
          const char* we = word_end(p + 1, e);
          int v = parse_int(p + 1, we);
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
          if (s.hooks.comment) s.hooks.comment(line);
          const char* close = static_cast<const char*>(std::memchr(p, ')', static_cast<size_t>(e - p)));
          b_next = close ? close + 1 : e;
          break;
        }
        case kSemicolon:
          if (dl == kHeidenhain) stop = true;
          break;
        default:
          break;
      }
      p = b_next;
    }
  }

  void epilogue() {
    // G68 rotation being defined.
    if (rot_def >= 0 && s.rotation_state == 1) {
      NcState::Rotation& r = s.rotation[rot_def];
      if (r.angle == 0 && r.selector == 0) r.angle = g_controller.rotation_angle;
      static const int kTriples[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
      for (int a = 0; a < 3; ++a) r.axes[a] = r.selector == 0 ? s.plane_axes[a] : kTriples[r.selector][a];
      for (int a = 0; a < 3; ++a)
        r.center[a] = s.g68_center_given[a] ? rot_center_word[a] : (r.selector ? 0.0 : m.block_end[a]);
      r.sin = std::sin(r.angle * kDegToRad);
      r.cos = std::cos(r.angle * kDegToRad);
      s.rotation_state = 2;
      s.rotation_count = rot_def + 1;
      if (s.rotation_count == 2 && s.rotation[0].selector != 0 && s.rotation[1].selector == 0) {
        s.rotation[0] = s.rotation[1];
        s.rotation_count = 1;
      }
      if (s.rotation[0].angle == 0 && s.rotation[0].selector == 0) {
        s.rotation_count = 0;
        s.rotation_state = 0;
      }
    }
    const int a0 = s.plane_axes[0], a1 = s.plane_axes[1], t = s.plane_axes[2];
    if (dl == kHeidenhain && ijk_this_block && s.ijk_given == 1) {
      s.circle_center[a0] = s.ijk[a0] + (s.incremental ? m.block_start[a0] : 0.0);
      s.circle_center[a1] = s.ijk[a1] + (s.incremental ? m.block_start[a1] : 0.0);
      s.ijk_given = 2;
    }
    m.type = s.modal_motion;
    if (m.type == kNcArcCw || m.type == kNcArcCcw)
      arc();
    else {
      m.arc.sweep = 0;
      m.arc.length = 0;
    }
    if (dl == kHeidenhain && s.ijk_given == 2 && (m.type == kNcLine || m.type == kNcRapid)) m.arc.length = 0;
    (void)t;
    // G10 data setting.
    if (s.g10_block && g10_r_given) g10_offsets();
    s.g10_block = 0;
    s.g10_l = 0;
    if (s.g10_l2_set) {
      int entry = s.g10_p;
      if (entry == s.work_offset_index || entry == 0) {
        for (int a = 0; a < 3; ++a) {
          double o = dl == kFanuc
                         ? s.g92_shift[a] + g_work_coords.c[0][a] + g_local_shift.c[s.work_offset_index][a] +
                               g_work_coords.c[s.work_offset_index][a]
                         : g_work_coords.c[s.work_offset_index][a];
          s.work_origin[a] = o;
        }
      }
      s.g10_l2_set = 0;
    }
    if (dl == kOsp && s.osp_g15_mode == 1 && g16_h_given) {
      for (int a = 0; a < 3; ++a) {
        if (!m.axis_moved[a]) continue;
        m.block_end[a] += s.work_origin[a] + g_work_coords.c[g16_entry][a];
        s.control_point[a] = m.block_end[a];
      }
      s.work_offset_index = 0;
    }
    s.osp_g15_mode = 0;
    if (s.g92_block) g92();
    if (s.g52_block) {
      int wo = s.work_offset_index;
      if (wo >= 0 && wo < kWorkCoordCount) {
        for (int a = 0; a < 3; ++a) {
          s.prev_origin[a] = s.work_origin[a];
          s.work_origin[a] =
              g_local_shift.c[wo][a] + g_work_coords.c[wo][a] + g_work_coords.c[0][a] + s.g92_shift[a];
        }
        s.g52_switch = 1;
      }
    }
    if (g_controller.check_f0 && m.type != kNcRapid && s.feed == 0 && !same_point(m.block_start, m.block_end))
      s.alarm = kNcAlarmZeroFeed;
  }

  static bool same_point(const double* p, const double* q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
  }

  void g10_offsets() {
    int n = s.g10_p;
    if (!s.g10_p_given || n < 0 || n >= kOffsetCount) {
      nc_warn("G10 offset number out of range ignored");
      return;
    }
    int type = g_controller.offset_memory_type;
    int l = s.g10_l;
    auto set = [&](float* table) { table[n] = static_cast<float>(s.incremental ? table[n] + g10_r : g10_r); };
    if (type == 1) {
      set(g_tool_offsets.h_offset);
      set(g_tool_offsets.d_offset);
    } else if (type == 2) {
      if (l == 10) {
        set(g_tool_offsets.h_offset);
        set(g_tool_offsets.d_offset);
      } else {
        set(g_tool_offsets.h_wear);
        set(g_tool_offsets.d_wear);
      }
    } else {
      if (l == 10)
        set(g_tool_offsets.h_offset);
      else if (l == 11 || l == 1)
        set(g_tool_offsets.h_wear);
      else if (l == 12)
        set(g_tool_offsets.d_offset);
      else
        set(g_tool_offsets.d_wear);
    }
  }

  void g92() {
    bool first = !s.first_g92_done;
    if (!(g_controller.g92_mode == 1 && first)) {
      for (int a = 0; a < 3; ++a) {
        double d = s.control_point[a] - m.block_end[a];
        if (dl == kFanuc) s.g92_shift[a] += d;
        s.work_origin[a] += d;
      }
    }
    for (int a = 0; a < 3; ++a) {
      s.last_prog[a] = m.block_end[a];
      s.control_point[a] = m.block_end[a];
      m.move_end[a] = m.block_end[a];
      m.move_start[a] = m.block_end[a];
      m.block_start[a] = m.block_end[a];
    }
    if (first) {
      for (int a = 0; a < 3; ++a) s.start_point[a] = s.work_origin[a] + m.block_end[a];
      s.first_g92_done = 1;
    }
  }

  void arc() {
    const int a0 = s.plane_axes[0], a1 = s.plane_axes[1], t = s.plane_axes[2];
    NcArc& c = m.arc;
    for (int a = 0; a < 3; ++a) c.tool_axis[a] = 0;
    c.tool_axis[t] = 1;
    c.tool_travel = m.block_end[t] - m.block_start[t];
    bool closed = nc_round_to_increment(m.block_end[a0] - m.block_start[a0]) == 0 &&
                  nc_round_to_increment(m.block_end[a1] - m.block_start[a1]) == 0;
    bool from_r = false;
    if (s.center_mode == 1) {
      if (dl == kHeidenhain) {
        for (int a = 0; a < 3; ++a) c.center[a] = s.circle_center[a];
      } else if (ijk_this_block) {
        for (int a = 0; a < 3; ++a) c.center[a] = m.block_start[a] + s.ijk[a];
      }
    } else {
      from_r = true;
      if (!closed) {
        double h0 = (m.block_end[a0] - m.block_start[a0]) / 2;
        double h1 = (m.block_end[a1] - m.block_start[a1]) / 2;
        double r = c.start_radius;
        double d2 = r * r - (h0 * h0 + h1 * h1);
        double d = d2 > 0 ? std::sqrt(d2) : 0.0;
        double p0 = h1, p1 = -h0;
        bool negate = (m.type == kNcArcCw && r < 0) || (m.type == kNcArcCcw && r > 0);
        if (negate) {
          p0 = -p0;
          p1 = -p1;
        }
        double pl = std::sqrt(p0 * p0 + p1 * p1);
        c.center[a0] = m.block_start[a0] + h0 + (pl > 0 ? d * p0 / pl : 0.0);
        c.center[a1] = m.block_start[a1] + h1 + (pl > 0 ? d * p1 / pl : 0.0);
      }
    }
    c.center[t] = m.block_start[t];
    if ((from_r || !(ijk_this_block || dl == kHeidenhain)) && closed) {
      c.sweep = 0;
      c.length = 0;
      return;
    }
    nc_arc_from_center(m, m.type, true);
  }
};

}  // namespace

long nc_round_to_increment(double length) {
  double v = length * static_cast<double>(g_controller.nc_unit);
  if (v == 0) return 0;
  return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

void nc_arc_from_center(NcMotion& m, int type, bool full_circle_when_closed) {
  NcState& s = g_nc_state;
  const int a0 = s.plane_axes[0], a1 = s.plane_axes[1];
  NcArc& c = m.arc;
  double sv[3] = {0, 0, 0}, ev[3] = {0, 0, 0};
  sv[a0] = m.block_start[a0] - c.center[a0];
  sv[a1] = m.block_start[a1] - c.center[a1];
  ev[a0] = m.block_end[a0] - c.center[a0];
  ev[a1] = m.block_end[a1] - c.center[a1];
  double rs = std::hypot(sv[a0], sv[a1]);
  double re = std::hypot(ev[a0], ev[a1]);
  c.start_radius = rs;
  c.end_radius = re;
  if (std::fabs(rs - re) >= g_controller.r_tolerance) s.alarm = kNcAlarmArcRadius;
  for (int a = 0; a < 3; ++a) {
    c.start_vec[a] = rs > 0 ? sv[a] / rs : 0.0;
    c.end_vec[a] = re > 0 ? ev[a] / re : 0.0;
  }
  if (rs == 0 || re == 0) {
    // A degenerate arc through its own centre: nothing to sweep.
    c.sweep = 0;
    c.length = 0;
    return;
  }
  bool closed = nc_round_to_increment(m.block_end[a0] - m.block_start[a0]) == 0 &&
                nc_round_to_increment(m.block_end[a1] - m.block_start[a1]) == 0;
  double sweep;
  if (closed && full_circle_when_closed) {
    sweep = kTwoPi;
  } else {
    double dot = c.start_vec[a0] * c.end_vec[a0] + c.start_vec[a1] * c.end_vec[a1];
    if (dot > 1) dot = 1;
    if (dot < -1) dot = -1;
    sweep = std::acos(dot);
    double cross = c.start_vec[a0] * c.end_vec[a1] - c.start_vec[a1] * c.end_vec[a0];
    if ((type == kNcArcCw && cross > 0) || (type == kNcArcCcw && cross < 0)) sweep = kTwoPi - sweep;
    if (sweep == 0) sweep = kTwoPi;
  }
  c.sweep = sweep;
  c.length = (rs + re) * sweep / 2;
}

void nc_parser_prepare() {
  std::memset(g_role, 0, sizeof g_role);
  auto set = [](char letter, Role r) {
    g_role[static_cast<unsigned char>(upper(letter))] = r;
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
  g_role[static_cast<unsigned char>(';')] = kSemicolon;
  for (int a = 0; a < 3; ++a) set(upper(g_controller.arc_letter[a]), static_cast<Role>(kCenter0 + a));
  for (int a = 0; a < 3; ++a) {
    set(upper(g_controller.axis_letter[a]), static_cast<Role>(kAxis0 + a));
    g_axis_minus[a] = g_controller.axis_minus[a] != 0;
  }
}

namespace {

// A path-reader plug-in's element becomes the block: a tool change, or the end point, centre, plane, motion
// type and feed.
void parse_path_element() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  const PathReaderElement& e = s.in.path_element;
  if (e.type > 999) {
    int tool = e.type - 1000;
    m.t_value = tool;
    if (tool > 0) {
      s.tool = tool;
      s.tool_requested = 1;
    }
    return;
  }
  for (int a = 0; a < 3; ++a) {
    m.block_end[a] = e.end[a];
    m.arc.center[a] = e.center[a];
  }
  if (e.plane == 17 || e.plane == 18 || e.plane == 19) {
    s.programmed_plane = e.plane;
    nc_select_plane();
  }
  s.modal_motion = (e.type >= 0 && e.type <= 3) ? e.type : kNcLine;
  m.type = s.modal_motion;
  s.feed = s.modal_feed = e.feed;
  s.block_moved = 1;
  m.moved = 1;
  m.feed = s.feed;
  if (m.type == kNcArcCw || m.type == kNcArcCcw) {
    const int t = s.plane_axes[2];
    m.arc.center[t] = m.block_start[t];
    m.arc.tool_travel = m.block_end[t] - m.block_start[t];
    nc_arc_from_center(m, m.type, true);
  } else {
    m.arc.sweep = 0;
    m.arc.length = 0;
  }
}

}  // namespace

void nc_parse_block(const std::string& line) {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  for (int a = 0; a < 3; ++a) m.block_start[a] = m.block_end[a];
  if (s.hooks.read_path) {
    parse_path_element();
    return;
  }
  if (g_controller.nc_dialect != kHeidenhain) {
    s.ijk_given = 0;
    s.ijk[0] = s.ijk[1] = s.ijk[2] = 0;
  }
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
  Parser p;
  p.run(line);
  p.epilogue();
  m.moved = s.block_moved;
  m.feed = s.feed;
}

void nc_skip_to_motion() {
  NcState& s = g_nc_state;
  while (nc_read_line()) {
    nc_parse_block(s.in.line);
    const NcMotion& m = s.motion;
    if (m.type == kNcArcCw || m.type == kNcArcCcw) return;
    if (m.block_end[0] != m.block_start[0] || m.block_end[1] != m.block_start[1] ||
        m.block_end[2] != m.block_start[2])
      return;
  }
}

int nc_find_tool_by_name(const char* name, int length) {
  for (int pocket = 1; pocket <= g_tool_tables.max_magazine; ++pocket) {
    const ToolRecord& t = g_tool_tables.tools[pocket];
    if (!t.defined) continue;
    const std::string& n = t.name;
    if (static_cast<int>(n.size()) != length) continue;
    bool same = true;
    for (int i = 0; i < length && same; ++i) same = upper(n[i]) == upper(name[i]);
    if (same) return pocket;
  }
  return 0;
}

const char* nc_skip_blanks_expect(const char* at, char expected) {
  const char* p = at + 1;
  while (*p == ' ' || *p == '\t') ++p;
  return *p == expected ? p : nullptr;
}

void nc_scale_value(int axis, double* value) {
  NcState& s = g_nc_state;
  if (!g_controller.scale_effect[axis]) return;
  double f = s.scale_common ? s.scale_common_factor : s.scale_factor[axis];
  *value = (*value - s.scale_center[axis]) * f + s.scale_center[axis];
}

void nc_select_plane() {
  NcState& s = g_nc_state;
  s.plane = ctl_select_plane(s.programmed_plane, s.plane_axes);
}
