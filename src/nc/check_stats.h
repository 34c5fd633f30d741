#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What a check run collects (lengths in mm, times in s, coordinates in machine coordinates), and the
// machining-time estimate: consecutive feed moves of equal feed whose direction turns by less than the
// smooth angle are joined into one segment timed as a whole with trapezoidal or triangular speed profiles.

// One tool's share of a program.
struct ToolTimeEntry {
  int pocket = 0;
  double time_s = 0;
  double cutting_length = 0;
  double total_length = 0;
};

constexpr int kCheckToolEntries = 200;

struct NcCheckStats {
  double path_max[3], path_min[3];
  double cut_max[3], cut_min[3];
  double tool_max[3], tool_min[3];   // tool envelope: the cutting extents widened by the tool radius in X, Y
  double rapid_length = 0;           // G00 moves
  double rapid_rate_length = 0;      // G00 moves and feed segments at or above the rapid feedrate
  double feed_length = 0;            // all feed segments
  double cutting_length = 0;         // feed segments below the rapid feedrate
  double motion_time = 0;            // timed feed segments and cutting dwells
  double extra_time = 0;             // rapids, tool changes, dwells outside feed moves
  double cutting_time = 0;           // feed segments below the rapid feedrate and cutting dwells
  double noncutting_time = 0;        // rapids, tool changes, fast feed segments, other dwells
  std::vector<ToolTimeEntry> tools;  // at most kCheckToolEntries; the last one is current
  double f_max = 0, f_max_cut = 0, f_min = 9999999.0, s_max = -9999999.0;
  int lines_read = 0;
  std::vector<std::uint8_t> tool_used;  // per pocket
  std::array<std::uint8_t, 1000> d_used{}, h_used{};
  std::array<std::uint8_t, 200> g_used{}, m_used{};

  NcCheckStats() { reset_extents(); }
  void reset_extents();
  // Clears everything Check Data collects and opens the first tool entry for pocket.
  void reset_all(int pocket);
  // The current tool entry.
  ToolTimeEntry& tool() {
    if (tools.empty()) tools.emplace_back();
    return tools.back();
  }
  // A tool change to pocket: opens a new entry when the current one has time (the last entry takes the
  // time of any tools beyond the table) and records the pocket.
  void tool_change(int pocket);
};

// Machine and controller values the estimate uses.
struct TimeModel {
  double accel_g[3] = {0.3, 0.3, 0.3};             // "ACCELERATION(X)".. in G
  double rapid_mm_min[3] = {10000, 10000, 10000};  // "RAPID(X)"..
  double rapid_accel_g[3] = {0.1, 0.1, 0.1};       // "RAPID ACCELERATION(X)"..
  double tool_change_s = 1.0;                      // "TOOL CHANGE TIME"
  double rapid_feedrate = 999999999.0;             // feeds at or above this count as rapid
  double smooth_angle_deg = 2.0;                   // "SMOOTH ANGLE"
};

// The feed segment being accumulated.
struct TimeSegment {
  int pending = 0;
  int type = 0;
  double feed = 0;         // mm/min
  double start_speed = 0;  // mm/min
  double length = 0;
  double start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
  double prev_direction[3] = {0, 0, 0};
};

// Seconds for one move of length mm from v_start through v_max to v_end (mm/s) with the acceleration in G;
// a speed of 0 counts as 10 mm/s. A length, rate or acceleration of 0 or below gives a time at constant
// speed (or 0), never a division by zero.
double time_of_move(double length, double v_start, double v_max, double v_end, double accel_g);

// Clears the accumulator (nothing pending, start speed 0).
void time_reset_segment(TimeSegment& seg);

// Adds a feed move (type 1 line, 2/3 arc, 132 NURBS) from `from` to `to` of the given length and feed. Arcs
// and NURBS pass a zero direction, so they never join a following move.
void time_add_move(NcCheckStats& stats, const TimeModel& model, TimeSegment& seg, int type, double length,
                   const double from[3], const double to[3], const double direction[3], double feed_mm_min);

// Closes the pending segment with end speed 0, then resets the accumulator.
void time_flush_segment(NcCheckStats& stats, const TimeModel& model, TimeSegment& seg);

// Times a rapid move along its dominant axis (Z wins ties with X or Y, X wins a tie with Y) and adds it.
void time_add_rapid(NcCheckStats& stats, const TimeModel& model, const double from[3], const double to[3]);

// Adds a tool change time.
void time_add_tool_change(NcCheckStats& stats, const TimeModel& model);
