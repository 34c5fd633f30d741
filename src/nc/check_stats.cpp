/*
 * Turns a run of feed moves, rapids and tool changes into time and length totals, for the whole
 * program and for the current tool. Feed moves gather in one caller-held TimeSegment; a change of
 * feed or a sharp turn times and books what is pending, and the next segment starts at the speed
 * the old one ended with. A flush has to follow the last feed move, or its segment stays out of
 * the totals. Rapids and tool changes are booked at once and leave the pending segment alone.
 */
#include "nc/check_stats.h"

#include <algorithm>
#include <cmath>

#include "nc/rapid_paths.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

double norm(const double v[3]) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Speeds arrive in mm/min and are divided by 60 for time_of_move. Joined moves and arcs have no
// single dominant axis, so they are timed along the path with the X acceleration.
void add_segment_time(NcCheckStats& stats, const TimeModel& model, const TimeSegment& seg, double f_end) {
  double time;
  if (seg.type == 1 && seg.pending == 1) {
    // A single straight move: timed along its dominant axis (ties go to X, then Y).
    double travel[3];
    for (int k = 0; k < 3; ++k) travel[k] = std::fabs(seg.end[k] - seg.start[k]);
    int axis = 0;
    if (travel[1] > travel[axis]) axis = 1;
    if (travel[2] > travel[axis]) axis = 2;
    // Projects the path speeds onto the dominant axis: a move of (30, 40, 0) at 600 mm/min has
    // length 50 and ratio 0.8, so Y is timed over 40 mm at 8 mm/s.
    const double ratio = seg.length > 0 ? travel[axis] / seg.length : 0.0;
    time = time_of_move(travel[axis], seg.start_speed * ratio / 60, seg.feed * ratio / 60, f_end * ratio / 60,
                        model.accel_g[axis]);
  } else {
    time = time_of_move(seg.length, seg.start_speed / 60, seg.feed / 60, f_end / 60, model.accel_g[0]);
  }
  stats.motion_time += time;
  if (seg.feed < model.rapid_feedrate) {
    stats.cutting_time += time;
  } else {
    stats.noncutting_time += time;
  }
  stats.tool().time_s += time;
}

// Times the ended segment and books its length.
void end_segment(NcCheckStats& stats, const TimeModel& model, const TimeSegment& seg, double f_end) {
  add_segment_time(stats, model, seg, f_end);
  stats.feed_length += seg.length;
  if (seg.feed < model.rapid_feedrate) {
    stats.cutting_length += seg.length;
    stats.tool().cutting_length += seg.length;
  } else {
    stats.rapid_rate_length += seg.length;
  }
  stats.tool().total_length += seg.length;
}

void start_segment(TimeSegment& seg, const double from[3], double feed, double start_speed) {
  seg.pending = 0;
  seg.length = 0;
  seg.feed = feed;
  seg.start_speed = start_speed;
  std::copy(from, from + 3, seg.start);
  std::copy(from, from + 3, seg.end);
}

}  // namespace

// The limits start inverted, so the first coordinate compared with them replaces both maximum and
// minimum.
void NcCheckStats::reset_extents() {
  for (int k = 0; k < 3; ++k) {
    path_max[k] = cut_max[k] = tool_max[k] = -9999999.0;
    path_min[k] = cut_min[k] = tool_min[k] = 9999999.0;
  }
}

void NcCheckStats::reset_all(int pocket) {
  // The per-pocket table is sized elsewhere; assigning a fresh object would empty it, so its size
  // is carried over with the flags cleared.
  const std::vector<std::uint8_t> used_size(tool_used.size(), 0);
  *this = NcCheckStats{};
  tool_used = used_size;
  tools.push_back(ToolTimeEntry{pocket, 0, 0, 0});
}

void NcCheckStats::tool_change(int pocket) {
  if (tools.empty()) tools.emplace_back();
  // An entry without time is reused, so two tool changes in a row leave one entry with the later
  // pocket.
  if (tool().time_s > 0 && static_cast<int>(tools.size()) < kCheckToolEntries) tools.emplace_back();
  tool().pocket = pocket;
}

double time_of_move(double length, double v_start, double v_max, double v_end, double accel_g) {
  if (!(length > 0)) return 0.0;
  if (v_start <= 0) v_start = 10;
  if (v_max <= 0) v_max = 10;
  if (v_end <= 0) v_end = 10;
  const double a = accel_g * kMmPerS2PerG;
  if (!(a > 0)) return length / v_max;
  // With a = 1000, 100 mm from 10 through 100 to 10 mm/s: each ramp takes 0.09 s and 4.95 mm,
  // leaving 90.1 mm at full speed, 1.081 s in all.
  const double t_acc = (v_max - v_start) / a;
  const double s_acc = (v_start + v_max) * t_acc / 2;
  const double t_dec = (v_max - v_end) / a;
  const double s_dec = (v_end + v_max) * t_dec / 2;
  if (s_acc + s_dec >= length) {
    // The move is too short to reach v_max. The peak speed follows from both ramps together
    // covering the length: 5 mm with a = 1000 and ends at 10 mm/s peaks at about 71.4 mm/s and
    // takes about 0.123 s.
    const double v = std::sqrt(a * length + v_start * v_start / 2 + v_end * v_end / 2);
    return (v - v_start) / a + (v - v_end) / a;
  }
  return t_acc + t_dec + (length - s_acc - s_dec) / v_max;
}

void time_reset_segment(TimeSegment& seg) {
  seg = TimeSegment{};
}

void time_add_move(NcCheckStats& stats, const TimeModel& model, TimeSegment& seg, int type, double length,
                   const double from[3], const double to[3], const double direction[3], double f) {
  if (seg.pending > 0) {
    const double n1 = norm(direction), n0 = norm(seg.prev_direction);
    bool smooth = false;
    if (n1 > 0 && n0 > 0) {
      double c = (direction[0] * seg.prev_direction[0] + direction[1] * seg.prev_direction[1] +
                  direction[2] * seg.prev_direction[2]) /
                 (n1 * n0);
      // Rounding can push the cosine of parallel directions just past 1, where acos gives NaN and
      // a straight run would be split.
      c = std::clamp(c, -1.0, 1.0);
      smooth = std::acos(c) * kRadToDeg <= model.smooth_angle_deg;
    }
    if (smooth && f == seg.feed) {
      // joins the segment below
    } else {
      // A sharp turn is timed as a stop. A smooth one passes at the lower of the two feeds: 1200
      // followed by 600 ends and starts at 600.
      double f_end = 0, next_start = 0;
      if (smooth && seg.feed > f) {
        f_end = next_start = f;
      } else if (smooth) {
        f_end = next_start = seg.feed;
      }
      end_segment(stats, model, seg, f_end);
      start_segment(seg, from, f, next_start);
    }
  } else {
    start_segment(seg, from, f, seg.start_speed);
  }
  std::copy(to, to + 3, seg.end);
  seg.length += length;
  seg.pending += 1;
  // Holds the type of the latest move; add_segment_time looks at it only when a single move is
  // pending.
  seg.type = type;
  std::copy(direction, direction + 3, seg.prev_direction);
}

void time_flush_segment(NcCheckStats& stats, const TimeModel& model, TimeSegment& seg) {
  if (seg.pending > 0) end_segment(stats, model, seg, 0.0);
  time_reset_segment(seg);
}

void time_add_rapid(NcCheckStats& stats, const TimeModel& model, const double from[3], const double to[3]) {
  double travel[3];
  for (int k = 0; k < 3; ++k) travel[k] = std::fabs(to[k] - from[k]);
  const double length = std::sqrt(travel[0] * travel[0] + travel[1] * travel[1] + travel[2] * travel[2]);
  if (!(length > 0)) return;
  stats.rapid_length += length;
  stats.rapid_rate_length += length;
  int axis = travel[1] > travel[0] ? 1 : 0;
  // The dominant axis alone sets the time, with its own rapid speed and acceleration; travel on
  // the other axes adds none.
  if (travel[2] >= travel[axis]) axis = 2;
  const double time =
      time_of_move(travel[axis], 0, model.rapid_mm_min[axis] / 60, 0, model.rapid_accel_g[axis]);
  stats.extra_time += time;
  stats.noncutting_time += time;
  stats.tool().time_s += time;
  stats.tool().total_length += length;
}

// The change time goes to the program totals but not to a tool entry, so it does not make an entry
// count as used in tool_change.
void time_add_tool_change(NcCheckStats& stats, const TimeModel& model) {
  stats.extra_time += model.tool_change_s;
  stats.noncutting_time += model.tool_change_s;
}
