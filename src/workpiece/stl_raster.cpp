/*
 * Draws triangles into a height grid by testing the grid points inside each triangle's plan box.
 * For every facet stl_rasterize_facets settles the normal, turns the vertices if asked, limits the
 * rows and columns, and solves the plane for Z wherever stl_point_in_triangle reports a hit.
 * Heights only ever rise from the fill value, so the order of the facets does not matter.
 */
#include "workpiece/stl_raster.h"

#include <algorithm>
#include <cmath>

#include "workpiece/load_rotation.h"

namespace {

void cross_normal(const double a[3], const double b[3], const double c[3], double n[3]) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A triangle without area keeps a zero normal, which the test of normal Z in the rasteriser then
  // drops.
  if (len > 0.0) {
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  }
}

}  // namespace

bool stl_facet_bounds(const std::vector<StlFacet>& facets, bool rotate, double box_min[3],
                      double box_max[3]) {
  for (int k = 0; k < 3; ++k) {
    box_min[k] = 9999999.0;
    box_max[k] = -9999999.0;
  }
  for (const auto& f : facets) {
    for (const auto& vertex : f.v) {
      double p[3] = {vertex[0], vertex[1], vertex[2]};
      if (rotate) load_rotate_point(p);
      for (int k = 0; k < 3; ++k) {
        if (p[k] > box_max[k]) box_max[k] = p[k];
        if (p[k] < box_min[k]) box_min[k] = p[k];
      }
    }
  }
  return !facets.empty();
}

double stl_vertex_tolerance(double pitch) {
  return std::min(0.01, 0.5 * pitch);
}

int stl_point_in_triangle(const double tri[3][2], double px, double py, double vertex_tol) {
  double u[3][2];
  for (int i = 0; i < 3; ++i) {
    const double dx = tri[i][0] - px, dy = tri[i][1] - py;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Returning here also keeps the division below away from a distance of 0.
    if (d < vertex_tol) return 1;
    u[i][0] = dx / d;
    u[i][1] = dy / d;
  }
  // Signed angles u0 -> u1, u1 -> u2, u2 -> u0: they add up to a full turn round an inside point, 0 outside.
  const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  double sum = 0.0;
  for (const auto& pr : pairs) {
    const double* a = u[pr[0]];
    const double* b = u[pr[1]];
    double cosine = a[0] * b[0] + a[1] * b[1];
    // Rounding can push the product of two unit vectors just above 1, where acos gives NaN.
    if (cosine >= 1.0) cosine = 1.0;
    // The two vertices lie in opposite directions, so the point is on the edge between them.
    if (cosine < -0.999999) return 2;
    const double angle = std::acos(cosine);
    const double cross = a[0] * b[1] - a[1] * b[0];
    sum += cross < 0 ? -angle : angle;
  }
  // A full turn is about 6.28, and the limit of 6.0 leaves room for rounding. fabs accepts either
  // winding.
  return std::fabs(sum) > 6.0 ? 3 : 0;
}

void stl_rasterize_facets(const std::vector<StlFacet>& facets, const StlGridSpec& g, bool rotate, float fill,
                          float* heights, void (*pump)()) {
  const std::size_t cells = std::size_t(g.nx) * std::size_t(g.ny);
  std::fill(heights, heights + cells, fill);
  const double vertex_tol = stl_vertex_tolerance(g.pitch);
  for (const auto& f : facets) {
    if (pump) pump();
    if (stl_triangle_degenerate_d(f.v[0], f.v[1], f.v[2])) continue;
    double n[3] = {f.normal[0], f.normal[1], f.normal[2]};
    // Computed from the vertices before rotation, because the result is turned together with the
    // given normals further down.
    if (n[0] == 0.0 && n[1] == 0.0 && !(f.v[0][2] == f.v[1][2] && f.v[1][2] == f.v[2][2]))
      cross_normal(f.v[0], f.v[1], f.v[2], n);
    double v[3][3];
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) v[j][k] = f.v[j][k];
      if (rotate) load_rotate_point(v[j]);
    }
    if ((v[0][0] == v[1][0] && v[1][0] == v[2][0]) || (v[0][1] == v[1][1] && v[1][1] == v[2][1])) continue;
    // This normal comes from vertices already turned, so it must not be turned again.
    if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0)
      cross_normal(v[0], v[1], v[2], n);
    else if (rotate)
      load_rotate_vector(n);
    if (std::fabs(n[2]) < 1e-8) continue;

    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min({v[0][k], v[1][k], v[2][k]});
      hi[k] = std::max({v[0][k], v[1][k], v[2][k]});
    }
    const double d = n[0] * v[0][0] + n[1] * v[0][1] + n[2] * v[0][2];
    const double tri[3][2] = {{v[0][0], v[0][1]}, {v[1][0], v[1][1]}, {v[2][0], v[2][1]}};
    // Columns and rows of the facet's box (the index is bounded before it becomes an integer).
    auto index = [&](double coord, double origin) {
      // The 0.1 makes up for rounding before the cut to an integer: 2.95 pitches from the origin
      // gives index 3, while 2.5 gives 2.
      const double t = std::clamp((coord - origin) / g.pitch + 0.1, -1e9, 1e9);
      return static_cast<std::int64_t>(t);
    };
    const int c0 = static_cast<int>(std::max<std::int64_t>(0, index(lo[0], g.x0)));
    const int c1 = static_cast<int>(std::min<std::int64_t>(g.nx - 1, index(hi[0], g.x0)));
    const int r0 = static_cast<int>(std::max<std::int64_t>(0, index(lo[1], g.y0)));
    const int r1 = static_cast<int>(std::min<std::int64_t>(g.ny - 1, index(hi[1], g.y0)));
    if (c0 > c1 || r0 > r1) continue;
    // A facet over 8 million grid points or more calls pump after each row too, since one call per
    // facet would be too rare.
    const bool big = std::int64_t(r1 - r0 + 1) * (c1 - c0 + 1) > 7999999;
    for (int row = r0; row <= r1; ++row) {
      const double y = g.y0 + row * g.pitch;
      bool entered = false;
      float* line = heights + std::size_t(row) * g.nx;
      for (int col = c0; col <= c1; ++col) {
        const double x = g.x0 + col * g.pitch;
        const int where = stl_point_in_triangle(tri, x, y, vertex_tol);
        if (where > 0) {
          // For a facet from Z 2 to 4, a solution of 6.5 is clamped to 4, while 9.5 is more than 5
          // above the top and becomes bottom_z.
          double z = (d - x * n[0] - y * n[1]) / n[2];
          if (z > hi[2] + 5.0 || z < lo[2] - 5.0)
            z = g.bottom_z;
          else
            z = std::clamp(z, lo[2], hi[2]);
          const float zf = static_cast<float>(z);
          if (zf > line[col]) line[col] = zf;
          // A triangle is convex, so once its inside has been left the rest of the row can be
          // skipped. A hit near a corner does not count, as the inside may still follow after a
          // gap.
          if (where == 3) entered = true;
        } else if (entered) {
          break;
        }
      }
      if (big && pump) pump();
    }
  }
}

void stl_fill_pits(float* z, int nx, int ny, double b) {
  // With the bottom at 0, heights 4 0 6 become 4 5 6, but 4 0 0 6 stays, as each pit has a low
  // neighbour. The column pass already sees what the row pass filled.
  auto fix = [b](float a, float& m, float c) {
    if (a > b + 0.1 && std::fabs(m - b) < 0.0001 && c > b + 0.1) m = (a + c) / 2;
  };
  for (int i = 0; i < ny; ++i) {
    float* row = z + std::size_t(i) * nx;
    for (int j = 1; j + 1 < nx; ++j) fix(row[j - 1], row[j], row[j + 1]);
  }
  for (int j = 0; j < nx; ++j)
    for (int i = 1; i + 1 < ny; ++i)
      fix(z[std::size_t(i - 1) * nx + j], z[std::size_t(i) * nx + j], z[std::size_t(i + 1) * nx + j]);
}

bool stl_triangle_degenerate_d(const double a[3], const double b[3], const double c[3]) {
  auto same = [](const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; };
  return same(a, b) || same(b, c) || same(a, c);
}
