/*
 * Acts on a G word the moment it is read, either by changing modal state or by raising a flag that
 * tells the later words of the same block what they mean. The order of words in a line therefore
 * matters: axis words before a G52 or G68 are read as plain positions. Work offsets are switched
 * at once, while rotations, data setting and G92 are completed by the epilogue. Macro calls and
 * NURBS blocks end the reading of the line.
 */
#include "nc/block_parser.h"

#include <cmath>
#include <cstring>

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

void BlockParser::word_g(const char* p) {
  const char* we = nc_word_end(p + 1, e);
  int v = nc_parse_int(p + 1, we);
  int sub = 0;
  const char* k = we;
  while (k > p + 1 && (k[-1] == ' ' || k[-1] == '\t')) --k;
  // A single digit after the point is a sub-code: G54.1 gives 1, while G54.10 gives 0.
  if (k - (p + 1) >= 2 && k[-2] == '.' && k[-1] >= '0' && k[-1] <= '9') sub = k[-1] - '0';
  if (dl == kOsp && (v == 274 || v == 283 || v == 284)) v -= 200;
  if (s.check_run && v >= 0 && v < 200) g_nc_check.g_used[v] = 1;
  m.g_code = v;
  const char* next = we;
  switch (v) {
    case 0:
    case 1:
    case 2:
    case 3: {
      int t = v;
      // With a negative plane the turning sense is swapped, 5 - 2 = 3 and 5 - 3 = 2. arc.direction
      // below keeps the programmed number.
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
    case 20:
      // Inch input: the program would be cut 25.4 times too small. ("HEIDENHAIN" G20 is no unit code.)
      if (dl != kHeidenhain) s.alarm = kNcAlarmInch;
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
      // Index 1 is the default for G30; a P word later in the line can replace it, so P3 selects
      // index 2.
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
      // The side must be flipped before set_comp_radius, which multiplies the radius by it.
      if (s.plane < 0) s.comp_side = -s.comp_side;
      // "HEIDENHAIN": the entry numbered as the current tool's pocket, not the last D word.
      set_comp_radius(dl == kHeidenhain ? g_current_tool.pocket : s.d_number);
      // Changing side while compensation is already under way keeps its state instead of starting
      // again.
      if (s.comp_state == 0) s.comp_state = 1;
      break;
    case 43:
    case 44:
      if (dl == kFanuc) {
        s.length_sign = v == 43 ? 1 : -1;
        // A new length offset withdraws a cancellation that was still waiting for an axis word.
        s.g49_pending = 0;
        set_length_from_h();
      }
      break;
    case 49:
      if (dl == kFanuc) cancel_length_offset();
      break;
    case 50:
      if (dl == kFanuc && sub == 1) {
        // 501 and 511 mark G50.1 and G51.1, so that word_axis sends the axis words to mirroring
        // and not to a move.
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
        // The current end position is the default scaling centre; axis words in this block replace
        // it axis by axis.
        for (int a = 0; a < 3; ++a) s.scale_center[a] = m.block_end[a];
        if (dl == kFanuc) {
          // Starts with a factor for each axis, which I, J and K can set. A P word switches to one
          // common factor.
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
          // The search begins one character after its argument, hence we - 1. G54.1 P3 gives entry
          // 3 + 6 = 9.
          const char* pp = nc_skip_blanks_expect(we - 1, 'P');
          if (!pp) pp = nc_skip_blanks_expect(we - 1, 'p');
          if (pp) {
            const char* pe = nc_word_end(pp + 1, e);
            entry = nc_parse_int(pp + 1, pe) + 6;
            // The P word is used up here; left in place it would reach word_p and be stored as
            // something else.
            next = pe;
          } else if (sub == 1) {
            entry = 7;
          }
        }
        // Takes effect before the axis words that follow, so they are measured from the new
        // origin.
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
        // A finished plane rotation is replaced by the new one. One about a chosen axis stays, and
        // the new rotation takes the second slot; with both slots used, rot_def is not set and the
        // G68 defines nothing.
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
        // This dialect just remembers the cycle; M99 starts it later at each position.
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
        // The height at which the block starts is kept before this block's words can change
        // anything.
        s.initial_level = m.block_start[tool_axis()];
        s.cycle_incremental = s.incremental;
      }
      break;
    case 80:
      if (dl == kHeidenhain) {
        s.stored_cycle = v;
      } else {
        s.cycle = 80;
        // Inside a cycle the tool-axis word was stored as a depth and not as a position. The next
        // incremental move must count from the height the tool really has.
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

void BlockParser::nurbs(char knot, const char* at) {
  if (g_nc_hooks.read_nurbs_block) {
    // Set only when a reader takes the curve. The epilogue passes the type on and turns the modal
    // motion back to lines.
    s.modal_motion = kNcNurbs;
    g_nc_hooks.read_nurbs_block(knot, at);
  } else {
    nc_warn("NURBS block not simulated");
  }
  stop = true;
}

void BlockParser::select_work_offset(int entry) {
  // The entry indexes the offset tables directly, so a number outside them leaves the old offset
  // active.
  if (entry < 0 || entry >= kWorkCoordCount) {
    nc_warn("work offset number out of range ignored");
    return;
  }
  double origin[3];
  for (int a = 0; a < 3; ++a)
    origin[a] =
        s.g92_shift[a] + g_work_coords.c[0][a] + g_local_shift.c[entry][a] + g_work_coords.c[entry][a];
  for (int a = 0; a < 3; ++a) {
    // Origin plus coordinate must stay the same: from origin 100 to 130, d is -30 and the
    // coordinate 50 becomes 20.
    double d = s.work_origin[a] - origin[a];
    m.block_end[a] += d;
    m.move_end[a] += d;
    s.control_point[a] += d;
    s.last_prog[a] += d;
    s.work_origin[a] = origin[a];
  }
  s.work_offset_index = entry;
}

}  // namespace nc_parser
