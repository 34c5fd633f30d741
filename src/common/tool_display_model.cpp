/*
 * Turns the current tool into an outline of radius and height points, then revolves it into a ring
 * of mesh points per level. tool_mesh_build reads g_current_tool and g_tool_profile, so
 * tool_select has to fill them first, and the model must have been allocated. The outline grows
 * strictly in order: tip and cutting part, side, neck, then holder, with the level counts noted as
 * each part ends. Later steps often start from the last point added, so moving one changes those
 * after it.
 */
#include "common/tool_display_model.h"

#include <algorithm>
#include <cmath>

#include "common/tool_profile.h"

std::unique_ptr<ToolDisplayMesh> g_tool_mesh;

namespace {

constexpr double kDegree = 0.0174532925199433;

// Appends to the mesh's own arrays and drops points once all 47 levels are used, so n is both the
// next free index and the level count.
struct ProfileBuilder {
  ToolDisplayMesh& m;
  int n = 0;
  void add(double r, double z) {
    if (n >= kToolMeshLevels) return;
    m.profile_r[n] = r;
    m.profile_z[n] = z;
    ++n;
  }
  double last_r() const { return n > 0 ? m.profile_r[n - 1] : 0.0; }
  double last_z() const { return n > 0 ? m.profile_z[n - 1] : 0.0; }
};

// trunc(span / pitch) clamped to [lo, hi]; the finest count when the pitch is unknown.
int sample_count(int lo, int hi, double span, double pitch) {
  // The negated tests also catch NaN: a NaN pitch gives hi and a NaN quotient gives lo. Clamping
  // before the cast keeps it in int range; 12 / 1.5 within 5 to 10 gives 8.
  if (!(pitch > 0.0)) return hi;
  const double v = std::trunc(span / pitch);
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int>(v);
}

}  // namespace

void tool_mesh_alloc() {
  if (!g_tool_mesh) g_tool_mesh = std::make_unique<ToolDisplayMesh>();
}

void tool_mesh_free() {
  g_tool_mesh.reset();
}

void tool_mesh_build(const ArborRecord& holder, double pitch) {
  if (!g_tool_mesh) return;
  ToolDisplayMesh& m = *g_tool_mesh;
  const ToolRecord& t = g_current_tool.tool;
  const ToolLengthRecord& len = g_current_tool.length;
  const ToolProfile& p = g_tool_profile;
  const double d = t.diameter, r = t.corner_r, e = t.e_width, f = t.f_height, h = t.flute_length;
  const double l0 = len.l[0], l1 = len.l[1], l2 = len.l[2], l5 = len.l[5];
  const int lt = len.type;
  const double rb = p.bottom_radius, rc = p.corner_end_radius, cr = p.corner_centre_radius;
  const double cz = p.corner_centre_height, rt = p.cutting_radius;
  ProfileBuilder b{m};
  b.add(0.0, 0.0);
  if (t.type == kToolVertical) {
    b.add(rb - t.x3, 0.0);
  } else if (t.type == kToolRadius) {
    b.add(e, f);
    // The centre point is lifted to f as well, making the inner disc out to e flat at that height;
    // the next point then drops the wall to r.
    m.profile_z[0] = f;
    if (r < f) b.add(e, r);
    // Eleven samples cross the full width 2r of the rounded rim. With d = 20 and r = 2 they run
    // from radius 6 to 10; k = 5 is the low point at radius 8, height 0, and both ends sit at cz.
    for (int k = 0; k <= 10; ++k) {
      const double rad = d / 2.0 - 2.0 * r + 0.2 * r * k;
      if (!(rad > e)) continue;
      double z = cz;
      if (k != 0 && k != 10 && r != 0.0) {
        const double u = r - 0.2 * r * k;
        z = (1.0 - std::sqrt(std::max(0.0, 1.0 - u * u / r / r))) * cz;
      }
      b.add(rad, z);
    }
  } else if (t.type == kToolOval) {
    const int n1 = sample_count(4, 6, rb, pitch);
    for (int i = 1; i <= n1; ++i) {
      const double rad = i == n1 ? rb : i * rb / n1;
      const double z = rad >= p.oval_e || p.oval_e2 <= 0.0
                           ? p.oval_f
                           : (1.0 - std::sqrt(std::max(0.0, 1.0 - rad * rad / p.oval_e2))) * p.oval_f;
      b.add(rad, z);
    }
    // Only an ellipse wider than the tool needs a corner arc; its last sample is set to (rc, cz)
    // directly, free of rounding.
    if (e > d / 2.0) {
      const double span = d / 2.0 - rb;
      const int n2 = sample_count(2, 4, span, pitch);
      for (int i = 1; i <= n2; ++i) {
        if (i == n2) {
          b.add(rc, cz);
        } else {
          const double rad = rb + i * span / n2;
          const double u = rad - cr;
          b.add(rad, cz - std::sqrt(std::max(0.0, p.corner_radius2 - u * u)));
        }
      }
    }
  } else {
    if (rb > 0.0) {
      if (p.tip_radius == 0.0) {
        b.add(rb, p.bottom_slope * rb);
      } else {
        b.add(p.tip_radius, 0.0);
        b.add(rb, (rb - p.tip_radius) * p.bottom_slope);
      }
    }
    if (rc > rb) {
      const int n = sample_count(5, 10, rc - rb, pitch);
      const double rr = std::fabs(r);
      // A negative corner radius is a hollow corner and needs a point at rb itself, where the
      // outline jumps up. With no angles, d = 20, r = -3 and f = 5, it rises from height 2 at
      // radius 7 to 5 at radius 10.
      for (int i = r < 0.0 ? 0 : 1; i <= n; ++i) {
        const double rad = i == n ? rc : rb + i * (rc - rb) / n;
        double z;
        if (cr == 0.0 || r > 0.0) {
          const double u = rad - cr;
          z = u < p.corner_radius ? cz - std::sqrt(std::max(0.0, p.corner_radius2 - u * u)) : cz;
        } else {
          const double u = rr - rad + cr;
          z = u >= rr ? cz - rr : cz - rr + std::sqrt(std::max(0.0, rr * rr - u * u));
        }
        b.add(rad, z);
      }
    }
  }
  const bool neck_type = lt == 2 || lt == 3 || lt == 12 || lt == 13;
  if (t.type != kToolRadius) {
    if (rc < rt) b.add(rt, p.side_slope * rt + p.side_intercept);
    // Neck types stop the cutting part at l1 when the flutes reach higher, since the neck begins
    // there.
    if (b.last_z() < h) b.add(rt, neck_type ? std::min(h, l1) : h);
  }
  m.cutting_levels = b.n;
  if (rt < p.clearance_radius || lt > 1) {
    b.add(rt, l1);
    const double rn = l5 / 2.0;
    const double rs = p.neck_step_radius;
    if (lt == 3 || lt == 13) {
      b.add(rs, l1 + l2);
      b.add(rn, l1 + l2 + (rn - rs) * p.neck_slope);
      if (lt == 13) {
        // For types 12 and 13 the flutes cover the neck rise too, so the cutting count is moved up
        // past it.
        m.cutting_levels = b.n;
        if (l1 + p.neck_step_height < h) b.add(rn, h);
      }
    } else if (lt == 2 || lt == 12) {
      b.add(rn, l1 + l2);
      if (lt == 12) {
        m.cutting_levels = b.n;
        if (l1 + l2 < h) b.add(rn, h);
      }
    }
  }
  m.neck_end = b.n;
  if (holder.defined) {
    b.add(b.last_r(), l0);
  } else if (lt == 0) {
    // With neither a holder nor a length type, the shank is drawn to six times its radius: 5 gives
    // a height of 30.
    b.add(b.last_r(), 6.0 * b.last_r());
  } else if (l0 > b.last_z()) {
    b.add(b.last_r(), l0);
  }
  if (holder.defined) {
    const int count = std::clamp(holder.count, 0, kArborMaxSteps);
    double z_prev = l0;
    if (holder.kind == 2) {
      b.add(holder.diameter[0] / 2.0, l0);
      for (int i = 0; i < count; ++i) {
        const double zi = z_prev + holder.length[i];
        if (!holder.taper[i]) b.add(holder.diameter[i] / 2.0, zi);
        // A kind 2 step runs from diameter i to i + 1, so count steps use count + 1 diameters; an
        // untapered step first goes straight up and then jumps.
        b.add(holder.diameter[std::min(i + 1, kArborMaxSteps)] / 2.0, zi);
        z_prev = zi;
      }
    } else {
      for (int i = 0; i < count; ++i) {
        const double zi = z_prev + holder.length[i];
        if (holder.diameter[i] > 0.0f) {
          // Kind 0 gets a ring at the foot of the step as well, giving a square shoulder;
          // otherwise the outline slants from the previous point.
          if (holder.kind == 0) b.add(holder.diameter[i] / 2.0, z_prev);
          b.add(holder.diameter[i] / 2.0, zi);
        }
        z_prev = zi;
      }
    }
  }
  // Entries past these counts still hold an earlier tool's points, so readers must stop at levels
  // and total_points.
  m.levels = b.n;
  m.total_points = b.n * kToolMeshRing;
  for (int j = 0; j < b.n; ++j) {
    for (int k = 0; k < kToolMeshRing; ++k) {
      m.mesh_x[kToolMeshRing * j + k] = m.profile_r[j] * std::cos(10.0 * k * kDegree);
      m.mesh_y[kToolMeshRing * j + k] = m.profile_r[j] * std::sin(10.0 * k * kDegree);
    }
  }
}
