/*
 * Works out the R, bottom and return levels of a hole once, then appends rapid and feed points
 * pass by pass: over the hole, down to R, to the bottom in one feed or in pecks, and back. A pass
 * begins where the one before ended, so the passes depend on their order.
 */
#include "nc/canned_cycles.h"

#include <cmath>

#include "nc/nc_state.h"

namespace {

// Peck loops stop adding points here; a cycle with more pecks than this feeds straight to the bottom.
constexpr int kPeckPointLimit = 995;
// A repeated cycle stops adding holes once its list is this long (a huge K would otherwise exhaust memory).
constexpr int kRepeatPointLimit = 100000;

}  // namespace

void nc_expand_drill_cycle(const DrillCycleInput& in, CyclePointList& list) {
  list.clear();
  list.status = 0;
  const int a1 = in.axis1, a2 = in.axis2;
  const int t = 3 - a1 - a2;
  double r_level, bottom;
  if (in.heidenhain) {
    r_level = in.initial_level;
    // The clearance is taken off the starting level before the depth is added: level 2, clearance
    // 2 and depth -20 give a bottom of -20.
    bottom = in.initial_level - in.r + in.depth;
  } else if (in.incremental) {
    r_level = in.initial_level + in.r;
    bottom = r_level + in.depth;
  } else {
    r_level = in.r;
    bottom = in.depth;
  }
  double ret = in.return_mode == 0 ? r_level : (in.return_mode == 1 ? in.initial_level : in.osp_level);
  if (in.repeat > 1) ret = in.initial_level;
  const double q = std::fabs(in.q);

  double start[3] = {in.start[0], in.start[1], in.start[2]};
  double end[3] = {in.end[0], in.end[1], in.end[2]};
  double step[3] = {in.end[0] - in.start[0], in.end[1] - in.start[1], in.end[2] - in.start[2]};
  const int passes = (in.incremental && in.repeat > 1) ? in.repeat : 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (list.count() > kRepeatPointLimit) {
      list.status = 1;
      return;
    }
    double p[3];
    auto at = [&](double level) {
      p[a1] = end[a1];
      p[a2] = end[a2];
      p[t] = level;
      return p;
    };
    if (start[a1] != end[a1] || start[a2] != end[a2]) list.add(0, at(start[t]));
    if (in.repeat == 0) return;
    if (start[t] != r_level) list.add(0, at(r_level));
    if (in.clearance > 0) list.add(0, at(r_level - in.clearance));
    switch (in.code) {
      case 74:
      case 76:
      case 81:
      case 82:
      case 84:
      case 85:
      case 86:
      case 87:
      case 88:
      case 89:
        list.add(1, at(bottom));
        break;
      case 73:
      case 83: {
        double back = in.code == 73 ? in.g73_retract : in.g83_approach;
        // Both branches meet at 0.6 for q 30; q 50 backs off 1.0, and the cap of 7 holds from q
        // 350 on.
        if (in.heidenhain) back = q > 30 ? std::fmin(0.02 * q, 7.0) : 0.6;
        if (q <= 0 || in.one_feed) {
          list.add(1, at(bottom));
          break;
        }
        for (int k = 1;; ++k) {
          double level = r_level - k * q;
          list.add(1, at(level));
          if (level <= bottom || list.count() > kPeckPointLimit) break;
          if (in.code == 73) {
            list.add(0, at(level + back));
          } else {
            list.add(0, at(r_level));
            list.add(0, at(level + back));
          }
        }
        // The last peck may overshoot, so its level is replaced: R 2, q 5 and bottom -10 feed to
        // -3, -8 and -13, and -13 becomes -10. A loop stopped by the point limit gets its bottom
        // here too.
        list.points[(list.count() - 1) * 3 + t] = bottom;
        break;
      }
      default:
        break;
    }
    switch (in.code) {
      case 73:
      case 76:
      case 81:
      case 82:
      case 83:
      case 86:
        list.add(0, at(ret));
        break;
      default:
        list.add(1, at(r_level));
        if (in.return_mode == 1 || in.return_mode == 2) list.add(0, at(ret));
        break;
    }
    // The next hole starts from the level reached here, so it gets a rapid to R only when this one
    // ended at another level.
    for (int a = 0; a < 3; ++a) {
      start[a] = p[a];
      end[a] = end[a] + step[a];
    }
  }
}
