// Memory taken on the word of a file: every size from outside goes through the one memory check, which
// leaves half of the free memory to the rest of the machine, and counts a file cannot back are never
// allocated.
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/load_rotation.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_model.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEX_ASAN 1
#endif
#endif

namespace {

class MemoryBounds : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    work_grid_reset();
    dmf_reset();
    g_load_rotation = LoadRotation{};
    g_memory_refusal = MemoryRefusal{};
  }
  test_support::TempDir dir;
};

// A small stock of 11 x 11 points at pitch 1, height 1.
void make_stock() {
  WorkGrid& g = g_work_grid;
  ASSERT_TRUE(work_grid_set_size(11, 11, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  std::fill(g.z, g.z + g.cells, 1.0f);
  g.work_state = 1;
}

// A DMF header of nx x ny points at pitch 1 from the origin, level 0, with `points` heights of 5 after it and
// the trailer (base 0): 172 bytes for a uniform file.
[[maybe_unused]] std::string claimed_dmf(std::int32_t nx, std::int32_t ny, bool uniform, int points) {
  std::string b(156, '\0');
  std::memcpy(&b[0], "MORVEX          ", 16);
  const double xform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::memcpy(&b[16], xform, sizeof xform);
  const std::int32_t ints[3] = {nx, ny, 2};
  std::memcpy(&b[112], ints, sizeof ints);
  const double pitch = 1.0, quantum = 0.0;
  std::memcpy(&b[124], &pitch, 8);
  std::memcpy(&b[132], &pitch, 8);
  std::memcpy(&b[140], &quantum, 8);
  const std::int32_t level_uniform[2] = {0, uniform ? 1 : 0};
  std::memcpy(&b[148], level_uniform, sizeof level_uniform);
  const float five = 5.0f;
  for (int i = 0; i < points; ++i) b.append(reinterpret_cast<const char*>(&five), 4);
  const std::int32_t trailer[3] = {0, 1, 0};
  b.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  return b;
}

// Bytes of address space the process holds now (VmSize).
std::uint64_t address_space_now() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmSize:") {
      std::uint64_t kb = 0;
      in >> kb;
      return kb * 1024;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// While it lives the process cannot take more than `extra` bytes of new address space: an allocation sized
// from a file's claim fails instead of being handed out.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(std::uint64_t extra) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit cap = old_;
    cap.rlim_cur = static_cast<rlim_t>(address_space_now() + extra);
    if (old_.rlim_max != RLIM_INFINITY && cap.rlim_cur > old_.rlim_max) cap.rlim_cur = old_.rlim_max;
    setrlimit(RLIMIT_AS, &cap);
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &old_); }

 private:
  rlimit old_{};
};

}  // namespace

TEST_F(MemoryBounds, CheckAdmitsHalfOfTheFreeMemory) {
  const std::uint64_t free = work_available_memory();
  if (free == 0) GTEST_SKIP() << "the system does not tell its free memory";
  EXPECT_TRUE(work_memory_admits(free / 4));
  EXPECT_FALSE(work_memory_admits(free / 4 * 3));
  EXPECT_EQ(g_memory_refusal.needed, free / 4 * 3);
  EXPECT_NEAR(double(g_memory_refusal.allowed), free / 2.0, free * 0.1);
  // A grid of three quarters of the free memory is refused before anything is taken.
  const auto n = static_cast<std::int32_t>(std::sqrt(double(free) * 0.75 / 27.0));
  ASSERT_TRUE(work_grid_set_size(n, n, 1.0));
  EXPECT_EQ(work_grid_alloc(1), 0);
  EXPECT_EQ(g_work_grid.z, nullptr);
}

TEST_F(MemoryBounds, ModelArraysGoThroughTheCheck) {
  make_stock();
  g_work_grid.memory_budget = 400;  // bytes: 121 heights do not fit
  EXPECT_EQ(work_basic_alloc(), 0);
  EXPECT_EQ(work_merge_alloc(), 0);
  EXPECT_EQ(g_work_grid.basic_z, nullptr);
  EXPECT_EQ(g_work_grid.merge_z, nullptr);
  g_work_grid.memory_budget = 484;
  EXPECT_EQ(work_merge_alloc(), 1);
}

TEST_F(MemoryBounds, UniformClaimOfBillionsOfPointsIsNotExpanded) {
#ifdef MORVEX_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap leaves";
#else
  // 46340 x 46340 points of one height (a legal file of 172 bytes) merged onto a small stock, and 8000 x 8000
  // turned upright about X: the file's grid would take gigabytes as an array, the process may take 128 MB.
  const auto huge = dir.write("huge.dmf", claimed_dmf(46340, 46340, true, 1));
  const auto tall = dir.write("tall.dmf", claimed_dmf(8000, 8000, true, 1));
  make_stock();
  AddressSpaceCap cap(128u << 20);
  ASSERT_EQ(model_load(huge.string(), true), ModelLoadStatus::ok);
  for (int k = 0; k < g_work_grid.cells; ++k) ASSERT_EQ(g_work_grid.merge_z[k], 5.0f) << k;
  work_merge_free();

  g_load_rotation = LoadRotation{1, 0, {0, 0, 0}, 90.0, 1.0, 0.0};
  DmfFile f;
  ASSERT_EQ(dmf_file_read(tall.string(), &f), DmfStatus::ok);
  ASSERT_EQ(dmf_load_rotated(f), DmfStatus::ok);
  EXPECT_EQ(g_work_grid.nx, 8000);
  EXPECT_EQ(g_work_grid.ny, 6);  // base 0 to height 5, now along Y
#endif
}

TEST_F(MemoryBounds, FileThatClaimsMoreThanItHoldsIsBrokenForEveryLoader) {
#ifdef MORVEX_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap leaves";
#else
  // 46340 x 46340 varied points claimed, one held.
  const auto lying = dir.write("lying.dmf", claimed_dmf(46340, 46340, false, 1));
  make_stock();
  AddressSpaceCap cap(128u << 20);
  DmfFile f;
  EXPECT_EQ(dmf_file_read(lying.string(), &f), DmfStatus::broken);
  EXPECT_EQ(model_load(lying.string(), true), ModelLoadStatus::broken);
  EXPECT_EQ(model_load(lying.string(), false), ModelLoadStatus::broken);
  EXPECT_EQ(g_work_grid.nx, 11) << "the workpiece stays";
#endif
}
