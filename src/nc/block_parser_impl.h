#pragma once

// Internals of the block parser shared by its source files: the letter table and the parser of one line.

#include <cstdint>
#include <string>

#include "nc/nc_state.h"
#include "nc/nc_words.h"

namespace nc_parser {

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
};

extern uint8_t g_role[256];
extern bool g_axis_minus[3];

enum Dialect { kFanuc = 0, kOsp = 1, kHeidenhain = 11 };

// The dialect of the controller in force.
int dialect();

// Parses one line into g_nc_state: the word loop (run), then the block's epilogue.
struct BlockParser {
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

  const char* b_next = nullptr;  // where the word loop goes on

  double coord(const char* wb, const char* we) {
    double v = nc_parse_value(wb, we);
    if (s.decimal_mode == 3 || nc_has_point(wb, we)) return v;
    return v / static_cast<double>(g_controller.nc_unit);
  }

  double thousandths(const char* wb, const char* we) {
    double v = nc_parse_value(wb, we);
    return (s.decimal_mode == 3 || nc_has_point(wb, we)) ? v : v * 0.001;
  }

  double time_s(const char* wb, const char* we) {
    double v = nc_parse_value(wb, we);
    return nc_has_point(wb, we) ? v : v * 0.001;
  }

  // Scale factors and angles count in their own units whatever the "DECIMAL POINT" rule.
  double scaled(const char* wb, const char* we, double unit) {
    double v = nc_parse_value(wb, we);
    return (nc_has_point(wb, we) || unit == 0) ? v : v / unit;
  }

  int tool_axis() const { return s.plane_axes[2]; }

  // Whether the text at p starts with word (ASCII case-insensitive).

  bool starts_with(const char* p, const char* word) const {
    for (; *word; ++word, ++p)
      if (p >= e || nc_upper(*p) != *word) return false;
    return true;
  }

  double h_value(int h) const {
    if (h < 0 || h >= kOffsetCount) return 0;
    return g_tool_offsets.h_offset[h] + g_tool_offsets.h_wear[h];
  }

  double d_value(int d) const {
    if (d < 0 || d >= kOffsetCount) return 0;
    return g_tool_offsets.d_offset[d] + g_tool_offsets.d_wear[d];
  }

  static bool same_point(const double* p, const double* q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
  }

  // Words (block_parser.cpp).
  void cancel_length_offset();
  void set_length_from_h();
  // The signed compensation radius from the D entry (offset + wear); "HEIDENHAIN": half the current tool's
  // diameter when the entry is 0.
  void set_comp_radius(int entry);
  void call_by_number(int mcode, int n);
  const char* call_by_name(const char* p);
  void word_t(const char* p);
  void word_m(const char* p);
  void word_call(const char* p);
  void word_center(int axis, const char* p);
  void word_axis(int axis, const char* p);
  void word_r(const char* p);
  void word_p(const char* p);
  void cycle_param_p(const char* p, const char* we);
  void word_l(const char* p);
  void word_k_cycle(const char* p);
  void word_d(const char* p);
  void word_h(const char* p);
  void word_f(const char* p);
  void run(const std::string& line);

  // G codes (block_gcodes.cpp).
  void word_g(const char* p);
  void nurbs(char knot, const char* at);
  void select_work_offset(int entry);

  // After the word loop (block_epilogue.cpp).
  void epilogue();
  void g10_offsets();
  void g92();
  void arc();
};

}  // namespace nc_parser
