/*
 * Cuts one tool step into a band of rows of the height grid: cells above the tool's surface are
 * lowered to it, coloured and checked for contacts. cut_rows_owned takes the rows in turn and runs
 * cut_pass on the left and right halves, which asks the surface functions for the tool's height at
 * a squared distance from the axis. Results gather in BandState, including masks for paint that
 * falls on rows outside the owned ones. Before a state is begun again, clear_paint_masks has to
 * run while the mask ranges are still known, since begin and begin_again empty the ranges but
 * leave old mask bytes.
 */
#include "workpiece/cut_band.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cut_detail {

const BandTally& empty_tally() {
  // Copied from memory: a tally built in place on the stack and copied at once stalls the loads on the
  // stores that just wrote it.
  static const BandTally empty{};
  return empty;
}

void BandState::begin(const ReqLengths& start, int nx) {
  static_cast<BandTally&>(*this) = empty_tally();
  req = start;
  const std::size_t n = static_cast<std::size_t>(std::max(nx, 1));
  // The three masks grow together, so one size stands for all. They are zeroed only when they
  // grow; a smaller grid keeps the longer masks.
  if (paint_prev.size() < n) {
    paint_prev.assign(n, 0);
    paint_next.assign(n, 0);
    first_cut.assign(n, 0);
  }
  // A range with hi below lo is empty; mark_range relies on this to recognise its first mark.
  prev_lo = next_lo = cut_lo = 0;
  prev_hi = next_hi = cut_hi = -1;
}

void BandState::begin_again(const ReqLengths& start) {
  // Contacts and changed cells are rare: their parts are put back only when the last step set them.
  if (contact.any || pending.any || !rect.empty()) {
    const BandTally& e = empty_tally();
    contact = e.contact;
    pending = e.pending;
    rect = e.rect;
  }
  cut = hit_taper = hit_arbor = hit_beyond = hit_length = hit_chip = 0;
  clearance = 0;
  dir_class = -1;
  marks = watch = active = 0;
  visited = seq = 0;
  req = start;
  prev_lo = next_lo = cut_lo = 0;
  prev_hi = next_hi = cut_hi = -1;
}

// Clears just the marked ranges, so the cost follows the columns touched and not the grid width.
void BandState::clear_paint_masks() {
  for (int i = prev_lo; i <= prev_hi; ++i) paint_prev[static_cast<std::size_t>(i)] = 0;
  for (int i = next_lo; i <= next_hi; ++i) paint_next[static_cast<std::size_t>(i)] = 0;
  for (int i = cut_lo; i <= cut_hi; ++i) first_cut[static_cast<std::size_t>(i)] = 0;
  prev_lo = next_lo = cut_lo = 0;
  prev_hi = next_hi = cut_hi = -1;
}

namespace {

// Keeps the nearest and the farthest contact, with heights relative to the tip. The strict
// comparisons let the earlier contact win a tie in radius.
inline void contact_add(ContactAcc& acc, std::int64_t seq, double r2, double height, double tip_z) {
  const double rho = std::sqrt(r2);
  acc.any = 1;
  if (rho < acc.min_r) {
    acc.min_r = rho;
    acc.min_h = height - tip_z;
    acc.min_seq = seq;
  }
  if (rho > acc.max_r) {
    acc.max_r = rho;
    acc.max_h = height - tip_z;
    acc.max_seq = seq;
  }
}

inline void record(BandState& bs, const StepCtx& c, double r2, double height) {
  contact_add(bs.contact, bs.seq++, r2, height, c.tip[2]);
}

// lo and hi span all marks and may enclose unmarked columns: marks at 3 and 9 give the range 3 to
// 9.
inline void mark_range(std::vector<std::uint8_t>& mask, int& lo, int& hi, int a, int b) {
  for (int i = a; i <= b; ++i) mask[static_cast<std::size_t>(i)] = 1;
  if (lo > hi) {
    lo = a;
    hi = b;
  } else {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
}

// Paints the cell and its neighbours; rows outside the band go to the band's masks.
inline void paint_3x3(BandState& bs, const StepCtx& c, int ix, int iy) {
  const int a = std::max(ix - 1, 0);
  const int b = std::min(ix + 1, c.grid.nx - 1);
  for (int row = std::max(iy - 1, 0); row <= std::min(iy + 1, c.grid.ny - 1); ++row) {
    if (row >= bs.own_first && row <= bs.own_last) {
      std::uint8_t* at = c.grid.attrs + static_cast<std::int64_t>(row) * c.grid.nx;
      for (int i = a; i <= b; ++i) at[i] |= kCellPaint;
    } else if (row < bs.own_first) {
      // Rows outside the owned ones may be being written by another band, so their paint is only
      // noted here. One mask for each side is enough, because the paint reaches just one row
      // beyond the cell's.
      mark_range(bs.paint_prev, bs.prev_lo, bs.prev_hi, a, b);
    } else {
      mark_range(bs.paint_next, bs.next_lo, bs.next_hi, a, b);
    }
  }
}

// The first column from ix up to end whose height is not at or below t (end + 1 when there is none).
inline int scan_up(const float* h, int ix, int end, float t) {
#if defined(__SSE2__)
  const __m128 tv = _mm_set1_ps(t);
  while (ix + 3 <= end) {
    // Each bit stands for one column at or below t, and the lowest clear bit is the answer: a mask
    // of 1011 gives ix + 2. The group must fit before end; the plain loop takes the last few
    // columns.
    const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(h + ix), tv));
    if (below != 0xF) return ix + __builtin_ctz(~below & 0xF);
    ix += 4;
  }
#endif
  while (ix <= end && h[ix] <= t) ++ix;
  return ix;
}

// The first column from ix down to end whose height is not at or below t (end - 1 when there is none).
inline int scan_down(const float* h, int ix, int end, float t) {
#if defined(__SSE2__)
  const __m128 tv = _mm_set1_ps(t);
  while (ix - 3 >= end) {
    const int below = _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(h + ix - 3), tv));
    // The group starts at ix - 3 and the scan runs downward, so the highest clear bit counts: a
    // mask of 1011 gives ix - 1.
    if (below != 0xF) return ix - 3 + (31 - __builtin_clz(static_cast<unsigned>(~below & 0xF)));
    ix -= 4;
  }
#endif
  while (ix >= end && h[ix] <= t) --ix;
  return ix;
}

// Folds the cells' side classes into one for the band: -1 is none yet, 2 left, 3 right, 1 a step
// without sideways movement. Left and right together, or a cell right on the path, give 0, which
// then stays: 2, 2, 3 ends as 0.
inline void fold_class(int& acc, int cls) {
  if (acc == -1) {
    acc = cls;
  } else if (acc == 2) {
    if (cls == 3 || cls == 0) acc = 0;
  } else if (acc == 3) {
    if (cls == 2 || cls == 0) acc = 0;
  }
}

// The radius tool's surface within its cutting radius.
inline double radius_tool_surface(const StepCtx& c, double r2) {
  const ToolProfile& p = *c.prof;
  if (r2 <= p.radius_e2) return c.tip[2] + p.radius_f;
  const double rho = std::sqrt(r2);
  // u is the distance from the corner's centre circle, and its sign is lost in the square. With a
  // corner radius of 2 and u = 1 the surface lies 1.732 below the centre height. The max keeps
  // rounding from giving a negative root.
  const double u = p.corner_centre_radius - rho;
  return c.tip[2] + p.corner_centre_height - std::sqrt(std::max(0.0, p.corner_radius2 - u * u));
}

// The radius tool's clearance surface, widened by the clearance.
inline double radius_tool_clearance(const StepCtx& c, double r2) {
  const ToolProfile& p = *c.prof;
  const double rho = std::sqrt(r2);
  // Widening moves the point towards the corner's centre circle from either side. A point that
  // would pass it gets u = 0, the lowest height: with the centre at 5 and e = 0.5, rho 4 gives u =
  // 0.5 and rho 5.3 gives 0.
  const double e = p.clearance_extra;
  double u;
  if (rho < p.corner_centre_radius) {
    if (rho + e <= std::sqrt(p.radius_e2)) return c.tip[2] + p.radius_f;
    u = p.corner_centre_radius - (rho + e);
  } else {
    u = rho - e - p.corner_centre_radius;
  }
  if (u < 0.0) u = 0.0;
  return c.tip[2] + p.corner_centre_height - std::sqrt(std::max(0.0, p.corner_radius2 - u * u));
}

// OUTPUT accumulators for a cell beyond the cutting radius (neck, holder or beyond); t may be raised (the
// running height).
inline void output_requirements(BandState& bs, const StepCtx& c, double r2, float z, float& t, bool neck) {
  const ToolProfile& p = *c.prof;
  ReqLengths& q = bs.req;
  const double Z = c.tip[2];
  const double rt = p.cutting_radius;
  if (neck) {
    const double rho = std::sqrt(r2);
    const double L1 = c.len[1], L2 = c.len[2], L3 = c.len[3];
    const double mn = p.neck_slope;
    // t was computed with the set length under the neck; it is shifted by what earlier cells have
    // already added to the requirement.
    t = static_cast<float>(t + (q.under_neck - L1));
    const double qf = p.flute_clearance_radius;
    if (c.length_type == 3 || c.length_type == 13) {
      const double qs = p.taper_clearance_radius;
      double g;
      if (r2 <= p.neck_step_radius2) {
        g = r2 > qf * qf ? (rho - qf) * p.neck_taper_cot : 0.0;
      } else {
        g = r2 > qs * qs ? L2 + (rho - qs) * mn : L2;
      }
      const double e = Z + q.under_neck + g;
      // The length grows by exactly the excess, so the neck then just touches the cell: material
      // at 32 over a surface at 30 adds 2.
      if (z > e) q.under_neck += z - e;
      if (!(q.taper < 0.0) && z > Z + L1 + mn * (rho - rt)) {
        if (L3 <= 0.0) {
          q.taper = std::max(q.taper, z - Z - L1 - mn * (rho - rt));
        } else if (z > Z + L1 + p.neck_taper_cot * (rho - rt)) {
          // Material above even the steep line cannot be cleared by any taper length. -1 records
          // that and stays, as later cells skip the taper once it is negative.
          q.taper = -1.0;
        } else {
          // Solves for the height of the steep part that lifts the neck to z. With 2 of excess, a
          // steep slope of 3 and a shallow one of 1, d = 2 * 3 / (3 - 1) = 3. The divisor is
          // positive here, because z lies above the shallow line and not above the steep one.
          const double d = (z - Z - L1 - mn * (rho - rt)) * p.neck_taper_cot / (p.neck_taper_cot - mn);
          q.taper = std::max(q.taper, d);
        }
      }
    } else {
      const double e = r2 > qf * qf ? Z + q.under_neck + (rho - qf) * mn : Z + q.under_neck;
      if (z > e) q.under_neck += z - e;
      if (!(q.taper < 0.0)) {
        const float f = static_cast<float>(Z + L1 + q.neck_slope * (rho - rt));
        if (z > f) {
          // At the cutting radius itself no slope can raise the neck, and the division below would
          // be by zero.
          if (rho == rt) {
            q.taper = -1.0;
          } else {
            // Tilts the neck line about the cutting radius until it passes through the cell. With
            // rt = 5, a neck radius of 10 and a level neck, an excess of 2 at rho 9 gives a slope
            // of 0.5 and a taper of 2.5.
            q.neck_slope += (z - f) / (rho - rt);
            q.taper = (p.neck_radius - rt) * q.neck_slope;
          }
        }
      }
    }
  } else if (c.holder) {
    t = static_cast<float>(t + (q.stickout - c.len[0]));
    if (z > t) q.stickout += z - t;
  }
}

// The cutting surface, inlined into the row cutter (cutting_surface is the same for the other callers).
[[gnu::always_inline]] inline double surface_at(const StepCtx& c, double r2) {
  const ToolProfile& p = *c.prof;
  const double z = c.tip[2];
  // The zones are tested from the axis outward (bottom, corner, side) on squared distances, so a
  // flat bottom needs no square root.
  if (r2 <= p.bottom_radius2) {
    if (p.bottom_slope == 0.0) return z;
    if (c.tool_type == kToolOval) {
      // Rises from the tip height at the axis to oval_f at the rim: at r2 / oval_e2 = 0.64 the
      // rise is 0.4 of oval_f.
      return r2 < p.oval_e2 ? z + p.oval_f * (1.0 - std::sqrt(1.0 - r2 / p.oval_e2)) : z + p.oval_f;
    }
    if (p.tip_radius == 0.0) return z + p.bottom_slope * std::sqrt(r2);
    if (r2 <= p.tip_radius2) return z;
    return z + p.bottom_slope * (std::sqrt(r2) - p.tip_radius);
  }
  if (r2 <= p.corner_end_radius2) {
    const double rr = p.corner_radius;
    const double rr2 = p.corner_radius2;
    if (p.corner_centre_radius == 0.0) return r2 < rr2 ? c.corner_z - std::sqrt(rr2 - r2) : c.corner_z;
    const double rho = std::sqrt(r2);
    if (c.convex) {
      const double u = rho - p.corner_centre_radius;
      return u < rr ? c.corner_z - std::sqrt(rr2 - u * u) : c.corner_z;
    }
    // Both corner forms climb from corner_z - rr to corner_z but bulge opposite ways. With rr = 5,
    // at 2 beyond the centre radius, the convex form lies 4.58 below corner_z and this one 1
    // below.
    const double u = rr - rho + p.corner_centre_radius;
    return u < rr ? c.corner_z - rr + std::sqrt(rr2 - u * u) : c.corner_z - rr;
  }
  return z + p.side_slope * std::sqrt(r2) + p.side_intercept;
}

// Cuts half a row, walking outward from the start column. t carries the surface height of the last
// evaluated cell; as the surface does not fall on the way out, a cell at or below t can be passed
// over without computing its own.
template <bool kRadius>
void cut_pass(BandState& bs, const StepCtx& c, int iy, double dy, double row_area, bool on_display,
              bool left) {
  const ToolProfile& p = *c.prof;
  const double dy2 = dy * dy;
  const double rt2 = p.cutting_radius2;
  const double rn2 = p.neck_radius2;
  const double maxr2 = p.max_radius2;
  const double ce = p.clearance_extra;
  // Swept cells lie behind the tip on a move along an axis. The tool's axis has passed level with
  // them, so their nearest distance is the one across the move.
  const bool x_swept = left ? c.axis_dir == 1 : c.axis_dir == -1;
  const bool y_swept = (c.axis_dir == 2 && dy >= 0.0) || (c.axis_dir == -2 && dy <= 0.0);
  const bool output_skip_exception = c.arbor_check == kArborOutput && c.length_type >= 2;
  const std::int64_t row = static_cast<std::int64_t>(iy) * c.grid.nx;
  float* hz = c.grid.heights + row;
  std::uint8_t* at = c.grid.attrs + row;
  const int step = left ? -1 : 1;
  const int start = left ? c.left_start : c.right_start;
  const int end = left ? c.x0 : c.x1;
  const bool first_row = bs.note_first_cut && iy == bs.band.first_row;
  const double cr = p.corner_centre_radius;
  const double ady = std::fabs(dy);
  const double sdx = std::fabs(c.step_dx), sdy = std::fabs(c.step_dy);
  // The radius tool's surface first falls from the middle towards the corner, so a height from
  // further in is no lower bound yet. Skipping starts for it once bottom_radius2 is reached or the
  // half row is swept.
  bool skip_on = !kRadius;
  double row_vol = 0.0, row_rvol = 0.0;
  const int first_ix = start;

  float t = static_cast<float>(c.tip[2]);
  // Without clearance classification and OUTPUT neck requirements a cell at or below the running height
  // needs nothing but its height: such runs are passed over in one tight scan.
  const bool plain_skip = !c.clearance_mode && !output_skip_exception;
  int ix = start;
  for (; left ? ix >= end : ix <= end; ix += step) {
    if (plain_skip && skip_on) {
      if (left) {
        ix = scan_down(hz, ix, end, t);
        if (ix < end) break;
      } else {
        ix = scan_up(hz, ix, end, t);
        if (ix > end) break;
      }
    }
    const double dx = c.tip[0] - c.coord[ix];
    double r2;
    if constexpr (kRadius) {
      const double s = left ? dx : -dx;
      if (c.axis_dir == 2 || c.axis_dir == -2) {
        // For the radius tool, nearer means lower only from the corner's centre radius outward, so
        // the swept distance is used just there and within the step's length. Other cells take the
        // plain distance.
        r2 = (y_swept && s >= cr && ady < sdy) ? s * s : s * s + dy2;
      } else if (x_swept && ady >= cr && s < sdx) {
        r2 = dy2;
      } else {
        r2 = s * s + dy2;
      }
    } else {
      r2 = x_swept ? dy2 : (y_swept ? dx * dx : dx * dx + dy2);
    }
    const float z = hz[ix];

    double rc2 = 0.0;
    if (c.clearance_mode) {
      double d;
      if (!kRadius && x_swept) {
        d = ady - ce;
      } else if (!kRadius && y_swept) {
        d = std::fabs(dx) - ce;
      } else {
        d = std::sqrt(r2) - ce;
      }
      // Distance to the tool less the clearance, squared and not below 0: 5.2 with a clearance of
      // 0.5 gives 4.7, so 22.09.
      rc2 = d > 0.0 ? d * d : 0.0;
      if (rc2 <= rt2) {
        const double h = kRadius ? radius_tool_clearance(c, r2) : surface_at(c, rc2);
        if (h < z) {
          bs.clearance = 1;
          record(bs, c, r2, h);
        } else if (c.optimize && h - 0.1 < z) {
          bs.clearance = 2;
          record(bs, c, r2, h);
        } else if (bs.clearance > 0) {
          record(bs, c, r2, h);
        } else {
          // Until the band has a clearance contact, clear cells collect in pending; afterwards
          // they go to contact. Both draw on one sequence counter, so their order stays
          // comparable.
          contact_add(bs.pending, bs.seq++, r2, h, c.tip[2]);
        }
      }
    }

    if (skip_on && z <= t) {
      // OUTPUT still needs neck cells below the running height, since they can raise the required
      // taper, unless it is already -1.
      if (!(output_skip_exception && !(bs.req.taper == -1.0) && r2 > rt2 && r2 <= rn2)) continue;
    }
    if (r2 > maxr2 && !p.attachment_check) {
      // Distance does not shrink on the way out, so the row can normally end here. Cells still
      // within the widened cutting radius must be classified first.
      if (c.clearance_mode && rc2 <= rt2) continue;
      break;
    }

    int zone;
    if (r2 <= rt2) {
      t = static_cast<float>(kRadius ? radius_tool_surface(c, r2) : surface_at(c, r2));
      zone = 1;
    } else if (r2 <= rn2) {
      t = static_cast<float>(neck_surface(c, r2));
      zone = 4;
    } else if (c.holder && r2 <= maxr2) {
      t = static_cast<float>(holder_surface(c, r2));
      zone = 5;
    } else if (p.attachment_check) {
      const double adx = std::fabs(dx);
      if (adx > p.attach_outer_half_width || ady > p.attach_outer_half_width) continue;
      double h = c.tip[2] + p.holder_top;
      // Attachments are square, so both offsets are compared with the half widths. The first slot
      // that encloses the cell gives the height; without one it is the holder's top.
      for (int i = 1; i < kAttachSlots; ++i) {
        if (adx <= p.attach_half_width[i] && ady <= p.attach_half_width[i]) {
          h = c.tip[2] + p.attach_height[i - 1];
          break;
        }
      }
      t = static_cast<float>(h);
      zone = 6;
    } else {
      continue;
    }
    if constexpr (kRadius) {
      if (r2 >= p.bottom_radius2 || x_swept) skip_on = true;
    }

    if (zone >= 4) {
      if (c.arbor_check == kArborNo) continue;
      if (c.arbor_check == kArborOutput) {
        // OUTPUT measures the neck and holder lengths needed and leaves the cell uncut.
        output_requirements(bs, c, r2, z, t, zone == 4);
        continue;
      }
    }
    if (!(z > t)) continue;

    // The cell is cut.
    if (c.fast) {
      at[ix] = c.pen_code;
    } else {
      std::uint8_t side;
      int cls;
      if (c.move_zero) {
        side = kCellSideVertical;
        cls = 1;
      } else {
        // The sign tells on which side of the move the cell lies. Moving along +x, a cell at a
        // smaller y than the tip has dy > 0, so cross > 0 and it counts as right.
        const double cross = c.move_x * dy - c.move_y * dx;
        if (cross < 0.0) {
          side = kCellSideLeft;
          cls = 2;
        } else if (cross > 0.0) {
          side = kCellSideRight;
          cls = 3;
        } else {
          side = 0;
          cls = 0;
        }
      }
      fold_class(bs.dir_class, cls);
      at[ix] = static_cast<std::uint8_t>((at[ix] & 0x80) | side | c.pen_code);
    }
    if (first_row) mark_range(bs.first_cut, bs.cut_lo, bs.cut_hi, ix, ix);
    if (c.grid.lines) c.grid.lines[row + ix] = c.line_no;
    bs.cut = 1;
    if (c.penki) paint_3x3(bs, c, ix, iy);

    // Cleared when the cell is to be measured but keep its height; volume, stored height and
    // screen position are then left alone.
    bool lower = true;
    if (r2 > rt2) {
      if (c.arbor_check == kArborCut) {
        at[ix] |= kCellPaint;
      } else {
        paint_3x3(bs, c, ix, iy);
        if (r2 <= rn2) {
          bs.hit_taper = 1;
        } else if (r2 <= maxr2) {
          bs.hit_arbor = 1;
        } else {
          bs.hit_beyond = 1;
        }
        bs.marks = 1;
        record(bs, c, r2, t);
      }
    } else if (c.rapid_hit) {
      bs.marks = 1;
      paint_3x3(bs, c, ix, iy);
      record(bs, c, r2, t);
    } else {
      const double chip2 = kRadius ? p.radius_e2 : p.vertical_inner2;
      if (c.chipw_check != kCheckNo && (kRadius || chip2 > 0.0)) {
        if (c.chipw_check == kCheckOutput) {
          if constexpr (kRadius) {
            if (r2 < chip2) {
              // Records the height of material standing over the middle of the radius tool, where
              // the cell is not lowered.
              bs.req.centre_height = std::max(bs.req.centre_height, static_cast<double>(z) - t);
              lower = false;
            }
          } else {
            // The width needed from the outer edge inward: diameter 10 and a cell at rho 3 need 2.
            bs.req.tip_width = std::max(bs.req.tip_width, c.diameter / 2.0 - std::sqrt(r2));
          }
        } else if (r2 < chip2) {
          paint_3x3(bs, c, ix, iy);
          bs.hit_chip = 1;
          bs.marks = 1;
          record(bs, c, r2, t);
        }
      }
      if (lower && c.height_check != kCheckNo) {
        if (c.height_check == kCheckOutput) {
          bs.req.flute_height = std::max(bs.req.flute_height, static_cast<double>(z) - c.tip[2]);
        } else if (z > c.flute_top) {
          paint_3x3(bs, c, ix, iy);
          bs.hit_length = 1;
          bs.marks = 1;
          record(bs, c, r2, t);
        }
      }
    }
    if (!lower) continue;

    if (c.volume_on) {
      double dv = (static_cast<double>(z) - t) * row_area;
      // Edge cells count half, and row_area is already halved on the first and last rows, so a
      // corner cell counts a quarter.
      if (ix == 0 || ix == c.grid.nx - 1) dv *= 0.5;
      const double rho = std::sqrt(r2);
      // Deep cuts close to the cutting radius have their volume scaled by the peak factor, before
      // it enters both the volume and the torque sum.
      if (c.peak_active && static_cast<double>(z) - t > c.peak_depth_limit &&
          p.cutting_radius - rho < c.peak_xy_length)
        dv *= c.peak_factor;
      row_vol += dv;
      if (c.torque) row_rvol += rho * dv;
    }

    if (c.no_display) {
      hz[ix] = t;
      continue;
    }
    if (row + ix == c.watch_index && (!c.watch_has_height || c.watch_height == z)) bs.watch = 1;
    hz[ix] = t;
    if (c.screen_x) {
      const std::int64_t k = row + ix;
      // The old screen point has to join the changed rectangle before the projection overwrites
      // it, so that the redraw covers both the old and the new place.
      if (on_display && (ix % c.draw_step == 0 || ix == c.grid.nx - 1))
        bs.rect.add(c.screen_x[k], c.screen_y[k]);
      view_project_int(*c.view, c.coord[ix], c.coord[iy], t, c.screen_x[k], c.screen_y[k]);
      bs.rect.add(c.screen_x[k], c.screen_y[k]);
    }
  }
  // Counts the cells passed, skipped ones included. From 10 down to 5, a full walk ends at ix = 4
  // and gives 6; a break at 7 gives 4, counting the cell it stopped on.
  bs.visited += left ? first_ix - ix + (ix >= end ? 1 : 0) : ix - first_ix + (ix <= end ? 1 : 0);
  // Without volume the sums stay 0 and are not touched: bands of other threads write the rows beside.
  if (c.volume_on) {
    c.row_volume[iy] += row_vol;
    c.row_rvolume[iy] += row_rvol;
  }
}

}  // namespace

double cutting_surface(const StepCtx& c, double r2) {
  return surface_at(c, r2);
}

// The holder surface at r2 (r2 above the neck and within the outer radius).
double holder_surface(const StepCtx& c, double r2) {
  const ToolProfile& p = *c.prof;
  const ArborRecord& a = *c.arbor;
  const double z = c.tip[2];
  const double rho = std::sqrt(r2);
  const double* r = p.holder_radius;
  const double* hz = p.holder_height;
  if (a.kind == 2) {
    const int last = std::min(a.count + 1, kHolderRadii - 1);
    for (int i = 1; i <= last; ++i) {
      if (r2 <= p.holder_radius2[i]) {
        if (i == 1) return z + hz[0];
        // A tapered section is interpolated between its two radii, a straight one has a single
        // height. From radius 20 to 30 and height 50 to 60, rho 25 gives 55.
        if (a.taper[i - 2])
          return z + hz[i - 2] + (rho - r[i - 1]) * (hz[i - 1] - hz[i - 2]) / (r[i] - r[i - 1]);
        return z + hz[i - 1];
      }
    }
  } else if (a.kind == 1) {
    if (r2 <= p.holder_radius2[0]) return z + hz[0];
    const int last = std::min(a.count, kHolderRadii - 1);
    for (int i = 1; i <= last; ++i) {
      if (r2 <= p.holder_radius2[i])
        return z + hz[i - 1] + (rho - r[i - 1]) * (hz[i] - hz[i - 1]) / (r[i] - r[i - 1]);
    }
  } else {
    const int last = std::min(a.count, kHolderRadii - 1);
    for (int i = 1; i <= last; ++i) {
      if (r2 <= p.holder_radius2[i]) return z + hz[i - 1];
    }
  }
  // Reached when no listed section encloses the radius.
  return z + p.holder_top;
}

// The neck surface at r2.
double neck_surface(const StepCtx& c, double r2) {
  const ToolProfile& p = *c.prof;
  const double rho = std::sqrt(r2);
  if (c.length_type == 3 || c.length_type == 13) {
    // Up to the step radius the steep taper applies; beyond it the shallow slope continues from
    // the top of the second length.
    if (r2 <= p.neck_step_radius2) return c.tip[2] + c.len[1] + p.neck_taper_cot * (rho - p.cutting_radius);
    return c.tip[2] + c.len[1] + c.len[2] + p.neck_slope * (rho - p.neck_step_radius);
  }
  return c.tip[2] + c.len[1] + p.neck_slope * (rho - p.cutting_radius);
}

// Owns exactly the band's rows. A caller of cut_rows_owned sets own_first and own_last itself
// beforehand, and they decide which rows are painted directly.
void cut_rows(BandState& bs, const StepCtx& c, bool radius) {
  bs.own_first = bs.band.first_row;
  bs.own_last = bs.band.last_row;
  cut_rows_owned(bs, c, radius);
}

void cut_rows_owned(BandState& bs, const StepCtx& c, bool radius) {
  bs.active = 1;
  for (int iy = bs.band.first_row; iy <= bs.band.last_row; ++iy) {
    const double row_area = (iy == 0 || iy == c.grid.ny - 1) ? c.grid.cell_area * 0.5 : c.grid.cell_area;
    const double dy = c.tip[1] - c.coord[iy];
    const bool on_display = iy == 0 || iy == c.grid.ny - 1 || iy % c.draw_step == 0;
    // The tool kind is a template argument, so the test is made once for a row and not for every
    // cell.
    if (radius) {
      if (c.left_on) cut_pass<true>(bs, c, iy, dy, row_area, on_display, true);
      if (c.right_on) cut_pass<true>(bs, c, iy, dy, row_area, on_display, false);
    } else {
      if (c.left_on) cut_pass<false>(bs, c, iy, dy, row_area, on_display, true);
      if (c.right_on) cut_pass<false>(bs, c, iy, dy, row_area, on_display, false);
    }
  }
}

}  // namespace cut_detail
