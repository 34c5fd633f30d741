#include "workpiece/fill_cells.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "common/settings.h"

namespace {

// Arrays above the size that is split among threads, with cell counts no thread count divides.
constexpr std::size_t kCells = (std::size_t{3} << 20) + 7;      // 4-byte cells
constexpr std::size_t kByteCells = (std::size_t{9} << 20) + 7;  // 1-byte cells

class FillCellsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { g_settings.cut_bands = GetParam(); }
  void TearDown() override { g_settings.cut_bands = Settings{}.cut_bands; }
};

TEST_P(FillCellsTest, FillsAndCopiesEveryCellOnce) {
  std::vector<float> z(kCells, -1.0f);
  fill_cells(z.data(), z.size(), 7.5f);
  std::vector<std::int32_t> lines(kCells, 99);
  fill_cells(lines.data(), lines.size(), 0);
  std::vector<std::uint8_t> attrs(kByteCells, 0xFF);
  fill_cells(attrs.data(), attrs.size(), 0);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < kCells; ++i) wrong += z[i] != 7.5f || lines[i] != 0;
  for (std::size_t i = 0; i < kByteCells; ++i) wrong += attrs[i] != 0;
  EXPECT_EQ(wrong, 0u);

  for (std::size_t i = 0; i < kCells; ++i) z[i] = static_cast<float>(i);
  for (std::size_t i = 0; i < kByteCells; ++i) attrs[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<float> z_copy(kCells, -1.0f);
  std::vector<std::uint8_t> attr_copy(kByteCells, 0);
  copy_cells(z_copy.data(), z.data(), kCells);
  copy_cells(attr_copy.data(), attrs.data(), kByteCells);
  EXPECT_EQ(z_copy, z);
  EXPECT_EQ(attr_copy, attrs);
}

// No threads, one, a few, and more than the machine may have.
INSTANTIATE_TEST_SUITE_P(Threads, FillCellsTest, ::testing::Values(0, 1, 3, 8, 40));

}  // namespace
