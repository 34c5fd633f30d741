#pragma once

#include <cstdio>
#include <string>

#include "nc/nc_state.h"

// Cutter radius compensation (G40, G41, G42): the programmed contour is the workpiece edge and the tool
// centre runs at the signed radius beside it in the active plane. Each line and arc is offset, consecutive
// offset elements are joined at their corners (inside corners at their intersection, outside corners by a
// tangent polygon or, after G39, by a true arc), and the previous element is delivered once the next one is
// known. Tool-axis-only blocks met on the way are held in the tool-axis queue and delivered before the next
// element. With "PRE READ" the same geometry is produced. Work coordinates, millimetres, UI thread only.

// One element of the path.
struct CompBlockSnapshot {
  int line = 0;
  int type = kNcLine;  // 0 rapid, 1 line, 2 / 3 arcs
  double start[3] = {0, 0, 0};
  double end[3] = {0, 0, 0};
  double center[3] = {0, 0, 0};
  double start_vec[3] = {0, 0, 0};  // unit radius vectors
  double end_vec[3] = {0, 0, 0};
  double start_radius = 0;  // negative when the offset reverses the arc
  double end_radius = 0;
  double sweep = 0;  // radians
  double length = 0;
  double feed = 0;
};

// The compensation's state beside NcState: the five snapshots, the phase and the alarm list.
struct CompState {
  CompBlockSnapshot prev_prog, cur_prog, prev_off, cur_off, live_off;
  int phase = 0;         // 0 off, 1 seeking the first plane element, 2 an element is pending
  int startup = 0;       // the pending element is the start-up element
  int cancel_ready = 0;  // the cancel move waits for its delivery
  CompBlockSnapshot cancel_off;
  int cancel_cycle = 0;  // the cancel element is a canned-cycle block: its points follow the cancel move
  double prog_end[3] = {0, 0, 0};   // programmed end of the last parsed block
  int corner_decision = 0;          // 1: the last corner was an outside corner
  std::FILE* alarm_file = nullptr;  // "alarm.txt" of the run
  int radius_alarm_pending = 0;     // an entry was written (read by the run loop and the cutting engine)
  std::string alarm_path = "alarm.txt";
};

extern CompState g_comp;

// Intersection of two offset elements in the plane axes a0, a1.
struct CompIntersection {
  int count = 0;                          // valid intersections, 0 to 2
  double t1[2] = {0, 0}, t2[2] = {0, 0};  // position along each element (0 to 1)
  double p1[2][3] = {}, p2[2][3] = {};    // the point on each element (tool axis interpolated along each)
  int status = 0;                         // 0 valid, -1 outside the elements, -2 parallel or concentric
};
CompIntersection radcomp_intersect(const CompBlockSnapshot& e1, const CompBlockSnapshot& e2, int a0, int a1,
                                   int tool_axis);

// Offsets the element by the signed radius r: mode 0 start-up (end only), 1 both ends, 2 cancel (start from
// from_end, end not offset). Concave arcs may slow their feed; a reversing arc may raise alarm 6.
CompBlockSnapshot comp_offset_element(const CompBlockSnapshot& e, int mode, double r,
                                      const double from_end[3]);

// 1 when the corner between the two programmed elements needs a corner arc (the tool is outside the turn).
int comp_corner_side(const CompBlockSnapshot& prev, const CompBlockSnapshot& cur, double r);

// Appends to list the tangent polygon of the corner arc from start to end about centre (direction 2 CW, 3
// CCW, radius as its size) and the end point, all as feed points. status 1: only the end point.
void nc_arc_corner_points(int direction, const double start[3], const double end[3], const double centre[3],
                          double radius, int a0, int a1, CyclePointList& list, int* status);

// The motion hook: delivers the next motion while compensation is on (installed by nc_install_extensions).
bool comp_next_motion();

// Clears the snapshots, the phase and the alarm mark; closes the alarm file (the interpreter reset).
void comp_reset();

// At the end of a run: closes "alarm.txt" and clears the mark. True when "OPEN" was given and a list was
// written, so that the caller shows the file (not in runs without display).
bool nc_close_alarm_list();
