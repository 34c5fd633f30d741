/*
 * Builds the display mesh of a tool from a one-pocket tool file and checks its profile and ring
 * points. The path is always read, select, build: the file fills the tool tables, selecting a
 * pocket fills g_current_tool, and the mesh is built from that into g_tool_mesh. The mesh has to
 * be allocated beforehand, which SetUp does.
 */
#include "common/tool_display_model.h"

#include <gtest/gtest.h>

#include "common/machine_def.h"
#include "common/tool_profile.h"
#include "support/test_support.h"

namespace {

class ToolMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_tables_reset();
    tool_profile_reset();
    machine_reset();
    tool_mesh_alloc();
  }
  void TearDown() override {
    tool_mesh_free();
    tool_profile_reset();
    tool_tables_reset();
  }
  void select(const std::string& ttl, int pocket, double pitch) {
    ttl_read_file(dir_.write("t.ttl", ttl).string(), {});
    tool_select(pocket, 0, 0.0);
    tool_mesh_build(g_current_tool.arbor, pitch);
  }
  test_support::TempDir dir_;
};

TEST_F(ToolMeshTest, FlatEndMillWithoutHolder) {
  select("MAGAZINE 1 FLAT 10,20\n", 1, 1.0);
  const ToolDisplayMesh& m = *g_tool_mesh;
  ASSERT_EQ(m.levels, 4);
  // Tip, bottom edge, flute top, and the closing ring six radii high.
  const double r[] = {0, 5, 5, 5}, z[] = {0, 0, 20, 30};
  for (int j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(m.profile_r[j], r[j]) << j;
    EXPECT_NEAR(m.profile_z[j], z[j], 1e-9) << j;
  }
  EXPECT_EQ(m.cutting_levels, 3);
  EXPECT_EQ(m.total_points, 4 * 36);
  // A ring has 36 points, so point 9 of level 1 is a quarter turn on: x is 0 and y is the radius
  // 5.
  EXPECT_NEAR(m.mesh_x[36 * 1 + 9], 0.0, 1e-12);
  EXPECT_NEAR(m.mesh_y[36 * 1 + 9], 5.0, 1e-12);
}

TEST_F(ToolMeshTest, CornerSamplesFollowThePitch) {
  // The pitch sets the number of corner samples only within limits: a coarse 10.0 still gives 5,
  // and a very fine 0.001 stops at 10.
  const struct {
    double pitch;
    int corner_samples;
  } cases[] = {{10.0, 5}, {0.001, 10}};
  for (const auto& c : cases) {
    select("MAGAZINE 1 BALL 10,30\nLENGTH 50\n", 1, c.pitch);
    const ToolDisplayMesh& m = *g_tool_mesh;
    // Tip, the corner samples, the flute top and the closing point at the stick-out.
    EXPECT_EQ(m.levels, 1 + c.corner_samples + 1 + 1) << c.pitch;
    EXPECT_DOUBLE_EQ(m.profile_r[c.corner_samples], 5.0);
    EXPECT_NEAR(m.profile_z[c.corner_samples], 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.profile_z[m.levels - 1], 50.0);
  }
}

// Building must do nothing when no mesh is allocated. TearDown then frees a second time, which has
// to be harmless.
TEST_F(ToolMeshTest, NothingWithoutAllocation) {
  tool_mesh_free();
  select("MAGAZINE 1 FLAT 10,30\n", 1, 1.0);
  EXPECT_EQ(g_tool_mesh, nullptr);
}

}  // namespace
