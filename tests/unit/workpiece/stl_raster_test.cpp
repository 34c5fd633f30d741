/*
 * Checks how STL facets become a grid of heights: the point-in-triangle test, the rasterizer and
 * the filling of single low cells. Small hand-made facets on an 11 x 11 grid have heights that can
 * be worked out on paper, while the shared sample parts are compared with a separate ray cast.
 * Heights are stored row by row, so the point (x, y) is at x + y * nx. The buffers start at 0 and
 * the bottom is -1 in the small tests, which shows that the rasterizer itself fills the points no
 * facet reaches.
 */
#include "workpiece/stl_raster.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workpiece/load_rotation.h"

namespace {

// Each list must hold at most three values, since the copies go into arrays of three without a
// check. The normal is taken as given and not compared with the corners, so a test can pass a zero
// or a wrong one.
StlFacet facet(std::initializer_list<double> n, std::initializer_list<double> a,
               std::initializer_list<double> b, std::initializer_list<double> c) {
  StlFacet f{};
  std::copy(n.begin(), n.end(), f.normal);
  std::copy(a.begin(), a.end(), f.v[0]);
  std::copy(b.begin(), b.end(), f.v[1]);
  std::copy(c.begin(), c.end(), f.v[2]);
  return f;
}

// Eleven points at pitch 1 cover 0 to 10 on each axis, the extent of the facets used here.
StlGridSpec grid11() {
  StlGridSpec g;
  g.nx = g.ny = 11;
  g.pitch = 1.0;
  g.bottom_z = -1.0;
  return g;
}

// The height a vertical ray at (x, y) meets first from above: barycentric interpolation of every facet that
// holds the point in plan; bottom where none does.
double ray_cast(const std::vector<StlFacet>& facets, double x, double y, double bottom) {
  double best = bottom;
  for (const auto& f : facets) {
    const double* a = f.v[0];
    const double* b = f.v[1];
    const double* c = f.v[2];
    // Twice the signed area of the facet in plan. It is 0 for a vertical facet, which the next
    // line skips before the divisions. Its sign cancels in the weights, so both corner orders
    // work.
    const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    if (std::fabs(det) < 1e-12) continue;
    const double l1 = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
    const double l2 = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
    const double l0 = 1.0 - l1 - l2;
    // The slack lets a point on an edge shared by two facets count for both, so rounding leaves no
    // gap between them.
    const double eps = 1e-9;
    if (l0 < -eps || l1 < -eps || l2 < -eps) continue;
    // For corners (0,0,0), (10,0,5), (0,10,0) and the point (2, 2), det is 100, l1 and l2 are 0.2
    // and l0 is 0.6, which gives a height of 0.2 * 5 = 1.
    best = std::max(best, l0 * a[2] + l1 * b[2] + l2 * c[2]);
  }
  return best;
}

}  // namespace

// The answers are 3 inside, 2 on an edge, 1 at a corner and 0 outside. A corner wins over an edge
// and has a tolerance: (0.005, 0) lies on the lower edge but is near enough to the corner to give
// 1.
TEST(StlRaster, PointInTriangle) {
  const double tri[3][2] = {{0, 0}, {10, 0}, {0, 10}};
  struct Case {
    double x, y;
    int want;
  } cases[] = {{0.005, 0, 1}, {2, 2, 3}, {5, 0, 2}, {5, 5, 2}, {8, 8, 0}, {-1, 2, 0}, {10, 0.001, 1}};
  for (const auto& c : cases) EXPECT_EQ(stl_point_in_triangle(tri, c.x, c.y), c.want) << c.x << "," << c.y;
  // The same triangle with its corners in the other order must still count (2, 2) as inside.
  const double cw[3][2] = {{0, 0}, {0, 10}, {10, 0}};
  EXPECT_EQ(stl_point_in_triangle(cw, 2, 2), 3);
}

TEST(StlRaster, SlopeTakesThePlaneHeight) {
  // z = x / 2 over the lower-left half of the square.
  std::vector<StlFacet> f = {facet({0, 0, 0}, {0, 0, 0}, {10, 0, 5}, {0, 10, 0})};
  std::vector<float> z(121);
  // The facet's normal is all zeros, so the right heights can only come from the plane through its
  // corners.
  stl_rasterize_facets(f, grid11(), false, -1.0f, z.data());
  EXPECT_FLOAT_EQ(z[2 + 2 * 11], 1.0f);
  EXPECT_FLOAT_EQ(z[6 + 3 * 11], 3.0f);
  EXPECT_FLOAT_EQ(z[8 + 8 * 11], -1.0f);
}

TEST(StlRaster, FacetsThatAddNothing) {
  struct Case {
    const char* what;
    StlFacet f;
  } cases[] = {
      {"vertical in X", facet({1, 0, 0}, {5, 0, 0}, {5, 10, 0}, {5, 0, 10})},
      {"normal Z 5e-9", facet({1, 0, 5e-9}, {0, 0, 1}, {10, 0, 1}, {0, 10, 1})},
      {"degenerate", facet({0, 0, 1}, {0, 0, 3}, {0, 0, 3}, {0, 10, 3})},
  };
  // The first facet has no area in plan and the third has two equal corners. The second covers the
  // grid well in plan and is dropped only because its normal is almost level.
  for (const auto& c : cases) {
    std::vector<float> z(121);
    stl_rasterize_facets({c.f}, grid11(), false, -1.0f, z.data());
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](float v) { return v == -1.0f; })) << c.what;
  }
}

TEST(StlRaster, WrongNormalGivesTheBottomNotAWrongHeight) {
  // A level facet at 2 whose normal tilts: 6 mm above the facet at the far corner, clamped near it.
  const double s = 6.0 / 10.0;
  std::vector<StlFacet> f = {facet({-s, 0, 1}, {0, 0, 2}, {10, 0, 2}, {0, 10, 2})};
  std::vector<float> z(121);
  // Through the first corner this normal gives the plane z = 2 + 0.6 x, which is 7.4 at x = 9 and
  // 2.6 at x = 1, while the facet itself stays at 2.
  stl_rasterize_facets(f, grid11(), false, -1.0f, z.data());
  EXPECT_FLOAT_EQ(z[9 + 0 * 11], -1.0f);  // plane 7.4 mm above the facet's top
  EXPECT_FLOAT_EQ(z[1 + 1 * 11], 2.0f);   // plane 0.6 above: clamped to the facet's range
}

TEST(StlRaster, RotatedLoadTurnsTheFacets) {
  // A level facet at z = 0 over x 0..10 turned 90 degrees about Y through (0, 0, 0) stands vertical: nothing.
  g_load_rotation = LoadRotation{1, 1, {0, 0, 0}, 90, 1, 0};
  std::vector<StlFacet> f = {facet({0, 0, 1}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0})};
  std::vector<float> z(121);
  stl_rasterize_facets(f, grid11(), true, -1.0f, z.data());
  EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](float v) { return v == -1.0f; }));
  double lo[3], hi[3];
  ASSERT_TRUE(stl_facet_bounds(f, true, lo, hi));
  // The turn sends +X to -Z, so the extent 0 to 10 in X becomes -10 to 0 in Z.
  EXPECT_NEAR(lo[2], -10.0, 1e-9);
  EXPECT_NEAR(hi[2], 0.0, 1e-9);
  g_load_rotation = LoadRotation{};
}

TEST(StlRaster, PitFilling) {
  struct Case {
    float mid;
    float want;
  } cases[] = {{0.00005f, 1.0f}, {0.0002f, 0.0002f}};
  // The middle cell lies between two neighbours at 1 over a bottom of 0. At 0.00005 it still
  // counts as bottom and is filled; at 0.0002 it is a real height and stays.
  for (const auto& c : cases) {
    std::vector<float> z = {1.0f, c.mid, 1.0f};
    stl_fill_pits(z.data(), 3, 1, 0.0);
    EXPECT_FLOAT_EQ(z[1], c.want) << c.mid;
  }
  std::vector<float> col = {0.5f, 0.0f, 1.5f};
  stl_fill_pits(col.data(), 1, 3, 0.0);
  // The fill is the mean of the two neighbours, (0.5 + 1.5) / 2, and it also works along Y.
  EXPECT_FLOAT_EQ(col[1], 1.0f);
}

TEST(StlRaster, SharedPartsMatchARayCastWithinOnePitch) {
  MORVEX_SKIP_WITHOUT_SHARED_DATA();
  const char* files[] = {"featuretype.STL", "plate_holes.STL",   "octagonal_pocket.stl", "idler_riser.STL",
                         "angle_block.STL", "20mm-xyz-cube.stl", "teapot.stl",           "SampleScene3.stl",
                         "cube_ascii.stl",  "busted.STL"};
  for (const char* name : files) {
    std::vector<StlFacet> facets;
    int form;
    ASSERT_EQ(stl_read_file((test_support::shared_data_dir() / "stl" / name).string(), &form, facets),
              StlReadStatus::ok)
        << name;
    double lo[3], hi[3];
    ASSERT_TRUE(stl_facet_bounds(facets, false, lo, hi));
    StlGridSpec g;
    g.pitch = std::max(hi[0] - lo[0], hi[1] - lo[1]) / 80.0;
    // The points are one more than the steps, and the extra 0.001 keeps rounding from losing the
    // last one. A side of 20 at pitch 0.25 gives 81.001, cut to 81. A very thin part still gets
    // two points.
    g.nx = std::max(2, static_cast<int>((hi[0] - lo[0]) / g.pitch + 1.001));
    g.ny = std::max(2, static_cast<int>((hi[1] - lo[1]) / g.pitch + 1.001));
    g.x0 = lo[0];
    g.y0 = lo[1];
    g.bottom_z = lo[2];
    std::vector<float> z(std::size_t(g.nx) * g.ny);
    stl_rasterize_facets(facets, g, false, static_cast<float>(lo[2]), z.data());
    std::vector<double> ray(z.size());
    for (int i = 0; i < g.ny; ++i)
      for (int j = 0; j < g.nx; ++j)
        ray[j + i * g.nx] = ray_cast(facets, g.x0 + j * g.pitch, g.y0 + i * g.pitch, lo[2]);
    const double tol = 1e-4 * std::max(1.0, hi[2] - lo[2]);
    int bad = 0;
    for (int i = 0; i < g.ny; ++i) {
      for (int j = 0; j < g.nx; ++j) {
        // At a steep wall the two methods may disagree about which side a point is on. The raster
        // height therefore has to lie between the lowest and highest ray of the 3 x 3 points
        // around it; at the border the clamp repeats the edge points.
        double mn = 1e300, mx = -1e300;
        for (int di = -1; di <= 1; ++di)
          for (int dj = -1; dj <= 1; ++dj) {
            const int a = std::clamp(j + dj, 0, g.nx - 1), b = std::clamp(i + di, 0, g.ny - 1);
            mn = std::min(mn, ray[a + b * g.nx]);
            mx = std::max(mx, ray[a + b * g.nx]);
          }
        const double v = z[j + i * g.nx];
        if (v < mn - tol || v > mx + tol) {
          // Only the first three misses of a part are printed, but all are counted.
          if (bad++ < 3)
            ADD_FAILURE() << name << " at (" << j << "," << i << "): " << v << " vs ray "
                          << ray[j + i * g.nx];
        }
      }
    }
    EXPECT_EQ(bad, 0) << name;
  }
}
