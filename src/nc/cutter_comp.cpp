/*
 * Shifts the programmed path sideways by the tool radius in the active plane, working one plane
 * move behind the parser because an element's end depends on the one after it. comp_next_motion
 * drives it: the first plane move is held, each later one is offset and joined to the held one,
 * and the held one is then delivered through g_nc_state.motion. Corner moves travel in
 * cycle_points and tool-axis moves of blocks without plane motion in the axis queue. A cancel
 * takes two calls, one for the last offset element and one for the move back to the programmed
 * path. All state sits in g_comp and g_nc_state, so one program can be compensated at a time.
 */
#include "nc/cutter_comp.h"

#include <algorithm>
#include <cmath>

#include "common/controller_def.h"
#include "common/paths.h"
#include "nc/block_parser.h"
#include "nc/line_input.h"
#include "nc/motion_generator.h"

// Keeps, between calls, the programmed end position, the held element in programmed and offset
// form, and a cancel move that waits for delivery.
CompState g_comp;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Tolerance on element parameters, so that a crossing right at an end is not lost to rounding.
constexpr double kParamSlack = 1e-9;
// Lines a cancel search reads at most (bounds the time on a runaway program).
constexpr long kMaxCancelSearchLines = 10000000;

struct Axes {
  int a0, a1, t;
};

Axes axes() {
  const NcState& s = g_nc_state;
  return {s.plane_axes[0], s.plane_axes[1], s.plane_axes[2]};
}

bool is_arc(int type) {
  return type == kNcArcCw || type == kNcArcCcw;
}

// Positive when the second vector lies counterclockwise of the first in the (a0, a1) plane.
double cross2(double x0, double y0, double x1, double y1) {
  return x0 * y1 - y0 * x1;
}

// Copies the block out of the motion record, which the next parse and deliver overwrite. Radii,
// sweep and length are taken for arcs only, and the feed is the one in force at this block.
CompBlockSnapshot snapshot_of(const NcMotion& m) {
  CompBlockSnapshot e;
  e.line = m.line;
  e.type = m.type;
  for (int a = 0; a < 3; ++a) {
    e.start[a] = m.block_start[a];
    e.end[a] = m.block_end[a];
    e.center[a] = m.arc.center[a];
    e.start_vec[a] = m.arc.start_vec[a];
    e.end_vec[a] = m.arc.end_vec[a];
  }
  if (is_arc(m.type)) {
    e.start_radius = m.arc.start_radius;
    e.end_radius = m.arc.end_radius;
    e.sweep = m.arc.sweep;
    e.length = m.arc.length;
  }
  e.feed = g_nc_state.feed;
  return e;
}

// A block moves in the plane when a line's plane travel is at least one increment or an arc has a length.
bool plane_move(const NcMotion& m) {
  const Axes x = axes();
  if (is_arc(m.type)) return m.arc.sweep > 0 && m.arc.length > 0;
  return nc_round_to_increment(m.block_end[x.a0] - m.block_start[x.a0]) != 0 ||
         nc_round_to_increment(m.block_end[x.a1] - m.block_start[x.a1]) != 0;
}

// A canned-cycle block with an axis word: it drills at its position.
bool cycle_block() {
  const NcState& s = g_nc_state;
  return s.cycle != 80 && s.axis_word_seen;
}

bool cancel_requested() {
  // 2 and 4 are the cancelling counterparts of 1 and 3, the states comp_next_motion sets when
  // compensation starts.
  const int st = g_nc_state.comp_state;
  return st == 2 || st == 4;
}

// A start-code line: the "EOR" character in the first column, or in the second after a blank.
bool is_start_code(const std::string& line) {
  const char eor = g_controller.eor;
  if (eor == ' ' || eor == '\0') return false;
  if (!line.empty() && line[0] == eor) return true;
  return line.size() > 1 && line[0] == ' ' && line[1] == eor;
}

// Parses the line at hand as the next programmed block: its start is the previous programmed end, not the
// offset point delivered last.
void parse_current_line() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  std::copy(g_comp.prog_end, g_comp.prog_end + 3, m.block_end);
  nc_parse_block(s.in.line);
  std::copy(m.block_end, m.block_end + 3, g_comp.prog_end);
  m.line = nc_level_line();
}

// Writes an element into the motion record as if it had just been parsed. This replaces block_end
// with an offset point, which is why the programmed position is kept apart in prog_end.
void deliver(const CompBlockSnapshot& e) {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  const Axes x = axes();
  m.type = e.type;
  m.line = e.line;
  s.in.motion_line = e.line;
  bool moved = false;
  for (int a = 0; a < 3; ++a) {
    m.block_start[a] = e.start[a];
    m.block_end[a] = e.end[a];
    if (e.start[a] != e.end[a]) moved = true;
  }
  NcArc& c = m.arc;
  if (is_arc(e.type)) {
    for (int a = 0; a < 3; ++a) {
      c.center[a] = e.center[a];
      c.start_vec[a] = e.start_vec[a];
      c.end_vec[a] = e.end_vec[a];
      c.tool_axis[a] = a == x.t ? 1.0 : 0.0;
    }
    // The centre is put at the start's tool-axis level; a helical rise is passed on separately as
    // tool_travel.
    c.center[x.t] = e.start[x.t];
    c.start_radius = e.start_radius;
    c.end_radius = e.end_radius;
    c.sweep = e.sweep;
    c.length = e.length;
    c.tool_travel = e.end[x.t] - e.start[x.t];
    c.direction = e.type;
    m.arc_delivered = 1;
    // A full circle ends where it starts, so comparing the end points alone would report no
    // motion.
    moved = moved || e.sweep > 0;
  } else {
    // Clears what an earlier arc left in the shared record.
    c.sweep = 0;
    c.length = 0;
  }
  m.feed = e.feed;
  // By now the state holds the feed of a later block, so the element's own feed is put back.
  s.feed = e.feed;
  m.moved = moved ? 1 : 0;
  m.generated = 0;
  m.delivered = 1;
}

void queue_tool_axis(int type, double value) {
  NcState& s = g_nc_state;
  // A count of 0 means the stored moves are used up; they are dropped before a new series starts.
  if (s.axis_queue_count == 0) {
    s.axis_queue_value.clear();
    s.axis_queue_type.clear();
  }
  s.axis_queue_value.push_back(value);
  s.axis_queue_type.push_back(type);
  s.axis_queue_count = static_cast<int>(s.axis_queue_value.size());
}

// A block without plane motion: its tool-axis move waits for the next element.
void hold_tool_axis_move(const NcMotion& m) {
  const Axes x = axes();
  if (m.block_end[x.t] != m.block_start[x.t])
    queue_tool_axis(m.type == kNcRapid ? kNcRapid : kNcLine, m.block_end[x.t]);
}

// Called after an element has been delivered, so that the held tool-axis moves start only then; an
// empty queue stays untouched.
void release_queue() {
  NcState& s = g_nc_state;
  if (s.axis_queue_count > 0) s.axis_queue_index = 1;
}

// Radius vector of p about the arc centre with the sign of the element's radius (unit vector, size).
void radius_at(const CompBlockSnapshot& e, const double p[3], double radius_sign, double vec[3],
               double* radius) {
  const Axes x = axes();
  const double d0 = p[x.a0] - e.center[x.a0], d1 = p[x.a1] - e.center[x.a1];
  const double len = std::hypot(d0, d1);
  for (int a = 0; a < 3; ++a) vec[a] = 0;
  if (len > 0) {
    // Vector and radius change sign together, so their product still leads from the centre to p:
    // for p 3 mm left of the centre and a negative sign, the vector is (1, 0) and the radius -3.
    const double k = radius_sign < 0 ? -1.0 : 1.0;
    vec[x.a0] = k * d0 / len;
    vec[x.a1] = k * d1 / len;
  }
  *radius = radius_sign < 0 ? -len : len;
}

// The angle from the arc's start to p in its direction, as a fraction of its sweep.
double arc_param(const CompBlockSnapshot& e, const double p[3]) {
  const Axes x = axes();
  const double s0 = e.start[x.a0] - e.center[x.a0], s1 = e.start[x.a1] - e.center[x.a1];
  const double p0 = p[x.a0] - e.center[x.a0], p1 = p[x.a1] - e.center[x.a1];
  // atan2 gives the counterclockwise angle from start to p; it is mirrored for a clockwise arc and
  // brought into 0 to a full turn.
  double angle = std::atan2(cross2(s0, s1, p0, p1), s0 * p0 + s1 * p1);
  if (e.type == kNcArcCw) angle = -angle;
  if (angle < 0) angle += kTwoPi;
  // Points outside the arc are split halfway through the gap. With a 90 degree sweep a full turn
  // is 4, so a point 1 degree before the start first gives 3.99, which exceeds 2.5 and becomes
  // -0.01 instead of lying far past the end. The sweep must be above 0.
  const double full = kTwoPi / e.sweep;
  double t = angle / e.sweep;
  if (t > (full + 1) / 2) t -= full;
  return t;
}

bool in_unit(double t) {
  return t >= -kParamSlack && t <= 1 + kParamSlack;
}

// Position of p along the element, 0 at its start and 1 at its end; for a line this is the
// projection onto it. A line without plane length gives -1, which in_unit refuses.
double element_param(const CompBlockSnapshot& e, const double p[3]) {
  const Axes x = axes();
  if (is_arc(e.type)) return arc_param(e, p);
  const double d0 = e.end[x.a0] - e.start[x.a0], d1 = e.end[x.a1] - e.start[x.a1];
  const double len2 = d0 * d0 + d1 * d1;
  if (len2 == 0) return -1;
  return ((p[x.a0] - e.start[x.a0]) * d0 + (p[x.a1] - e.start[x.a1]) * d1) / len2;
}

// Circle of an offset arc in the plane: centre and size of the radius.
double arc_size(const CompBlockSnapshot& e) {
  const Axes x = axes();
  return std::hypot(e.start[x.a0] - e.center[x.a0], e.start[x.a1] - e.center[x.a1]);
}

// Candidate points (plane coordinates) of two infinite lines / circles.
int line_line(const CompBlockSnapshot& e1, const CompBlockSnapshot& e2, double out[2][2]) {
  const Axes x = axes();
  const double d10 = e1.end[x.a0] - e1.start[x.a0], d11 = e1.end[x.a1] - e1.start[x.a1];
  const double d20 = e2.end[x.a0] - e2.start[x.a0], d21 = e2.end[x.a1] - e2.start[x.a1];
  const double den = cross2(d10, d11, d20, d21);
  if (den == 0) return -2;
  const double w0 = e2.start[x.a0] - e1.start[x.a0], w1 = e2.start[x.a1] - e1.start[x.a1];
  // Example: a line from (0, 0) to (10, 0) and one from (4, -2) to (4, 2) give den 40 and t1 = 16
  // / 40 = 0.4, the point (4, 0).
  const double t1 = cross2(w0, w1, d20, d21) / den;
  out[0][0] = e1.start[x.a0] + t1 * d10;
  out[0][1] = e1.start[x.a1] + t1 * d11;
  return 1;
}

int line_circle(const CompBlockSnapshot& line, const CompBlockSnapshot& arc, double out[2][2]) {
  const Axes x = axes();
  const double d0 = line.end[x.a0] - line.start[x.a0], d1 = line.end[x.a1] - line.start[x.a1];
  const double len2 = d0 * d0 + d1 * d1;
  if (len2 == 0) return -2;
  const double c0 = arc.center[x.a0], c1 = arc.center[x.a1];
  // Foot of the perpendicular from the centre onto the line; the crossings lie evenly on both
  // sides of it.
  const double t0 = ((c0 - line.start[x.a0]) * d0 + (c1 - line.start[x.a1]) * d1) / len2;
  const double f0 = line.start[x.a0] + t0 * d0, f1 = line.start[x.a1] + t0 * d1;
  const double dist = std::hypot(c0 - f0, c1 - f1);
  const double r = arc_size(arc);
  if (dist > r) return 0;
  // Half the chord as a fraction of the line's length. For a line from (0, 0) to (10, 0) and a
  // circle of radius 5 about (5, 3), the distance is 3, the half chord 4 and h 0.4, giving (1, 0)
  // and (9, 0).
  const double h = std::sqrt(std::max(0.0, r * r - dist * dist)) / std::sqrt(len2);
  out[0][0] = f0 - h * d0;
  out[0][1] = f1 - h * d1;
  out[1][0] = f0 + h * d0;
  out[1][1] = f1 + h * d1;
  return h == 0 ? 1 : 2;
}

int circle_circle(const CompBlockSnapshot& e1, const CompBlockSnapshot& e2, double out[2][2]) {
  const Axes x = axes();
  const double c10 = e1.center[x.a0], c11 = e1.center[x.a1];
  const double dx = e2.center[x.a0] - c10, dy = e2.center[x.a1] - c11;
  const double d = std::hypot(dx, dy);
  const double r1 = arc_size(e1), r2 = arc_size(e2);
  // Concentric circles have no single crossing, even when their radii are equal.
  if (d == 0) return -2;
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return 0;
  // Distance from the first centre to the common chord; h is half that chord. Two circles of
  // radius 5 with centres at (0, 0) and (8, 0) give a = 4 and h = 3, so the points (4, 3) and (4,
  // -3).
  const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
  const double m0 = c10 + a * dx / d, m1 = c11 + a * dy / d;
  out[0][0] = m0 - h * dy / d;
  out[0][1] = m1 + h * dx / d;
  out[1][0] = m0 + h * dy / d;
  out[1][1] = m1 - h * dx / d;
  return h == 0 ? 1 : 2;
}

// The parameter of an arc is a fraction of its sweep, so sweep and length shrink by the same
// factor.
void set_length_after_cut(CompBlockSnapshot& e, double fraction) {
  e.sweep *= fraction;
  e.length *= fraction;
}

// Opened at the first entry and kept open, so the heading is written once per list. Returns null
// when the file cannot be opened.
FILE* open_alarm_list() {
  CompState& c = g_comp;
  if (!c.alarm_file) {
    c.alarm_file = file_open_write(false, c.alarm_path, {}, false);
    if (c.alarm_file) std::fputs("<<< ALARM INFORMATION >>>\n--------------", c.alarm_file);
  }
  return c.alarm_file;
}

// Offset elements that do not meet: the move is marked and, with "LIST" or "OPEN", listed.
void radius_alarm_entry() {
  const NcState& s = g_nc_state;
  if (!g_controller.radius_check || s.check_run) return;
  // The mark is set before the output setting is looked at, so it also appears when nothing is
  // listed.
  g_comp.radius_alarm_pending = 1;
  if (g_controller.radius_check_output == 0) return;
  FILE* f = open_alarm_list();
  if (!f) return;
  std::fprintf(f, "\nINTERFERENCE IN RADIUS(%.3f) OFFSET\n", s.comp_radius);
  std::fprintf(f, "%d:%s", s.in.nc_line, s.in.line.c_str());
  std::fflush(f);
}

// Joins the previous and the current offset element at their corner; corner moves go to list.
void join_corner(CyclePointList& list) {
  NcState& s = g_nc_state;
  CompState& c = g_comp;
  const Axes x = axes();
  const double r = s.comp_radius;
  // Judged on the programmed elements: the offset ones may already be trimmed at their other
  // corner. 1 means the offset ends stand apart and a move around the corner is needed.
  c.corner_decision = comp_corner_side(c.prev_prog, c.cur_prog, r);
  double from[3], to[3];
  std::copy(c.prev_off.end, c.prev_off.end + 3, from);
  std::copy(c.cur_off.start, c.cur_off.start + 3, to);
  if (c.corner_decision) {
    // A positive radius offsets to the left, so its outside corners are right turns and the tool
    // rounds them clockwise.
    const int direction = r > 0 ? kNcArcCw : kNcArcCcw;
    double centre[3];
    std::copy(c.prev_prog.end, c.prev_prog.end + 3, centre);
    centre[x.t] = from[x.t];
    // With corner_arc set the corner stays a true arc with its centre; otherwise it is replaced by
    // straight moves along the tangents. The request holds for one corner, whichever way this
    // method is left.
    if (s.corner_arc) {
      list.add(direction, to);
      std::copy(centre, centre + 3, list.corner_center);
    } else {
      int status = 0;
      nc_arc_corner_points(direction, from, to, centre, std::fabs(r), x.a0, x.a1, list, &status);
      // The corner runs at the tool-axis position the queued moves reached.
      for (int i = 1; i < list.count(); ++i) list.points[static_cast<size_t>(i) * 3 + x.t] = to[x.t];
    }
    s.corner_arc = 0;
    return;
  }
  s.corner_arc = 0;
  // Ends within the same increment, as after a tangential transition, need neither trimming nor a
  // corner move.
  if (nc_round_to_increment(from[x.a0]) == nc_round_to_increment(to[x.a0]) &&
      nc_round_to_increment(from[x.a1]) == nc_round_to_increment(to[x.a1]))
    return;
  const CompIntersection hit = radcomp_intersect(c.prev_off, c.cur_off, x.a0, x.a1, x.t);
  // With exactly one crossing, both elements are cut back to it. The two points agree in the plane
  // but may differ in tool-axis height, so each element gets its own.
  if (hit.count == 1) {
    CompBlockSnapshot& p = c.prev_off;
    CompBlockSnapshot& q = c.cur_off;
    std::copy(hit.p1[0], hit.p1[0] + 3, p.end);
    std::copy(hit.p2[0], hit.p2[0] + 3, q.start);
    if (is_arc(p.type)) {
      set_length_after_cut(p, hit.t1[0]);
      // Needs the new end point, so it runs after the cut; the old radius supplies the sign.
      radius_at(p, p.end, p.end_radius, p.end_vec, &p.end_radius);
    }
    if (is_arc(q.type)) {
      // t2 counts from the start, so what remains is the rest: a crossing at 0.25 leaves 0.75 of
      // the arc.
      set_length_after_cut(q, 1 - hit.t2[0]);
      radius_at(q, q.start, q.start_radius, q.start_vec, &q.start_radius);
    }
    return;
  }
  // With no crossing or two of them, a straight move bridges the gap. Up to 0.01 on both plane
  // axes this happens without an alarm entry.
  list.add(kNcLine, to);
  if (std::fabs(to[x.a0] - from[x.a0]) > 0.01 || std::fabs(to[x.a1] - from[x.a1]) > 0.01)
    radius_alarm_entry();
}

// The canned cycle of the cancel element goes on after the cancel move, which stands for its positioning
// point (put first when the hole is at the programmed position, which needs none).
void continue_cycle(const double at[3]) {
  CyclePointList& list = g_nc_state.cycle_points;
  if (list.count() == 0 || !std::equal(at, at + 3, list.points.begin())) {
    list.types.insert(list.types.begin(), kNcRapid);
    list.points.insert(list.points.begin(), at, at + 3);
  }
  // Point 0 is the cancel move that has just been delivered, so the cycle resumes at index 1; a
  // list holding nothing else is finished.
  if (list.count() > 1) {
    list.index = 1;
  } else {
    list.clear();
  }
}

// Leaves compensation: nothing pending, state off.
void finish() {
  g_comp.phase = 0;
  g_comp.startup = 0;
  g_comp.cancel_ready = 0;
  g_comp.cancel_cycle = 0;
  g_nc_state.comp_state = 0;
}

// True when the parsed line moves in the plane or drills. False on an alarm, at the program end,
// after 64 reads in a row without a line, or at the line limit; only the program end sets
// end_after.
bool seek_lines(int* end_after) {
  NcState& s = g_nc_state;
  for (long lines = 0, idle = 0; idle < 64 && lines < kMaxCancelSearchLines; ++lines) {
    if (!nc_read_line()) {
      if (s.alarm > 0) return false;
      if (s.in.end_state != 0) {
        *end_after = 1;
        // The end is taken back here and raised again by comp_next_motion once the cancel move is
        // out, so that it does not overtake that move.
        s.in.end_state = 0;
        return false;
      }
      ++idle;
      continue;
    }
    idle = 0;
    if (is_start_code(s.in.line)) {
      // Inside a subprogram a start-code line is skipped; at the main level it ends the program.
      if (s.in.level > 0) continue;
      *end_after = 1;
      return false;
    }
    parse_current_line();
    if (s.alarm > 0) return false;
    if (plane_move(s.motion) || cycle_block()) return true;
    hold_tool_axis_move(s.motion);
  }
  return false;
}

// Reads on from a G40 block without plane motion to the element that carries the cancel; tool-axis moves
// on the way are queued. False when the program ends first (the cancel then runs to the last position).
bool seek_cancel_element(int* end_after) {
  NcState& s = g_nc_state;
  // Line input holds the look-ahead lines back while a "PRE READ" cancel is pending: read as without it.
  const int state = s.comp_state;
  s.comp_state = 2;
  const bool found = seek_lines(end_after);
  s.comp_state = state;
  return found;
}

// The block just parsed, while an element is pending.
bool next_element() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  CompState& c = g_comp;
  const double r = s.comp_radius;
  const bool plane = plane_move(m);
  if (cancel_requested()) {
    int end_after = 0;
    // With only_g40 at 2 the G40 block itself carries the cancel, even without plane motion.
    bool found = plane || cycle_block() || g_controller.only_g40 == 2;
    if (!found) {
      // The G40 block's own tool-axis move runs before the cancel move, like those met while seeking.
      hold_tool_axis_move(m);
      found = seek_cancel_element(&end_after);
    }
    CompBlockSnapshot e;
    // Evaluated after the search, because the element found may be a later block than the one with
    // G40.
    c.cancel_cycle = found && cycle_block() ? 1 : 0;
    if (found) {
      e = snapshot_of(m);
      if (c.cancel_cycle) {
        // The cancel move is the cycle's positioning move; its points follow it.
        nc_expand_block_cycle(e.start, e.end);
        e.type = kNcRapid;
        // Positioning stays at the starting height; the cycle's own points take care of the depth.
        e.end[axes().t] = e.start[axes().t];
      }
    } else {
      // No element was found: a line of zero length at the last programmed point. Offsetting it in
      // mode 2 moves its start to the last offset end, which makes it the move back to the
      // programmed path.
      e.type = kNcLine;
      e.line = nc_level_line();
      e.feed = s.modal_feed;
      std::copy(c.prog_end, c.prog_end + 3, e.start);
      std::copy(c.prog_end, c.prog_end + 3, e.end);
    }
    // The cancel starts exactly where the last offset element ends, so no corner is joined between
    // them.
    c.cancel_off = comp_offset_element(e, 2, r, c.cur_off.end);
    // 1 means a cancel move is waiting, 2 that the program also ends after it.
    c.cancel_ready = 1 + end_after;
    deliver(c.cur_off);
    release_queue();
    return true;
  }
  if (!plane) {
    hold_tool_axis_move(m);
    // Tells that this call produced no motion; the held element keeps waiting for its successor.
    m.delivered = 0;
    return true;
  }
  const CompBlockSnapshot e = snapshot_of(m);
  c.radius_alarm_pending = 0;  // the mark belongs to the corner being joined now
  c.live_off = comp_offset_element(e, 1, r, nullptr);
  // The held element moves to the previous place before the new one replaces it; join_corner and
  // the delivery below work on this pair.
  c.prev_prog = c.cur_prog;
  c.prev_off = c.cur_off;
  c.cur_prog = e;
  c.cur_off = c.live_off;
  CyclePointList& list = s.cycle_points;
  list.clear();
  list.add(kNcLine, c.prev_off.end);  // placeholder: the delivery starts at index 1
  if (c.startup) {
    // The start-up element ends where the first offset element starts.
    CompBlockSnapshot& p = c.prev_off;
    const Axes x = axes();
    p.end[x.a0] = c.cur_off.start[x.a0];
    p.end[x.a1] = c.cur_off.start[x.a1];
    // A radius of 0 carries no sign, so it is taken as positive.
    if (is_arc(p.type)) radius_at(p, p.end, p.end_radius == 0 ? 1.0 : p.end_radius, p.end_vec, &p.end_radius);
    c.startup = 0;
  } else {
    join_corner(list);
  }
  // Delivered only after the join, which may have moved this element's end.
  deliver(c.prev_off);
  release_queue();
  if (list.count() > 1) {
    list.index = 1;
  } else {
    list.clear();
  }
  return true;
}

}  // namespace

// Mode 0 offsets only the end (start-up), mode 1 both ends, mode 2 only the start (cancel). A
// positive r lies to the left of the travel. In mode 2 a line takes its start from from_end, if
// given, instead of its own normal.
CompBlockSnapshot comp_offset_element(const CompBlockSnapshot& e, int mode, double r,
                                      const double from_end[3]) {
  const Axes x = axes();
  CompBlockSnapshot o = e;
  if (!is_arc(e.type)) {
    const double d0 = e.end[x.a0] - e.start[x.a0], d1 = e.end[x.a1] - e.start[x.a1];
    const double len = std::hypot(d0, d1);
    // A zero-length element has no direction: it is not offset.
    const float k = len > 0 ? static_cast<float>(r / len) : 0.0f;
    // The left-hand normal scaled to r: a line along (10, 0) with r = 2 gives k = 0.2 and the
    // shift (0, 2). It is held in single precision, so offset points agree only to rounding.
    const double n0 = static_cast<float>(-d1 * k), n1 = static_cast<float>(d0 * k);
    if (mode == 2) {
      if (from_end) {
        o.start[x.a0] = from_end[x.a0];
        o.start[x.a1] = from_end[x.a1];
      }
      return o;
    }
    if (mode == 1) {
      o.start[x.a0] += n0;
      o.start[x.a1] += n1;
    }
    o.end[x.a0] += n0;
    o.end[x.a1] += n1;
    return o;
  }
  // Left of a clockwise arc is away from the centre, left of a counterclockwise one towards it. A
  // counterclockwise radius of 10 becomes 7 with r = 3 and -2 with r = 12, where the point has
  // passed the centre.
  const double sgn = e.type == kNcArcCw ? r : -r;
  if (mode != 0) {
    o.start_radius = e.start_radius + sgn;
    o.start[x.a0] = e.start[x.a0] + sgn * e.start_vec[x.a0];
    o.start[x.a1] = e.start[x.a1] + sgn * e.start_vec[x.a1];
  }
  if (mode != 2) {
    o.end_radius = e.end_radius + sgn;
    o.end[x.a0] = e.end[x.a0] + sgn * e.end_vec[x.a0];
    o.end[x.a1] = e.end[x.a1] + sgn * e.end_vec[x.a1];
  }
  // Scales the length by the mean of the two offset radii, since modes 0 and 2 change only one of
  // them. A radius of 10 offset to 7 at one end uses 8.5, so 85 % of the length.
  if (e.start_radius > 0) {
    o.length = std::fabs(o.start_radius + o.end_radius) * e.length / e.start_radius / 2;
  } else {
    o.length = std::fabs(o.start_radius + o.end_radius) * e.sweep / 2;
  }
  // On the inside of an arc the tool centre travels less than the contour, so its feed drops in
  // proportion: 500 at radius 10 becomes 350 at an offset radius of 7.
  if (mode != 0 && g_controller.concave_arc_feed && sgn < 0 && e.start_radius > 0 &&
      std::fabs(o.start_radius) * g_controller.nc_unit > 1.0) {
    o.feed = std::max(0.0, std::fabs(o.start_radius) * e.feed / e.start_radius);
  }
  // A negative radius means the offset is larger than the arc. Rounding first lets a radius a hair
  // below 0 pass. The element is still returned; the alarm is what reports the condition.
  if (g_controller.check_reverse_arc &&
      (nc_round_to_increment(o.start_radius) < 0 || nc_round_to_increment(o.end_radius) < 0)) {
    g_nc_state.alarm = kNcAlarmOverOffset;
  }
  return o;
}

// Compares the direction at the end of prev with that at the start of cur; for arcs it is the
// tangent, the radius vector turned by 90 degrees. Returns 1 when the path turns away from the
// offset side: with r = 2, going along (10, 0) and then (0, -10) gives z = -100, so 1. Parallel
// directions give 0.
int comp_corner_side(const CompBlockSnapshot& prev, const CompBlockSnapshot& cur, double r) {
  const Axes x = axes();
  double p0, p1, c0, c1;
  if (prev.type == kNcArcCw) {
    p0 = prev.end_vec[x.a1], p1 = -prev.end_vec[x.a0];
  } else if (prev.type == kNcArcCcw) {
    p0 = -prev.end_vec[x.a1], p1 = prev.end_vec[x.a0];
  } else {
    p0 = prev.end[x.a0] - prev.start[x.a0], p1 = prev.end[x.a1] - prev.start[x.a1];
  }
  if (cur.type == kNcArcCw) {
    c0 = cur.start_vec[x.a1], c1 = -cur.start_vec[x.a0];
  } else if (cur.type == kNcArcCcw) {
    c0 = -cur.start_vec[x.a1], c1 = cur.start_vec[x.a0];
  } else {
    c0 = cur.end[x.a0] - cur.start[x.a0], c1 = cur.end[x.a1] - cur.start[x.a1];
  }
  const double z = cross2(p0, p1, c0, c1);
  return (r < 0 && z > 0) || (r > 0 && z < 0) ? 1 : 0;
}

// Replaces an arc around a corner by straight moves along its tangents, outside the arc. Points
// are appended to list and the last one is end; status 1 tells that a single line was enough.
void nc_arc_corner_points(int direction, const double start[3], const double end[3], const double centre[3],
                          double radius, int a0, int a1, CyclePointList& list, int* status) {
  *status = 0;
  const double gap = std::fabs(end[a0] - start[a0]) + std::fabs(end[a1] - start[a1]);
  const double s0 = start[a0] - centre[a0], s1 = start[a1] - centre[a1];
  const double e0 = end[a0] - centre[a0], e1 = end[a1] - centre[a1];
  const double ls = std::hypot(s0, s1), le = std::hypot(e0, e1);
  if (gap < 0.001 || ls == 0 || le == 0) {
    *status = 1;
    list.add(kNcLine, end);
    return;
  }
  const double u0 = s0 / ls, u1 = s1 / ls, v0 = e0 / le, v1 = e1 / le;
  double theta = std::acos(std::clamp(u0 * v0 + u1 * v1, -1.0, 1.0));
  const double cr = cross2(u0, u1, v0, v1);
  // acos gives the smaller angle between the radii; when the given direction runs the other way
  // round, the rest of the full turn is meant.
  if ((direction == kNcArcCw && cr > 0) || (direction == kNcArcCcw && cr < 0)) theta = kTwoPi - theta;
  if (theta == 0) {
    *status = 1;
    list.add(kNcLine, end);
    return;
  }
  // Travel directions on the arc at its start and its end.
  const double k = direction == kNcArcCw ? 1.0 : -1.0;
  const double ts0 = k * u1, ts1 = -k * u0, te0 = k * v1, te1 = -k * v0;
  double p[3] = {start[0], start[1], start[2]};
  // Beyond 90 degrees the tangents cross far out or not at all, so each is followed for one radius
  // and the two points are connected. A clockwise half turn of radius 5 from (0, 5) to (0, -5)
  // passes (5, 5) and (5, -5).
  if (theta > kHalfPi) {
    p[a0] = start[a0] + radius * ts0;
    p[a1] = start[a1] + radius * ts1;
    list.add(kNcLine, p);
    double q[3] = {end[0], end[1], end[2]};
    q[a0] = end[a0] - radius * te0;
    q[a1] = end[a1] - radius * te1;
    if (q[a0] != p[a0] || q[a1] != p[a1]) list.add(kNcLine, q);
  } else {
    // Distance from the start to the crossing of both tangents. A quarter turn of radius 5 from
    // (0, 5) to (5, 0) gives f = 5 and the corner point (5, 5).
    const double f = std::tan(theta / 2) * radius;
    p[a0] = start[a0] + f * ts0;
    p[a1] = start[a1] + f * ts1;
    list.add(kNcLine, p);
  }
  list.add(kNcLine, end);
}

// Finds the crossings that lie on both elements. Status 0 means at least one, -1 none within them,
// -2 that the pair defines none. Parameters t1 and t2 tell how far along each element a crossing
// lies.
CompIntersection radcomp_intersect(const CompBlockSnapshot& e1, const CompBlockSnapshot& e2, int a0, int a1,
                                   int tool_axis) {
  CompIntersection out;
  double cand[2][2] = {};
  int n;
  const bool arc1 = is_arc(e1.type), arc2 = is_arc(e2.type);
  // A sweep of 0 would be a divisor in arc_param.
  if ((arc1 && !(e1.sweep > 0)) || (arc2 && !(e2.sweep > 0))) {
    out.status = -2;
    return out;
  }
  if (!arc1 && !arc2) {
    n = line_line(e1, e2, cand);
  } else if (!arc1) {
    n = line_circle(e1, e2, cand);
  } else if (!arc2) {
    n = line_circle(e2, e1, cand);
  } else {
    n = circle_circle(e1, e2, cand);
  }
  if (n < 0) {
    out.status = -2;
    return out;
  }
  out.status = -1;
  for (int i = 0; i < n; ++i) {
    double p[3] = {0, 0, 0};
    p[a0] = cand[i][0];
    p[a1] = cand[i][1];
    const double t1 = element_param(e1, p), t2 = element_param(e2, p);
    if (!in_unit(t1) || !in_unit(t2)) continue;
    if (out.count == 1 && out.t1[0] == t1 && out.t2[0] == t2) continue;
    const int k = out.count++;
    // A parameter accepted within the slack is brought back to 0 to 1, so that trimming cannot
    // lengthen an element.
    out.t1[k] = std::clamp(t1, 0.0, 1.0);
    out.t2[k] = std::clamp(t2, 0.0, 1.0);
    for (int a = 0; a < 3; ++a) out.p1[k][a] = out.p2[k][a] = p[a];
    // Each element has its own height at the crossing, interpolated between its ends.
    out.p1[k][tool_axis] = e1.start[tool_axis] + out.t1[k] * (e1.end[tool_axis] - e1.start[tool_axis]);
    out.p2[k][tool_axis] = e2.start[tool_axis] + out.t2[k] * (e2.end[tool_axis] - e2.start[tool_axis]);
    out.status = 0;
  }
  if (n == 1 && out.count == 0 && !arc1 && !arc2) {
    // The crossing of the two lines lies outside them: still computed.
    for (int a = 0; a < 3; ++a) out.p1[0][a] = out.p2[0][a] = 0;
    // count stays 0 and status -1, so join_corner does not trim to this point.
    out.p1[0][a0] = out.p2[0][a0] = cand[0][0];
    out.p1[0][a1] = out.p2[0][a1] = cand[0][1];
  }
  return out;
}

// One step of compensation. Phase 0 is off, 1 waits for the first plane move, 2 holds an element.
// The result is true on all paths; whether a motion came out is told by motion.delivered.
bool comp_next_motion() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  CompState& c = g_comp;
  if (c.phase == 0) {
    // The block that switched compensation on has just been parsed.
    c.phase = 1;
    c.startup = 0;
    c.cancel_ready = 0;
    std::copy(m.block_end, m.block_end + 3, c.prog_end);
    s.comp_state = g_controller.pre_read > 0 ? 3 : 1;
  } else if (c.cancel_ready) {
    // This call reads no line: it puts out the cancel move prepared by next_element.
    const int end_after = c.cancel_ready == 2;
    deliver(c.cancel_off);
    // Has to come before finish, which clears cancel_cycle.
    if (c.cancel_cycle) continue_cycle(c.cancel_off.end);
    finish();
    if (end_after) {
      s.incremental = 0;
      s.in.end_state = 1;
    }
    return true;
  } else if (!cancel_requested()) {
    // With a cancel already requested no further line is parsed; the block in the motion record is
    // used as it stands.
    parse_current_line();
  }
  if (c.phase == 1) {
    // Cancelled before a plane move came: nothing has been offset, so the block runs as
    // programmed.
    if (cancel_requested() || s.comp_state == 0) {
      finish();
      m.delivered = 1;
      return true;
    }
    if (!plane_move(m)) {
      // Nothing to offset yet: the block runs as programmed.
      m.delivered = 1;
      return true;
    }
    c.cur_prog = snapshot_of(m);
    // Mode 0 leaves the start where the tool stands, so the tool moves onto the offset path in the
    // course of this element. next_element replaces its end once the following start is known.
    c.cur_off = comp_offset_element(c.cur_prog, 0, s.comp_radius, nullptr);
    c.phase = 2;
    c.startup = 1;
    m.delivered = 0;
    return true;
  }
  return next_element();
}

void comp_reset() {
  CompState& c = g_comp;
  // Closed before the state is overwritten, which would lose the handle. The list path survives
  // the reset.
  if (c.alarm_file) std::fclose(c.alarm_file);
  const std::string path = c.alarm_path;
  c = CompState{};
  c.alarm_path = path;
}

// Closes the list and clears the alarm mark. True only when a list was written and the output
// setting is 2; a second call gives false, as the handle is gone.
bool nc_close_alarm_list() {
  CompState& c = g_comp;
  const bool written = c.alarm_file != nullptr;
  if (c.alarm_file) std::fclose(c.alarm_file);
  c.alarm_file = nullptr;
  c.radius_alarm_pending = 0;
  return written && g_controller.radius_check_output == 2;
}
