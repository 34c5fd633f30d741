/*
 * Turns the programmed end of a block into the end the tool moves to, working on g_nc_state.
 * xf_apply_to_motion copies the block end, adds the length offset, applies the rotations from the
 * last to the first and then mirrors; arc data goes through the same stages. This order matters,
 * because mirroring acts on the rotated point. xf_apply_to_point does the rotation and mirroring
 * for a single point without the length offset. Rotation centres are scaled before use, so they
 * match scaled coordinates.
 */
#include "nc/transforms.h"

#include <cmath>

#include "common/controller_def.h"

namespace {

// An index outside 0 to 2 falls back to Z, so the result can be used as a subscript without a
// check.
int length_axis() {
  int a = g_controller.axis_index[2];
  return (a >= 0 && a < 3) ? a : 2;
}

void rotate_about(const NcState::Rotation& r, const double centre[3], double p[3]) {
  const int a = r.axes[0], b = r.axes[1], c = r.axes[2];
  // The first rotation's selector decides for all entries. With 0 the point turns about the
  // centre; otherwise it turns about the origin and is then shifted by the centre, third axis
  // included. For 90 degrees, centre (10,0) and point (15,0), the results are (10,5) and (10,15).
  if (g_nc_state.rotation[0].selector == 0) {
    double x = p[a] - centre[a], y = p[b] - centre[b];
    p[a] = x * r.cos - y * r.sin + centre[a];
    p[b] = x * r.sin + y * r.cos + centre[b];
  } else {
    double x = p[a], y = p[b];
    p[a] = x * r.cos - y * r.sin + centre[a];
    p[b] = x * r.sin + y * r.cos + centre[b];
    p[c] += centre[c];
  }
}

// out must not be the same array as u or v, since components are still read after the first one is
// written.
void cross(const double u[3], const double v[3], double out[3]) {
  out[0] = u[1] * v[2] - u[2] * v[1];
  out[1] = u[2] * v[0] - u[0] * v[2];
  out[2] = u[0] * v[1] - u[1] * v[0];
}

}  // namespace

void nc_update_work_origin() {
  NcState& s = g_nc_state;
  s.work_offset_index = g_controller.nc_dialect == 0 ? 1 : 0;
  ctl_work_origin(s.work_offset_index, s.work_origin);
}

// The triple has to name three different axes, or part of out stays unset. Only its first two axes
// are scaled, and the third is copied: 30 with centre 10 and factor 2 becomes 50.
void xf_scale_point(const int triple[3], const double in[3], double out[3]) {
  const NcState& s = g_nc_state;
  for (int i = 0; i < 3; ++i) {
    int ax = triple[i];
    double v = in[ax];
    if (i < 2 && s.scale_active && !s.g92_block && g_controller.scale_effect[ax]) {
      double f = s.scale_common ? s.scale_common_factor : s.scale_factor[ax];
      v = (v - s.scale_center[ax]) * f + s.scale_center[ax];
    }
    out[ax] = v;
  }
}

void xf_rotate_point(double p[3], const int triple[3], double cos, double sin, const double centre[3]) {
  const int a = triple[0], b = triple[1];
  double x = p[a] - centre[a], y = p[b] - centre[b];
  p[a] = x * cos - y * sin + centre[a];
  p[b] = x * sin + y * cos + centre[b];
}

// Directions have no position, so no centre is involved, unlike in xf_rotate_point.
void xf_rotate_vector(double v[3], const int triple[3], double cos, double sin) {
  const int a = triple[0], b = triple[1];
  double x = v[a], y = v[b];
  v[a] = x * cos - y * sin;
  v[b] = x * sin + y * cos;
}

int xf_mirror_parity() {
  const NcState& s = g_nc_state;
  int p = std::abs(s.plane);
  int a = 0, b = 1;
  if (p == 18) {
    a = 2;
    b = 0;
  } else if (p == 19) {
    a = 1;
    b = 2;
  }
  // Mirroring one axis of the plane reverses the sense of an arc, while mirroring both equals a
  // half turn and keeps it. mirror_active is not looked at here; the caller has to check it.
  return (s.mirror_axis[a] != 0) != (s.mirror_axis[b] != 0) ? 1 : 0;
}

void xf_apply_to_point(double p[3]) {
  NcState& s = g_nc_state;
  if (s.rotation_state == 2) {
    for (int i = s.rotation_count - 1; i >= 0; --i) {
      double c[3];
      xf_scale_point(s.rotation[i].axes, s.rotation[i].center, c);
      rotate_about(s.rotation[i], c, p);
    }
  }
  if (s.mirror_active)
    for (int a = 0; a < 3; ++a)
      if (s.mirror_axis[a]) p[a] = 2 * s.mirror_center[a] - p[a];
}

void xf_apply_to_motion() {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  // The last end becomes the new start, so this must run before move_end is overwritten.
  for (int a = 0; a < 3; ++a) m.move_start[a] = m.move_end[a];
  const int la = length_axis();
  if (s.rotation_state == 3) {
    bool plane_only = s.rotation[0].selector == 0;
    bool z_set = false;
    for (int a = 0; a < 3; ++a) {
      bool in_plane = a == s.rotation[0].axes[0] || a == s.rotation[0].axes[1];
      if (plane_only && !in_plane) continue;
      // On cancelling, the position already reached becomes the programmed one, so the next block
      // starts from where the tool is. With selector 0 only the two plane axes are taken over.
      m.block_end[a] = m.move_end[a];
      s.last_prog[a] = m.move_end[a];
      if (a == la) z_set = true;
    }
    if (z_set && s.length_sign != 0) {
      // move_end includes the length offset but block_end does not: a Z of 150 with an offset of
      // 100 is stored as 50. Without this the offset would be added twice by the next block.
      m.block_end[la] -= s.length_value;
      s.last_prog[la] = m.block_end[la];
    }
    s.rotation_count = 0;
    s.rotation_state = 0;
    s.rotation[0].selector = s.rotation[1].selector = 0;
    return;
  }
  // Tiny remainders of calculation are set to exactly 0 before they spread into the move.
  for (int a = 0; a < 3; ++a)
    if (std::fabs(m.block_end[a]) < 1e-6) m.block_end[a] = 0;
  for (int a = 0; a < 3; ++a) m.move_end[a] = m.block_end[a];
  if (s.length_sign != 0) m.move_end[la] += s.length_value;
  const bool arc = m.type == kNcArcCw || m.type == kNcArcCcw;
  if (arc) {
    for (int a = 0; a < 3; ++a) m.move_center[a] = m.arc.center[a];
    if (s.length_sign != 0) m.move_center[la] += s.length_value;
  }
  if (s.rotation_state == 2 && !s.g68_block && s.rotation_count >= 1) {
    for (int i = s.rotation_count - 1; i >= 0; --i) {
      const NcState::Rotation& r = s.rotation[i];
      double c[3];
      xf_scale_point(r.axes, r.center, c);
      rotate_about(r, c, m.move_end);
      if (arc) {
        rotate_about(r, c, m.arc.center);
        rotate_about(r, c, m.move_center);
        xf_rotate_vector(m.arc.start_vec, r.axes, r.cos, r.sin);
        xf_rotate_vector(m.arc.end_vec, r.axes, r.cos, r.sin);
        xf_rotate_vector(m.arc.tool_axis, r.axes, r.cos, r.sin);
      }
    }
    // Built anew from the two rotated vectors once all rotations are done, so it stays
    // perpendicular to both.
    if (arc) cross(m.arc.tool_axis, m.arc.start_vec, m.arc.axis_cross);
  }
  if (s.mirror_active) {
    for (int a = 0; a < 3; ++a) {
      if (!s.mirror_axis[a]) continue;
      double c2 = 2 * s.mirror_center[a];
      m.move_end[a] = c2 - m.move_end[a];
      if (arc) {
        m.arc.center[a] = c2 - m.arc.center[a];
        m.move_center[a] = c2 - m.move_center[a];
        // Positions are reflected about the centre, but vectors only change sign.
        m.arc.start_vec[a] = -m.arc.start_vec[a];
        m.arc.end_vec[a] = -m.arc.end_vec[a];
        s.ijk[a] = -s.ijk[a];
      }
    }
    // 5 - type exchanges the arc types 2 and 3. Clearing arc_delivered keeps a repeated call from
    // exchanging them back, and the compensation side changes along with the arc.
    if (xf_mirror_parity() && m.arc_delivered) {
      m.arc_delivered = 0;
      m.type = 5 - m.type;
      s.comp_side = -s.comp_side;
    }
  }
}
