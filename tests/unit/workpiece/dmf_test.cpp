/*
 * Tests that write a workpiece grid to a file, check its bytes at fixed offsets and read it back.
 * A typical test fills g_work_grid through make_grid and calls dmf_write. Loading takes two steps:
 * dmf_file_read checks the file and fills a DmfFile, then dmf_load_into_grid or dmf_load_rotated
 * moves that into the grid. Damaged files are made by patching the bytes of a good one. The grid,
 * the integer-mode switch and the load rotation are globals, so the fixture clears them after each
 * test.
 */
#include "workpiece/dmf.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/lzms.h"
#include "support/test_support.h"
#include "workpiece/load_rotation.h"
#include "workpiece/work_grid.h"

namespace {

// A grid of nx x ny points at pitch 1 from (x0, y0), every height top, bottom at 0, state uniform.
void make_grid(int nx, int ny, float top, int data_level = 1, double x0 = 0, double y0 = 0) {
  // The resets come first because some tests call this more than once. A test that wants integer
  // mode or a bottom other than 0 has to set it after this call.
  work_grid_reset();
  dmf_reset();
  // The level is set before the allocation, which depends on it: after a reset, level 2 leaves
  // g.line null.
  work_grid_set_data_level(data_level);
  WorkGrid& g = g_work_grid;
  g.work_min[0] = x0;
  g.work_min[1] = y0;
  g.work_min[2] = 0;
  // A failed ASSERT returns from this helper alone; the calling test runs on with the grid half
  // set up.
  ASSERT_TRUE(work_grid_set_size(nx, ny, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  std::fill(g.z, g.z + g.cells, top);
  g.work_max[2] = top;
  g.base_z = 0;
  g.work_state = 1;
}

// Cuts a pattern into the grid: heights, attributes and line numbers all vary.
void cut_pattern() {
  WorkGrid& g = g_work_grid;
  for (int i = 0; i < g.cells; ++i) {
    // Steps of 0.125 are exact in a float, so heights can be compared with == after a round trip.
    // They run from 10.0 in cell 0 down to 5.5.
    g.z[i] = 10.0f - 0.125f * static_cast<float>(i % 37);
    // The mask keeps bit 6 clear: cell 10 gives 70 & 0xBF = 6.
    g.attr[i] = static_cast<std::uint8_t>((i * 7) & 0xBF);
    // Each fifth cell is negative, so the sign has to survive too: cell 5 holds -8, cell 6 holds
    // 6.
    if (g.line) g.line[i] = (i % 5 == 0) ? -(i + 3) : i;
  }
  g.work_state = 2;
}

std::int32_t i32_at(const std::string& bytes, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Copies the bytes because a double in the file may start at an offset that is no multiple of 8,
// such as 124. Nothing checks that at + 8 lies inside the string; the caller has to know it.
double f64_at(const std::string& bytes, std::size_t at) {
  double v;
  std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

class Dmf : public ::testing::Test {
 protected:
  void TearDown() override {
    work_grid_reset();
    dmf_reset();
    g_load_rotation = LoadRotation{};
  }
  test_support::TempDir dir;
};

}  // namespace

TEST_F(Dmf, FreshWorkpieceIsWrittenUniform) {
  // A uniform grid is stored as one cell, whatever its point count: 156 bytes of header, the cell,
  // then 12 bytes. The cell takes 4 bytes for the height, 5 with the attribute and 9 with the line
  // number too. In the last case data level 2 keeps no line numbers, so save level 3 still gives 5
  // bytes and a stored level of 1.
  struct Case {
    int data_level, save_level;
    std::size_t size;
    std::int32_t level;
  } cases[] = {
      {1, 1, 156 + 4 + 12, 0}, {1, 2, 156 + 5 + 12, 1}, {1, 3, 156 + 9 + 12, 5}, {2, 3, 156 + 5 + 12, 1}};
  for (const auto& c : cases) {
    make_grid(11, 21, 30.0f, c.data_level, 5.0, -2.0);
    const auto path = (dir.path() / "fresh.dmf").string();
    ASSERT_EQ(dmf_write(path, c.save_level), 1);
    const std::string b = test_support::read_file(path);
    // An ASSERT, because the reads below use fixed offsets and offsets from the end.
    ASSERT_EQ(b.size(), c.size) << c.data_level << "/" << c.save_level;
    EXPECT_EQ(b.substr(0, 16), "MORVEX          ");
    EXPECT_EQ(i32_at(b, 112), 11);
    EXPECT_EQ(i32_at(b, 116), 21);
    EXPECT_EQ(i32_at(b, 120), 2);
    EXPECT_EQ(f64_at(b, 124), 1.0);
    EXPECT_EQ(f64_at(b, 132), 1.0);
    // A quantum of 0 goes with heights stored as floats, which is why the one at 156 is read as a
    // float.
    EXPECT_EQ(f64_at(b, 140), 0.0);
    EXPECT_EQ(i32_at(b, 148), c.level);
    EXPECT_EQ(i32_at(b, 152), 1);
    // With the identity kept in the block of twelve doubles at byte 16, the origin sits in
    // elements 9 and 10.
    EXPECT_EQ(f64_at(b, 16 + 8 * 9), 5.0);  // X0
    EXPECT_EQ(f64_at(b, 16 + 8 * 10), -2.0);
    EXPECT_EQ(f64_at(b, 16), 1.0);  // identity kept
    float h;
    std::memcpy(&h, b.data() + 156, 4);
    EXPECT_EQ(h, 30.0f);
    EXPECT_EQ(i32_at(b, b.size() - 12), 0);
    EXPECT_EQ(i32_at(b, b.size() - 8), 1);
  }
}

// Heights are stored as counts of 0.001: 12.3456 is 12345.6 counts and becomes 12346, -2.5 becomes
// -2500. The bottom in the last four bytes is converted the same way, -1.0 to -1000.
TEST_F(Dmf, IntegerModeRoundsHalfAwayFromZero) {
  make_grid(2, 2, 0.0f);
  WorkGrid& g = g_work_grid;
  g.z[0] = 12.3456f;
  g.z[1] = -2.5f;
  g.base_z = -1.0;
  g.work_state = 2;
  // Has to follow make_grid, whose dmf_reset would undo it.
  g_dmf_value_int = 1;
  const auto path = (dir.path() / "int.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  const std::string b = test_support::read_file(path);
  // The quantum is a float widened to double, so it does not equal the double 0.001.
  EXPECT_EQ(f64_at(b, 140), static_cast<double>(0.001f));
  EXPECT_EQ(i32_at(b, 156), 12346);
  EXPECT_EQ(i32_at(b, 160), -2500);
  EXPECT_EQ(i32_at(b, b.size() - 4), -1000);
  // Reading it back selects integer mode and gives the counts times the quantum.
  dmf_reset();
  DmfFile f;
  ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
  ASSERT_EQ(dmf_load_into_grid(f), DmfStatus::ok);
  EXPECT_EQ(g_dmf_value_int, 1);
  EXPECT_FLOAT_EQ(g_work_grid.z[0], 12.346f);
  EXPECT_FLOAT_EQ(g_work_grid.z[1], -2.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(g_work_grid.base_z), -1.0f);
}

// The matrix is a quarter turn about Z with 25 and 35 in its fourth column. Elements 9 and 10 now
// hold matrix entries (0 and 1), so taking the origin from there would give the wrong place. The
// far corner follows from three points at pitch 1: 25 + 2 = 27.
TEST_F(Dmf, PlacementBlockThatIsNotTheIdentityGivesTheOriginFromElements3And7) {
  make_grid(3, 3, 4.0f, 1, 1.0, 2.0);
  const auto path = (dir.path() / "xf.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  std::string b = test_support::read_file(path);
  const double m[12] = {0, -1, 0, 25.0, 1, 0, 0, 35.0, 0, 0, 1, 0};
  // Overwrites the 96 bytes after the title in place, so the file length still agrees with its
  // counts.
  std::memcpy(&b[16], m, sizeof m);
  const auto rotated = dir.write("rot.dmf", b);
  DmfFile f;
  ASSERT_EQ(dmf_file_read(rotated.string(), &f), DmfStatus::ok);
  ASSERT_EQ(dmf_load_into_grid(f), DmfStatus::ok);
  EXPECT_EQ(g_work_grid.work_min[0], 25.0);
  EXPECT_EQ(g_work_grid.work_min[1], 35.0);
  EXPECT_EQ(g_work_grid.work_max[0], 27.0);
  EXPECT_EQ(g_model_xform[3], 25.0);
  EXPECT_EQ(g_work_grid.work_state, 1);
}

TEST_F(Dmf, CutWorkpieceRoundTripsCellForCell) {
  for (bool compressed : {false, true}) {
    make_grid(53, 41, 10.0f, 1, -3.5, 7.25);
    cut_pattern();
    g_work_grid.base_z = -4.0;
    // Copies, because the next make_grid replaces the grid's contents before the comparison.
    const std::vector<float> z(g_work_grid.z, g_work_grid.z + g_work_grid.cells);
    const std::vector<std::uint8_t> attr(g_work_grid.attr, g_work_grid.attr + g_work_grid.cells);
    const std::vector<std::int32_t> line(g_work_grid.line, g_work_grid.line + g_work_grid.cells);
    // The name does not decide: the compressed file is named .DMF and the plain one .DMFZ.
    const auto path = (dir.path() / (compressed ? "cut.DMF" : "cut.DMFZ")).string();
    ASSERT_EQ(dmf_write(path, 3, compressed), 1);
    EXPECT_EQ(dmf_is_compressed(path), compressed ? 1 : 0);

    // A grid of another size and height stands in between, so a match after loading has to come
    // from the file.
    make_grid(2, 2, 0.0f);
    DmfFile f;
    ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
    EXPECT_EQ(f.was_compressed, compressed);
    ASSERT_EQ(dmf_load_into_grid(f), DmfStatus::ok);
    const WorkGrid& g = g_work_grid;
    ASSERT_EQ(g.nx, 53);
    ASSERT_EQ(g.ny, 41);
    EXPECT_EQ(g.work_min[0], -3.5);
    EXPECT_EQ(g.work_min[1], 7.25);
    EXPECT_EQ(g.work_min[2], -4.0);
    EXPECT_EQ(g.base_z, -4.0);
    // 53 points span 52 pitches.
    EXPECT_EQ(g.work_max[0], -3.5 + 52);
    EXPECT_EQ(g.work_max[2], 10.0);
    EXPECT_EQ(g.box_max[2], 10.0);
    EXPECT_EQ(g.work_state, 2);
    EXPECT_EQ(std::vector<float>(g.z, g.z + g.cells), z);
    EXPECT_EQ(std::vector<std::uint8_t>(g.attr, g.attr + g.cells), attr);
    EXPECT_EQ(std::vector<std::int32_t>(g.line, g.line + g.cells), line);
  }
}

TEST_F(Dmf, CompressedFileHeader) {
  make_grid(20, 20, 5.0f);
  cut_pattern();
  const auto path = (dir.path() / "a.dmfz").string();
  ASSERT_EQ(dmf_write(path, 3, true), 1);
  const std::string b = test_support::read_file(path);
  ASSERT_GT(b.size(), kLzmsHeaderSize);
  // The length is passed because the text contains a zero byte, at which the plain constructor
  // would stop.
  EXPECT_EQ(b.substr(0, 6), std::string("\x0A\x51\xE5\xC0\x18\x00", 6));
  EXPECT_EQ(b[7], 5);
  std::uint64_t size;
  std::memcpy(&size, b.data() + 8, 8);
  // Bytes 8 to 15 hold the size before packing, here 3768.
  EXPECT_EQ(size, 156u + 400 * 9 + 12);
}

// The file is written with line numbers but loaded at data level 2, where the grid has no array
// for them. The loader has to pass over them and still put each attribute in its own cell.
TEST_F(Dmf, LevelFiveWithoutLineNumbersKeepsTheAttributes) {
  make_grid(6, 5, 3.0f);
  cut_pattern();
  const std::vector<std::uint8_t> attr(g_work_grid.attr, g_work_grid.attr + g_work_grid.cells);
  const auto path = (dir.path() / "l5.dmf").string();
  ASSERT_EQ(dmf_write(path, 3), 1);
  make_grid(2, 2, 0.0f, 2);
  DmfFile f;
  ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
  ASSERT_EQ(dmf_load_into_grid(f), DmfStatus::ok);
  EXPECT_EQ(std::vector<std::uint8_t>(g_work_grid.attr, g_work_grid.attr + g_work_grid.cells), attr);
  EXPECT_EQ(g_work_grid.line, nullptr);
}

// The good file has 156 + 900 + 12 bytes, and the patched cases change one field each. With nx at
// 11 the body would need 990 bytes, more than there are; with ny at 0x7FFFFFF0 the product with 10
// no longer fits in 32 bits, so the size has to be worked out in a wider type.
TEST_F(Dmf, LyingFilesAreRefusedBeforeTheGridIsTouched) {
  make_grid(10, 10, 2.0f);
  cut_pattern();
  const auto path = (dir.path() / "good.dmf").string();
  ASSERT_EQ(dmf_write(path, 3), 1);
  const std::string good = test_support::read_file(path);
  // Patches a copy, so the changes of one case do not carry over into the next.
  auto with_i32 = [&](std::size_t at, std::int32_t v) {
    std::string b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  auto with_f64 = [&](std::size_t at, double v) {
    std::string b = good;
    std::memcpy(&b[at], &v, 8);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    DmfStatus want;
  } cases[] = {
      {"empty", "", DmfStatus::broken},
      {"header only", good.substr(0, 156), DmfStatus::broken},
      {"truncated body", good.substr(0, good.size() - 20), DmfStatus::broken},
      {"nx larger than the file", with_i32(112, 11), DmfStatus::broken},
      {"counts overflow 32 bits", with_i32(116, 0x7FFFFFF0), DmfStatus::broken},
      {"negative count", with_i32(112, -10), DmfStatus::broken},
      {"one column", with_i32(112, 1), DmfStatus::broken},
      {"level 3", with_i32(148, 3), DmfStatus::broken},
      {"uniform flag 7", with_i32(152, 7), DmfStatus::broken},
      {"zero pitch", with_f64(132, 0.0), DmfStatus::broken},
      {"NaN pitch", with_f64(132, std::nan("")), DmfStatus::broken},
      {"negative quantum", with_f64(140, -0.5), DmfStatus::broken},
      {"infinite origin", with_f64(16 + 72, INFINITY), DmfStatus::broken},
      {"compressed garbage", std::string("\x0A\x51\xE5\xC0\x18\x00\x00\x05", 8) + std::string(40, 'x'),
       DmfStatus::broken},
  };
  for (const auto& c : cases) {
    const auto p = dir.write("bad.dmf", c.bytes);
    DmfFile f;
    EXPECT_EQ(dmf_file_read(p.string(), &f), c.want) << c.what;
  }
  // Reading fills a DmfFile alone; the grid changes in the load step, which is not reached here.
  EXPECT_EQ(g_work_grid.nx, 10);
  DmfFile f;
  EXPECT_EQ(dmf_file_read((dir.path() / "missing.dmf").string(), &f), DmfStatus::cannot_open);
  EXPECT_EQ(dmf_file_read(dir.path().string(), &f), DmfStatus::cannot_open);  // a folder
}

// 40000 * 40000 = 1.6e9 still fits in 32 bits, and a uniform file stays at 172 bytes whatever its
// counts, so neither check on the file can refuse it. At 4 bytes a height the grid would need
// 6.4e9 bytes against a budget of 64 MiB, and the load step has to notice that.
TEST_F(Dmf, HugeUniformFileIsRefusedByTheMemoryCheck) {
  make_grid(2, 2, 1.0f);
  const auto path = (dir.path() / "u.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  std::string b = test_support::read_file(path);
  const std::int32_t n = 40000;
  std::memcpy(&b[112], &n, 4);
  std::memcpy(&b[116], &n, 4);
  const auto p = dir.write("huge.dmf", b);
  g_work_grid.memory_budget = 64u << 20;
  DmfFile f;
  ASSERT_EQ(dmf_file_read(p.string(), &f), DmfStatus::ok);  // 1.6e9 cells of one height: a legal file
  EXPECT_EQ(dmf_load_into_grid(f), DmfStatus::no_memory);
}

TEST_F(Dmf, FailedSaveLeavesTheTargetAndNoTemporaryFile) {
  make_grid(4, 4, 1.0f);
  // A folder in the way of the rename: the save fails and nothing is left behind.
  std::filesystem::create_directory(dir.path() / "taken.dmf");
  EXPECT_EQ(dmf_write((dir.path() / "taken.dmf").string(), 1), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.dmf"));
  EXPECT_EQ(dmf_write((dir.path() / "no-such-folder" / "x.dmf").string(), 1), 0);
  // A good save replaces the old file whole.
  const auto old = dir.write("w.dmf", "old contents");
  // A mode unlike the usual default shows that the save carries the old file's permissions over to
  // the new one.
  std::filesystem::permissions(old, std::filesystem::perms(0640));
  ASSERT_EQ(dmf_write(old.string(), 1), 1);
  EXPECT_EQ(test_support::read_file(old).size(), 172u);
  EXPECT_EQ(std::filesystem::status(old).permissions(), std::filesystem::perms(0640));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // A leftover temporary file would make this three.
  EXPECT_EQ(entries, 2);  // taken.dmf and w.dmf
}

// The result names the first mismatch: 0 for a match, 1 for a file that cannot be read, 2 for the
// origin, 3 for the counts, 4 for the pitch. Each field is put back before the next is changed, so
// one difference is tested at a time. An origin off by 0.0005 passes and one off by 0.01 does not,
// while the pitch is refused at a difference of 1e-7.
TEST_F(Dmf, CompatibilityCheck) {
  make_grid(5, 4, 1.0f, 1, 10.0, 20.0);
  const auto path = (dir.path() / "c.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  WorkGrid& g = g_work_grid;
  EXPECT_EQ(dmf_check_compatible(path), 0);
  EXPECT_EQ(dmf_check_compatible((dir.path() / "none.dmf").string()), 1);
  g.work_min[0] = 10.0005;
  EXPECT_EQ(dmf_check_compatible(path), 0);
  g.work_min[0] = 10.01;
  EXPECT_EQ(dmf_check_compatible(path), 2);
  g.work_min[0] = 10.0;
  g.nx = 6;
  EXPECT_EQ(dmf_check_compatible(path), 3);
  g.nx = 5;
  g.pitch = 1.0000001;
  EXPECT_EQ(dmf_check_compatible(path), 4);
}

TEST_F(Dmf, BottomFilterRaisesToTheBottom) {
  make_grid(3, 1 + 1, 5.0f);
  WorkGrid& g = g_work_grid;
  // base_z stays 0, so the result of 1.0 for the first cell shows that the floor is work_min[2].
  g.work_min[2] = 1.0;
  g.z[0] = -3.0f;
  g.z[1] = 1.0f;
  work_raise_to_bottom();
  EXPECT_EQ(g.z[0], 1.0f);
  EXPECT_EQ(g.z[1], 1.0f);
  EXPECT_EQ(g.z[2], 5.0f);
}

TEST_F(Dmf, SwingLoadTurnsABlockAboutY) {
  // A block x 0..10, y 0..4, z 0..10 turned by +90 and -90 degrees about Y through the origin: either way the
  // result is a block of the same size whose top is flat.
  for (double sine : {1.0, -1.0}) {
    make_grid(11, 5, 10.0f);
    const auto path = (dir.path() / "block.dmf").string();
    ASSERT_EQ(dmf_write(path, 1), 1);
    // The second value picks the axis, 1 for Y and 0 for X; then come the centre, the angle, its
    // sine and its cosine. Sine and cosine are given exactly, since a computed cosine of 90
    // degrees is not quite 0.
    g_load_rotation = LoadRotation{1, 1, {0, 0, 0}, 90.0 * sine, sine, 0.0};
    DmfFile f;
    ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
    ASSERT_EQ(dmf_load_rotated(f), DmfStatus::ok);
    const WorkGrid& g = g_work_grid;
    EXPECT_EQ(g.nx, 11) << sine;
    EXPECT_EQ(g.ny, 5) << sine;
    // At +90 degrees x becomes z and z becomes -x, so the block lies at x 0..10, z -10..0. At -90
    // degrees it lies at x -10..0, z 0..10.
    const double top = sine > 0 ? 0.0 : 10.0;
    EXPECT_NEAR(g.work_min[0], sine > 0 ? 0.0 : -10.0, 1e-9);
    EXPECT_NEAR(g.work_min[2], top - 10.0, 1e-9);
    EXPECT_NEAR(g.work_max[2], top, 1e-9);
    for (int i = 0; i < g.cells; ++i) ASSERT_NEAR(g.z[i], top, 1e-5) << sine << " cell " << i;
    EXPECT_EQ(g.work_state, 2);
  }
}

TEST_F(Dmf, SwingLoadAboutXTurnsTheColumns) {
  // A ramp along Y (height = y) turned by 180 degrees about X through (0, 2, 2): heights become 4 - (4 - y).
  make_grid(3, 5, 0.0f);
  WorkGrid& g = g_work_grid;
  for (int iy = 0; iy < 5; ++iy)
    for (int ix = 0; ix < 3; ++ix) g.z[ix + iy * 3] = static_cast<float>(iy) + 1.0f;
  g.work_state = 2;
  const auto path = (dir.path() / "ramp.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  // The turn maps y to 4 - y and z to 4 - z. The Y range 0..4 maps onto itself, so ny stays 5.
  g_load_rotation = LoadRotation{1, 0, {0, 2, 2}, 180, 0.0, -1.0};
  DmfFile f;
  ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
  ASSERT_EQ(dmf_load_rotated(f), DmfStatus::ok);
  // Turned over, the flat bottom (z 0) becomes the top at z 4.
  EXPECT_EQ(g.nx, 3);
  EXPECT_EQ(g.ny, 5);
  EXPECT_NEAR(g.work_max[2], 4.0, 1e-9);
  // The ramp is now the underside: its heights 1 to 5 went to 3 down to -1. A grid keeps one
  // height per point, the top, so the ramp no longer shows.
  for (int i = 0; i < g.cells; ++i) EXPECT_NEAR(g.z[i], 4.0, 1e-5) << i;
}
