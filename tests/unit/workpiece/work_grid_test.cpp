/*
 * Checks how the global height grid gets its size and arrays, what memory it reports, what it
 * refuses, and how it shares its arrays through named shared memory. The order is fixed: data
 * level, budget or share name first, then the size, then the allocation, which works from all of
 * them. The first group resets the grid through its fixture; the sharing tests have no fixture, so
 * each resets the grid itself and removes the names it leaves in the system.
 */
#include "workpiece/work_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class WorkGridTest : public ::testing::Test {
 protected:
  void SetUp() override { work_grid_reset(); }
  void TearDown() override { work_grid_reset(); }
};

// Sets allocated only after both steps succeed, so a refused size or allocation leaves the flag as
// it was.
bool alloc_grid(int nx, int ny, double pitch) {
  if (!work_grid_set_size(nx, ny, pitch)) return false;
  if (!work_grid_alloc(1)) return false;
  g_work_grid.allocated = 1;
  return true;
}

TEST_F(WorkGridTest, MemoryEstimateByDataLevel) {
  // With 10201 points, level 3 is 40804 bytes above level 4, 4 a point for line numbers; level 2
  // is 51005 above it, 5 a point for the second generation; level 1 has both, 91809.
  const struct {
    int level;
    std::uint64_t bytes;
  } cases[] = {{4, 97093}, {3, 137897}, {2, 148098}, {1, 188902}};
  for (const auto& c : cases) {
    work_grid_reset();
    // The level has to be set between the reset and the allocation, because it decides which
    // arrays are made.
    work_grid_set_data_level(c.level);
    ASSERT_TRUE(alloc_grid(101, 101, 1.0));
    // The arrays exist by now, but the estimate stays 0 until work_state says there is a
    // workpiece.
    EXPECT_EQ(work_grid_memory_size(), 0u) << "no workpiece yet";
    g_work_grid.work_state = 1;
    EXPECT_EQ(work_grid_memory_size(), c.bytes) << "DATA_LEVEL " << c.level;
    EXPECT_EQ(g_work_grid.z_b != nullptr, c.level <= 2);
    EXPECT_EQ(g_work_grid.line != nullptr, c.level == 1 || c.level == 3);
    EXPECT_EQ(work_clear_line_numbers(), (c.level == 1 || c.level == 3) ? 1 : 0);
  }
}

TEST_F(WorkGridTest, SmallestGridHasFullScratch) {
  ASSERT_TRUE(alloc_grid(2, 2, 1.0));
  EXPECT_NE(g_work_grid.polygon_points, nullptr);
  EXPECT_EQ(g_work_grid.coord[1], 1.0);
  EXPECT_EQ(g_work_grid.z, g_work_grid.z_a);
  EXPECT_EQ(g_work_grid.attr, g_work_grid.attr_a);
}

TEST_F(WorkGridTest, ArraysOnlyGrow) {
  ASSERT_TRUE(alloc_grid(100, 100, 1.0));
  float* cells_before = g_work_grid.z_a;
  cells_before[5] = 7.0f;
  // 8000 cells fit into the 10000 at hand, but 200 columns do not fit into 100, so only the
  // per-column arrays have to grow.
  ASSERT_TRUE(alloc_grid(200, 40, 1.0));
  EXPECT_EQ(g_work_grid.z_a, cells_before) << "8000 <= 10000 cells keep the cell arrays";
  EXPECT_EQ(g_work_grid.z_a[5], 7.0f);
  EXPECT_EQ(g_work_grid.coord[199], 199.0);
  EXPECT_EQ(g_work_grid.cap_nx, 200);
  // 90000 cells exceed the capacity: the cell arrays are replaced, and the live pointer z must
  // follow z_a.
  ASSERT_TRUE(alloc_grid(300, 300, 0.5));
  EXPECT_EQ(g_work_grid.z, g_work_grid.z_a);
  EXPECT_EQ(g_work_grid.coord[299], 149.5);
}

TEST_F(WorkGridTest, RefusesBadSizesAndBudget) {
  EXPECT_FALSE(work_grid_set_size(1, 10, 1.0));
  // 70000 * 70000 is 4.9e9, above the 4294967295 that 32 bits hold.
  EXPECT_FALSE(work_grid_set_size(70000, 70000, 1.0)) << "point count beyond 32 bits";
  EXPECT_FALSE(work_grid_set_size(10, 10, 0.0));
  g_work_grid.memory_budget = 100000;
  // Setting the size does not look at the budget; the allocation does, and a million float heights
  // alone take 4000000 bytes.
  ASSERT_TRUE(work_grid_set_size(1000, 1000, 1.0));
  EXPECT_EQ(work_grid_alloc(1), 0);
  EXPECT_EQ(g_work_grid.z, nullptr);
  EXPECT_EQ(g_work_grid.allocated, 0);
  EXPECT_EQ(g_work_grid.work_state, 0);
}

TEST_F(WorkGridTest, ClearAttributesClearsBothGenerations) {
  ASSERT_TRUE(alloc_grid(3, 3, 1.0));
  g_work_grid.attr_a[4] = 0x16;
  g_work_grid.attr_b[4] = 0x26;
  work_clear_attributes();
  EXPECT_EQ(g_work_grid.attr_a[4], 0);
  EXPECT_EQ(g_work_grid.attr_b[4], 0);
}

TEST_F(WorkGridTest, FiniteOnlyWhileEveryHeightAndThePositionAre) {
  EXPECT_FALSE(work_grid_finite()) << "no heights";
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::function<void(WorkGrid&)> spoil;
  } cases[] = {
      {"as allocated", [](WorkGrid&) {}},
      {"an infinite height", [](WorkGrid& g) { g.z[7] = std::numeric_limits<float>::infinity(); }},
      {"a NaN height", [](WorkGrid& g) { g.z[0] = std::numeric_limits<float>::quiet_NaN(); }},
      {"an infinite top", [inf](WorkGrid& g) { g.work_max[2] = inf; }},
      {"a far corner beyond any double",
       [](WorkGrid& g) {
         // Origin and pitch are both finite, but the far corner, 1.7e308 + 2 * 1e308, overflows to
         // infinity.
         g.work_min[0] = 1.7e308;
         g.pitch = 1e308;
       }},
      {"an infinite base", [inf](WorkGrid& g) { g.base_z = -inf; }},
  };
  for (const auto& c : cases) {
    work_grid_reset();
    ASSERT_TRUE(alloc_grid(3, 3, 1.0));
    c.spoil(g_work_grid);
    // Only the first case expects true. It is recognised by its address, so the loop variable must
    // stay a reference.
    EXPECT_EQ(work_grid_finite(), &c == &cases[0]) << c.what;
  }
}

TEST_F(WorkGridTest, BasicModelAllocation) {
  ASSERT_TRUE(alloc_grid(10, 10, 1.0));
  ASSERT_EQ(work_basic_alloc(), 1);
  float* p = g_work_grid.basic_z;
  // A second call keeps the buffer that is there and still reports success.
  EXPECT_EQ(work_basic_alloc(), 1);
  EXPECT_EQ(g_work_grid.basic_z, p);
  g_work_grid.work_state = 1;
  const std::uint64_t with = work_grid_memory_size();
  work_basic_free();
  // 10 x 10 points of 4 bytes each.
  EXPECT_EQ(with - work_grid_memory_size(), 400u);
}

}  // namespace

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(WorkGridShare, FailedLineNumberMappingLeavesNoGrid) {
  // Giving a file to another user with fchown takes root rights.
  if (geteuid() != 0) GTEST_SKIP() << "needs to hand an object to another user";
  work_grid_reset();
  const std::string name = "morvex_test_topn" + std::to_string(getpid());
  // The line number object exists beforehand under another owner, so its mapping fails and
  // whatever was mapped or allocated for the grid has to be given back.
  const int fd = shm_open(shared_memory_system_name(name + "_TOPN").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchown(fd, 65534, 65534), 0);
  close(fd);
  g_work_grid.share_mode = true;
  g_work_grid.share_name = name;
  ASSERT_TRUE(work_grid_set_size(11, 11, 1.0));
  EXPECT_EQ(work_grid_alloc(1), 0);
  EXPECT_EQ(g_work_grid.z_a, nullptr);
  EXPECT_EQ(g_work_grid.attr_a, nullptr);
  EXPECT_EQ(g_work_grid.z_b, nullptr);
  EXPECT_EQ(g_work_grid.screen, nullptr);
  EXPECT_EQ(g_work_grid.coord, nullptr);
  EXPECT_FALSE(g_work_grid.shm_z.is_open());
  work_grid_reset();
  // Shared memory objects outlive the process until their names are removed.
  for (const char* s : {"_TOP", "_TOPC", "_TOPN"}) shared_memory_remove(name + s);
}

}  // namespace

namespace {

std::string shm_path(const std::string& name) {
  return "/dev/shm" + shared_memory_system_name(name);
}

TEST(WorkGridShare, PlantedLinkIsRefusedByName) {
  work_grid_reset();
  const std::string name = "morvex_test_link" + std::to_string(getpid());
  // A link sits where the height object should be made; the allocation must fail and report that
  // object's name in share_refused.
  if (symlink("/dev/null", shm_path(name + "_TOP").c_str()) != 0) GTEST_SKIP() << "cannot plant in /dev/shm";
  g_work_grid.share_mode = true;
  g_work_grid.share_name = name;
  ASSERT_TRUE(work_grid_set_size(11, 11, 1.0));
  EXPECT_EQ(work_grid_alloc(1), 0);
  EXPECT_EQ(g_work_grid.share_refused, "/" + name + "_TOP");
  work_grid_reset();
  // unlink removes the link itself, not what it points to.
  unlink(shm_path(name + "_TOP").c_str());
}

TEST(WorkGridShare, ObjectsItMadeAreRemovedWithTheGrid) {
  work_grid_reset();
  const std::string name = "morvex_test_exit" + std::to_string(getpid());
  // A peer made the attribute object first: it stays.
  SharedMemory peer;
  // 121 bytes are one attribute for each of the 11 x 11 points.
  ASSERT_TRUE(peer.open(name + "_TOPC", 121));
  g_work_grid.share_mode = true;
  g_work_grid.share_name = name;
  ASSERT_TRUE(work_grid_set_size(11, 11, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  EXPECT_EQ(access(shm_path(name + "_TOP").c_str(), F_OK), 0);
  // 900 points outgrow the first 121, which forces new objects; the grid must still know that it
  // made them.
  ASSERT_TRUE(work_grid_set_size(30, 30, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);  // reallocated larger under the same names
  work_grid_free();
  EXPECT_NE(access(shm_path(name + "_TOP").c_str(), F_OK), 0);
  EXPECT_NE(access(shm_path(name + "_TOPN").c_str(), F_OK), 0);
  // The grid only found this object and did not make it, so it stays until the test removes it
  // below.
  EXPECT_EQ(access(shm_path(name + "_TOPC").c_str(), F_OK), 0);
  work_grid_reset();
  peer.close();
  shared_memory_remove(name + "_TOPC");
}

}  // namespace
