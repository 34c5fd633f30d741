/*
 * Tests that export g_work_grid to STL and VRML files and check the result. make_grid lays out a
 * uniform block and set_z changes single points; the mesh tests that do so also set work_state to
 * 2 before the export. STL files are read back with stl_read_file, and one test goes on through
 * the import steps to regain the heights. VRML files are compared as text, which pins point order,
 * merging and number format. The grid is global and is cleared after each test.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workpiece/stl_export.h"
#include "workpiece/stl_import.h"
#include "workpiece/stl_raster.h"
#include "workpiece/stl_read.h"
#include "workpiece/vrml_export.h"
#include "workpiece/work_grid.h"

namespace {

// Three different values, so swapped channels would show. 128 / 255 is the 0.501961 expected in
// the VRML text.
const std::uint8_t kGrey[3] = {255, 128, 0};

void make_grid(int nx, int ny, double pitch, float top, double x0 = 0, double y0 = 0) {
  work_grid_reset();
  WorkGrid& g = g_work_grid;
  g.work_min[0] = x0;
  g.work_min[1] = y0;
  g.work_min[2] = 0;
  ASSERT_TRUE(work_grid_set_size(nx, ny, pitch));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  std::fill(g.z, g.z + g.cells, top);
  g.work_max[2] = top;
  g.work_state = 1;
}

// Takes the column first, then the row, and does not check either against the grid.
void set_z(int j, int i, float v) {
  g_work_grid.z[j + i * g_work_grid.nx] = v;
}

std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class Export : public ::testing::Test {
 protected:
  void TearDown() override { work_grid_reset(); }
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  test_support::TempDir dir;
};

}  // namespace

TEST_F(Export, UncutBoxIsTwelveTriangles) {
  make_grid(11, 11, 1.0, 30.0f, 5, 5);
  ASSERT_EQ(work_export_mesh(kExportStlBinary, path("box.stl"), kGrey), 1);
  const std::string b = test_support::read_file(path("box.stl"));
  // 80 bytes of title, 4 for the count and 50 for each triangle.
  ASSERT_EQ(b.size(), 84u + 12 * 50);
  EXPECT_EQ(u32(b, 80), 12u);
  EXPECT_EQ(b.substr(0, 8), "box.stl ");
  std::vector<StlFacet> f;
  int form;
  ASSERT_EQ(stl_read_file(path("box.stl"), &form, f), StlReadStatus::ok);
  EXPECT_EQ(form, kStlBinaryLe);
  // Every normal points out of the box.
  for (const auto& t : f) {
    double c[3] = {0, 0, 0};
    for (const auto& v : t.v)
      for (int k = 0; k < 3; ++k) c[k] += v[k] / 3;
    // The box spans 5..15 in X and Y and 0..30 in Z, so its centre is (10, 10, 15). In a convex
    // body the way from the centre to a face has a positive dot product with the outward normal.
    const double out[3] = {c[0] - 10, c[1] - 10, c[2] - 15};
    EXPECT_GT(out[0] * t.normal[0] + out[1] * t.normal[1] + out[2] * t.normal[2], 0.0);
  }
}

TEST_F(Export, BigEndianSwapsEveryValueButNotTheTitle) {
  make_grid(5, 4, 0.5, 3.0f);
  set_z(2, 2, 1.0f);
  g_work_grid.work_state = 2;
  ASSERT_EQ(work_export_mesh(kExportStlBinary, path("le.stl"), kGrey), 1);
  ASSERT_EQ(work_export_mesh(kExportStlBinaryBigEndian, path("le.stl.be"), kGrey), 1);
  const std::string le = test_support::read_file(path("le.stl"));
  std::string be = test_support::read_file(path("le.stl.be"));
  ASSERT_EQ(le.size(), be.size());
  EXPECT_EQ(be.substr(0, 9), "le.stl.be");
  // Swaps the twelve floats of each 50-byte record back to little-endian. The last two bytes of a
  // record are left alone and have to match as they are.
  for (std::size_t rec = 84; rec < be.size(); rec += 50)
    for (std::size_t w = rec; w < rec + 48; w += 4)
      std::swap(be[w], be[w + 3]), std::swap(be[w + 1], be[w + 2]);
  std::swap(be[80], be[83]);
  std::swap(be[81], be[82]);
  // The comparison starts at the count, because the titles hold the two different file names.
  EXPECT_EQ(be.substr(80), le.substr(80));
  int form;
  std::vector<StlFacet> f;
  EXPECT_EQ(stl_read_file(path("le.stl.be"), &form, f), StlReadStatus::ok);
  EXPECT_EQ(form, kStlBinaryBe);
}

TEST_F(Export, AsciiUsesLineFeedsAndReadsBack) {
  make_grid(3, 3, 1.0, 2.0f);
  ASSERT_EQ(work_export_mesh(kExportStlAscii, path("a.stl"), kGrey), 1);
  const std::string t = test_support::read_file(path("a.stl"));
  EXPECT_EQ(t.find('\r'), std::string::npos);
  EXPECT_EQ(t.substr(0, 6), "solid\n");
  EXPECT_EQ(t.substr(t.size() - 9), "endsolid\n");
  EXPECT_NE(t.find("  facet normal 0.000000 0.000000 1.000000\n    outer loop\n      vertex 0.000000 "
                   "0.000000 2.000000\n"),
            std::string::npos);
  std::vector<StlFacet> f;
  int form;
  ASSERT_EQ(stl_read_file(path("a.stl"), &form, f), StlReadStatus::ok);
  EXPECT_EQ(f.size(), 12u);
}

TEST_F(Export, CutWorkpieceImportsBackToTheSameHeights) {
  for (int kind : {kExportStlAscii, kExportStlBinary, kExportStlBinaryBigEndian}) {
    make_grid(41, 31, 0.5, 20.0f, -10, 3);
    WorkGrid& g = g_work_grid;
    for (int i = 0; i < g.ny; ++i)
      for (int j = 0; j < g.nx; ++j) {
        const double dx = j * 0.5 - 10, dy = i * 0.5 - 7;
        const double r2 = dx * dx + dy * dy;
        // A sphere of radius 6 centred at height 20 over column 20, row 14, where the pocket
        // reaches its lowest point, 14.
        if (r2 < 36) set_z(j, i, static_cast<float>(20 - std::sqrt(36 - r2)));  // a ball-nosed pocket
        // Comes after the pocket because the two overlap: at column 31 dx is 5.5, and the step has
        // to win.
        if (j > 30) set_z(j, i, 12.0f);                                         // a step
      }
    g.work_state = 2;
    // g refers to the global grid, which the import below fills again, so the expected heights are
    // copied first.
    const std::vector<float> want(g.z, g.z + g.cells);
    ASSERT_EQ(work_export_mesh(kind, path("cut.stl"), kGrey), 1);

    std::vector<StlFacet> f;
    int form;
    ASSERT_EQ(stl_read_file(path("cut.stl"), &form, f), StlReadStatus::ok) << kind;
    EXPECT_EQ(form, kind);
    // The order matters: the bounds give the grid its place and extent, the size fixes the point
    // counts, and the arrays have to exist before stl_calc_z writes heights.
    ASSERT_TRUE(stl_scan_bounds(f));
    ASSERT_TRUE(stl_size_grid(0.5));
    ASSERT_EQ(work_grid_alloc(1), 1);
    stl_calc_z(f);
    ASSERT_EQ(g.nx, 41);
    ASSERT_EQ(g.ny, 31);
    EXPECT_NEAR(g.work_min[0], -10, 1e-5);
    double worst = 0;
    for (int k = 0; k < g.cells; ++k) worst = std::max(worst, std::fabs(double(g.z[k]) - want[k]));
    EXPECT_LT(worst, 0.5) << kind;
    EXPECT_LT(worst, 1e-3) << kind;
  }
}

TEST_F(Export, VrmlFacesMergeRunsAndRespectTheMask) {
  // Point rows 1 to 3 at 5; row 0 is 0, 5, 5, 5. Cell (1, 0) grows over columns 1-2 and rows 0-2, so cell
  // (0, 1) must stop at its masked neighbour.
  make_grid(4, 4, 1.0, 5.0f);
  set_z(0, 0, 0.0f);
  g_work_grid.work_state = 2;
  ASSERT_EQ(work_export_mesh(kExportVrmlFaces, path("m.wrl"), kGrey), 1);
  const std::string t = test_support::read_file(path("m.wrl"));
  EXPECT_EQ(t.substr(0, 16), "#VRML V2.0 utf8\n");
  EXPECT_NE(t.find("   diffuseColor 1.000000 0.501961 0.000000\n"), std::string::npos);
  // Skips the 13 characters of the search text. The line after the top faces holds point 3, the
  // end of row 0, alone, so cutting there leaves the top faces. Point numbers are column + row *
  // 4: cell (0, 0) is not flat and gives two triangles, and the face 1 3 15 13 is the merged
  // block.
  const std::string faces = t.substr(t.find("coordIndex [\n") + 13);
  EXPECT_EQ(faces.substr(0, faces.find("3,\n")),
            "  0 1 4 -1,\n  5 4 1 -1,\n  1 3 15 13 -1,\n  4 5 13 12 -1,\n");
  // The 16 surface points are followed by the bottom corners 16 to 19; this is the last of them.
  EXPECT_NE(t.find("        3.000000 3.000000 0.000000\n      ]\n"), std::string::npos);
  EXPECT_NE(t.find("16 17 -1,\n"), std::string::npos);
  EXPECT_NE(t.find("16 18 19 17 -1\n    ]\n  }\n}\n"), std::string::npos);
}

// Heights vary with the column but not the row, so each column of cells merges over its five rows
// into one face. The last row starts at point 5 * 3 = 15, which gives 0 1 16 15 for the slope and
// 1 2 17 16 for the flat part.
TEST_F(Export, SlopeConstantAlongYIsOneStrip) {
  make_grid(3, 6, 1.0, 0.0f);
  for (int i = 0; i < 6; ++i) {
    set_z(0, i, 1.0f);
    set_z(1, i, 2.0f);
    set_z(2, i, 2.0f);
  }
  g_work_grid.work_state = 2;
  ASSERT_EQ(work_export_mesh(kExportVrmlFaces, path("s.wrl"), kGrey), 1);
  const std::string t = test_support::read_file(path("s.wrl"));
  const std::string faces = t.substr(t.find("coordIndex [\n") + 13);
  EXPECT_EQ(faces.substr(0, faces.find("2,\n")), "  0 1 16 15 -1,\n  1 2 17 16 -1,\n");
}

TEST_F(Export, ElevationGrid) {
  make_grid(2, 2, 0.25, 1.0f);
  // This is the row with the larger Y, and its 3.0 comes first in the file: rows are written from
  // the highest Y down.
  set_z(0, 1, 3.0f);
  ASSERT_EQ(work_export_elevation_grid(path("e.wrl"), kGrey), 1);
  EXPECT_EQ(test_support::read_file(path("e.wrl")),
            "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n"
            "   diffuseColor 1.000000 0.501961 0.000000\n  }\n }\n geometry ElevationGrid {\n"
            "  xDimension 2\n  zDimension 2\n  xSpacing 0.250000\n  zSpacing 0.250000\n  height[\n"
            "  3.000000,\n  1.000000,\n  1.000000,\n  1.000000\n  ]\n }\n}\n");
}

TEST_F(Export, UnwritablePathWritesNothing) {
  make_grid(2, 2, 1.0, 1.0f);
  EXPECT_EQ(work_export_mesh(kExportStlBinary, path("no/such/dir.stl"), kGrey), 0);
  EXPECT_EQ(work_export_elevation_grid(path("no/such/dir.wrl"), kGrey), 0);
}
