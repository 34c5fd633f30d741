#include "nc/motion_generator.h"

#include <cmath>

#include "common/controller_def.h"
#include "common/tool_tables.h"
#include "nc/block_parser.h"
#include "nc/canned_cycles.h"
#include "nc/line_input.h"
#include "nc/nc_hooks.h"
#include "nc/transforms.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

void clear_arc(NcMotion& m) {
  m.arc.sweep = 0;
  m.arc.length = 0;
}

// Moves the block on to the next point of a delivery list.
void deliver_point(NcMotion& m, int type, const double* p) {
  for (int a = 0; a < 3; ++a) {
    m.block_start[a] = m.block_end[a];
    m.block_end[a] = p[a];
  }
  m.type = type;
  m.moved = 1;
  m.delivered = 1;
}

void deliver_rapid_point() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  const double* p = &s.rapid_points[static_cast<size_t>(s.rapid_index) * 3];
  deliver_point(m, kNcRapid, p);
  clear_arc(m);
  if (++s.rapid_index >= s.rapid_count) {
    s.rapid_index = 0;
    s.rapid_count = 0;
  }
}

void deliver_cycle_point() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  CyclePointList& list = s.cycle_points;
  if (s.comp_state != 0) {
    s.feed = s.modal_feed;
    m.generated = 1;
  }
  m.feed = s.feed;
  s.in.motion_line = nc_level_line();
  m.line = s.in.motion_line;
  int i = list.index;
  int type = list.types[static_cast<size_t>(i)];
  deliver_point(m, type, &list.points[static_cast<size_t>(i) * 3]);
  if (type == kNcArcCw || type == kNcArcCcw) {
    for (int a = 0; a < 3; ++a) m.arc.center[a] = list.corner_center[a];
    nc_arc_from_center(m, type, true);
  } else {
    clear_arc(m);
  }
  if (++list.index >= list.count()) list.clear();
  if (list.index == 0) s.g52_switch = 0;
}

// A start-code line: the "EOR" character in the first column, or in the second after a blank.
bool is_start_code(const std::string& line) {
  char eor = g_controller.eor;
  if (eor == ' ' || eor == '\0') return false;
  if (!line.empty() && line[0] == eor) return true;
  return line.size() > 1 && line[0] == ' ' && line[1] == eor;
}

void expand_cycle(const double start[3], const double end[3]) {
  NcState& s = g_nc_state;
  DrillCycleInput in;
  const bool heid = g_controller.nc_dialect == 11;
  in.code = s.cycle;
  for (int a = 0; a < 3; ++a) {
    in.start[a] = start[a];
    in.end[a] = end[a];
  }
  in.depth = heid ? s.stored_param[1] : s.cycle_depth;
  in.r = heid ? s.stored_param[0] : s.r_level;
  in.q = heid ? s.stored_param[2] : s.q_peck;
  in.repeat = s.repeat;
  in.incremental = s.cycle_incremental;
  in.return_mode = s.return_mode;
  in.initial_level = s.initial_level;
  in.osp_level = s.osp_return_level;
  in.axis1 = s.plane_axes[0];
  in.axis2 = s.plane_axes[1];
  in.heidenhain = heid;
  in.clearance =
      (s.cycle >= 0 && s.cycle <= kCycleClearanceLast) ? g_controller.cycle_clearance[s.cycle] : 0.0;
  in.g73_retract = s.osp_cycle_d_g73 >= 0 ? s.osp_cycle_d_g73 : g_controller.g73_retract;
  in.g83_approach = s.osp_cycle_d_g83 >= 0 ? s.osp_cycle_d_g83 : g_controller.g83_retract;
  in.one_feed = s.run_mode == RunMode::skip || s.run_mode == RunMode::result;
  nc_expand_drill_cycle(in, s.cycle_points);
  // A stored cycle runs once per M99; the blocks after it only position.
  if (heid) s.cycle = 80;
  if (s.cycle_points.status == 1) nc_warn("repeated cycle cut short: too many holes in one block");
}

bool split_rapid() {
  NcState& s = g_nc_state;
  if (!g_nc_hooks.g00_split_path) return false;
  int n = g_nc_hooks.g00_split_path();
  if (n <= 0 || static_cast<size_t>(n) * 3 > s.rapid_points.size()) return false;
  s.rapid_count = n;
  s.rapid_index = 0;
  deliver_rapid_point();
  return true;
}

// Compensation is delivered by its own module when installed; without it the programmed path is run.
bool compensation_motion() {
  NcState& s = g_nc_state;
  if (g_nc_hooks.compensation_next_motion) return g_nc_hooks.compensation_next_motion();
  if (!s.comp_warned) {
    nc_warn("cutter radius compensation not simulated: the programmed path is run");
    s.comp_warned = 1;
  }
  s.comp_state = 0;
  return false;
}

}  // namespace

void nc_expand_block_cycle(const double start[3], const double end[3]) {
  NcState& s = g_nc_state;
  if (g_controller.nc_dialect == 1 && s.skip_next_cycle) {
    s.skip_next_cycle = 0;
    s.cycle_points.clear();
    return;
  }
  expand_cycle(start, end);
}

bool nc_block_pending() {
  const NcState& s = g_nc_state;
  return s.cycle_points.index > 0 || s.axis_queue_index > 0 || s.rapid_index > 0 || s.held_corner ||
         s.ref_state == 1;
}

int nc_lookahead_busy() {
  return 0;
}
int nc_lookahead_line_pending() {
  return 0;
}

namespace {

void generate_next_motion() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  // 1. Start of call.
  s.repeat = 1;
  if (s.ref_state == 2) s.ref_state = 0;
  m.start_code_only = 0;
  m.n_word = m.s_word = m.o_word = m.t_value = 0;
  m.moved = 0;
  m.g_code = 0;
  m.generated = 0;
  m.delivered = 0;
  m.arc.sweep = 0;
  m.arc.length = 0;
  m.axis_moved[0] = m.axis_moved[1] = m.axis_moved[2] = 0;
  m.m_code = -1;
  s.g92_block = s.g68_block = 0;
  s.tool_requested = 0;
  // 2. Rapid-path points.
  if (s.rapid_index > 0) {
    deliver_rapid_point();
    return;
  }
  // 3. Compensation tool-axis queue.
  if (s.axis_queue_index > 0) {
    int i = s.axis_queue_index - 1;
    double p[3] = {m.block_end[0], m.block_end[1], m.block_end[2]};
    p[s.plane_axes[2]] = s.axis_queue_value[static_cast<size_t>(i)];
    deliver_point(m, s.axis_queue_type[static_cast<size_t>(i)], p);
    clear_arc(m);
    if (++s.axis_queue_index > s.axis_queue_count) {
      s.axis_queue_index = 0;
      s.axis_queue_count = 0;
    }
    return;
  }
  // 4. Canned-cycle points.
  if (s.cycle_points.index > 0) {
    deliver_cycle_point();
    if (m.type == kNcArcCw || m.type == kNcArcCcw) m.arc_delivered = 1;
    return;
  }
  // 5. Reference return.
  if (s.ref_state == 1) {
    for (int a = 0; a < 3; ++a) m.block_start[a] = m.block_end[a];
    m.type = kNcRapid;
    clear_arc(m);
    if (s.ref_kind == 2) {
      for (int a = 0; a < 3; ++a)
        if (s.g29_given[a]) m.block_end[a] = s.last_prog[a] = s.g29_end[a];
      s.ref_state = 0;
      s.ref_kind = 0;
      m.delivered = 1;
    } else if (s.ref_kind == 1) {
      const auto& rp = g_controller.ref_points[s.ref_point];
      if (rp.defined) {
        s.ref_state = 2;
        const double ref[3] = {rp.x, rp.y, rp.z};
        for (int a = 0; a < 3; ++a)
          if (s.ref_mid_given[a]) m.block_end[a] = s.last_prog[a] = ref[a];
      } else {
        s.ref_state = 0;
        s.ref_kind = 0;
        for (int a = 0; a < 3; ++a)
          if (s.ref_mid_given[a]) m.block_end[a] = s.last_prog[a] = s.start_point[a];
        const int t = 2;
        if (s.ref_mid_given[t] && s.length_sign != 0) {
          m.block_end[t] -= s.length_value;
          s.last_prog[t] = m.block_end[t];
        }
      }
      m.delivered = 1;
    } else {
      s.ref_state = 0;
      m.moved = 0;
      return;
    }
    return;
  }
  // 6. End pending.
  if (s.in.end_state == 1) {
    s.in.end_state = 2;
    return;
  }
  if (s.in.end_state == 2) return;
  // 7. Read a line.
  for (int a = 0; a < 3; ++a) s.ref_mid_given[a] = s.g29_given[a] = 0;
  if (s.comp_state != 2 && !nc_read_line()) return;
  // 8. Start code.
  if (is_start_code(s.in.line)) {
    if (!s.started) {
      s.started = 1;
      m.start_code_only = 1;
    } else if (s.in.level > 0) {
      m.start_code_only = 1;
    } else {
      s.incremental = 0;
      s.in.end_state = s.cycle_points.index > 0 ? 1 : 2;
    }
    return;
  }
  if (!s.started) return;
  // 9. Compensation off.
  if (s.comp_state == 0 || (s.comp_state == 1 && !g_nc_hooks.compensation_next_motion)) {
    // The block belongs to the line it was read from, also when it calls or leaves a subprogram.
    const int line = nc_level_line();
    s.in.motion_line = line;
    nc_parse_block(s.in.line);
    s.in.motion_line = line;
    m.line = line;
    if (s.comp_state == 1 && compensation_motion()) return;
    if (m.type == kNcRapid && s.cycle == 80 && (s.comp_state == 0 || s.comp_radius == 0) && split_rapid())
      return;
    if (s.cycle == 80 || !s.axis_word_seen) {
      if (s.ref_kind == 1 || s.ref_kind == 2) {
        s.ref_state = 1;
        m.type = kNcRapid;
        clear_arc(m);
        for (int a = 0; a < 3; ++a)
          if (s.ref_kind == 1 && s.ref_mid_given[a]) m.block_end[a] = s.ref_mid[a];
        m.moved = 0;
      }
      m.delivered = 1;
    } else {
      nc_expand_block_cycle(m.block_start, m.block_end);
      if (s.cycle_points.count() > 0) {
        s.cycle_points.index = 0;
        const double from[3] = {m.block_start[0], m.block_start[1], m.block_start[2]};
        deliver_cycle_point();
        // The list was just started: a one-point list is already done, otherwise index is 1.
        // Of the cycle only its first point is split, when it is a rapid; its legs come before the rest.
        if (m.type == kNcRapid) {
          const double kept[3] = {m.block_start[0], m.block_start[1], m.block_start[2]};
          for (int a = 0; a < 3; ++a) m.block_start[a] = from[a];
          if (!split_rapid())
            for (int a = 0; a < 3; ++a) m.block_start[a] = kept[a];
        }
      } else {
        m.delivered = 1;
      }
    }
  } else if (!compensation_motion()) {
    // Compensation was switched on but is not simulated: the block runs as programmed.
    const int line = nc_level_line();
    s.in.motion_line = line;
    nc_parse_block(s.in.line);
    s.in.motion_line = line;
    m.line = line;
    m.delivered = 1;
  }
  // 11. Arc delivered.
  if (m.delivered && (m.type == kNcArcCw || m.type == kNcArcCcw)) m.arc_delivered = 1;
  m.feed = s.feed;
}

// True when every number of the delivered motion is finite (in work coordinates, before the transforms).
bool motion_is_finite(const NcMotion& m) {
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(m.block_start[a]) || !std::isfinite(m.block_end[a]) || !std::isfinite(m.arc.center[a]))
      return false;
  }
  return std::isfinite(m.feed) && std::isfinite(m.arc.start_radius) && std::isfinite(m.arc.end_radius) &&
         std::isfinite(m.arc.sweep) && std::isfinite(m.arc.length);
}

}  // namespace

void nc_next_motion() {
  generate_next_motion();
  // Numbers beyond the range of a double (a coordinate summed past it, a scale of such a size) end the run:
  // no position of the tool can be made of them.
  NcState& s = g_nc_state;
  if (s.motion.delivered && s.alarm == kNcAlarmNone && !motion_is_finite(s.motion)) {
    s.alarm = kNcAlarmNumber;
    s.motion.delivered = 0;
  }
}

void nc_reset_state() {
  NcState& s = g_nc_state;
  // Kept over the reset: the in-memory program, the open program, the modal R/centre mode, the
  // "OSP" K distances and the tool of pocket 0 supplied by the comment plug-in.
  NcState fresh;
  fresh.in.index = std::move(s.in.index);
  fresh.in.main_file = s.in.main_file;
  fresh.in.main_first_line = s.in.main_first_line;
  fresh.in.path_reader_open = s.in.path_reader_open;
  fresh.in.nc_path = std::move(s.in.nc_path);
  fresh.in.nc_folder = std::move(s.in.nc_folder);
  fresh.in.stop_mode = s.in.stop_mode;
  for (int i = 1; i <= 4; ++i)
    if (s.in.levels[i].file) std::fclose(s.in.levels[i].file);
  fresh.center_mode = s.center_mode;
  fresh.motion.arc.start_radius = s.motion.arc.start_radius;
  fresh.osp_cycle_d_g73 = s.osp_cycle_d_g73;
  fresh.osp_cycle_d_g83 = s.osp_cycle_d_g83;
  fresh.keep_pocket0 = s.keep_pocket0;
  fresh.run_mode = s.run_mode;
  fresh.check_run = s.check_run;
  double control[3] = {s.control_point[0], s.control_point[1], s.control_point[2]};
  s = std::move(fresh);

  s.programmed_plane = g_controller.initial_plane;
  nc_select_plane();
  s.return_mode = g_controller.return_level;
  nc_update_work_origin();
  if (!s.keep_pocket0 && tool_pocket_valid(0)) {
    ToolTables& t = g_tool_tables;
    t.tools[0] = ToolRecord{};
    t.tools[0].type = -1;
    t.pen[0] = -1;
    t.shift[0] = 0;
    t.arbors[0] = ArborRecord{};
    t.lengths[0] = ToolLengthRecord{};
  }
  for (auto& row : g_local_shift.c) row[0] = row[1] = row[2] = 0;
  s.cycle = 80;
  s.stored_cycle = 80;
  s.decimal_mode = g_controller.decimal_point;
  s.started = (g_controller.eor == ' ' || g_controller.eor == '\0' || g_nc_hooks.read_path) ? 1 : 0;
  for (int a = 0; a < 3; ++a) {
    s.control_point[a] = control[a];
    s.start_point[a] = control[a];
    s.motion.move_end[a] = control[a];
    s.motion.block_end[a] = control[a];
    s.motion.block_start[a] = control[a];
    s.last_prog[a] = control[a];
    s.start_work_origin[a] = s.work_origin[a];
  }
  nc_parser_prepare();
  if (g_nc_hooks.reset) g_nc_hooks.reset();
}
