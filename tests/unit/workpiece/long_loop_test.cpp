// An abort raised part way through a long save or load ends it at once: a save leaves the old file as it was
// and no temporary file beside it, a load leaves no workpiece.
#include "workpiece/long_loop.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/key_state.h"
#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/file_replace.h"
#include "workpiece/stl_export.h"
#include "workpiece/vrml_export.h"
#include "workpiece/work_grid.h"

namespace {

class LongLoop : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    g_work_abort_probe = nullptr;
    key_state_reset();
    work_grid_reset();
    dmf_reset();
  }
  // Raises the abort at the n-th look and counts the looks.
  void raise_at_look(int n) {
    looks = 0;
    g_work_abort_probe = [this, n] {
      if (++looks == n) key_state_raise_abort();
    };
  }
  int looks = 0;
  test_support::TempDir dir;
};

// A varied grid of n x n points.
void make_grid(int n) {
  WorkGrid& g = g_work_grid;
  ASSERT_TRUE(work_grid_set_size(n, n, 1.0));
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  for (int k = 0; k < g.cells; ++k) g.z[k] = static_cast<float>(k % 7);
  g.work_max[2] = 6;
  g.work_state = 2;
}

}  // namespace

TEST_F(LongLoop, AbortedSaveLeavesTheOldFileAndNoTemporaryFile) {
  make_grid(600);
  const std::uint8_t rgb[3] = {1, 2, 3};
  struct Case {
    const char* name;
    std::function<int(const std::string&)> save;
  } cases[] = {
      {"w.dmf", [](const std::string& p) { return dmf_write(p, 3); }},
      {"w.dmfz", [](const std::string& p) { return dmf_write(p, 3, true); }},
      {"w.stl", [](const std::string& p) { return work_export_mesh(kExportStlAscii, p, nullptr); }},
      {"b.stl", [](const std::string& p) { return work_export_mesh(kExportStlBinary, p, nullptr); }},
      {"f.wrl", [&](const std::string& p) { return work_export_mesh(kExportVrmlFaces, p, rgb); }},
      {"e.wrl", [&](const std::string& p) { return work_export_elevation_grid(p, rgb); }},
  };
  for (const auto& c : cases) {
    const auto old = dir.write(c.name, "old contents");
    key_state_reset();
    raise_at_look(3);
    EXPECT_EQ(c.save(old.string()), kFileWriteAborted) << c.name;
    EXPECT_LE(looks, 4) << c.name << ": the save went on after the abort (600 rows)";
    EXPECT_EQ(test_support::read_file(old), "old contents") << c.name;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().rfind(".morvex-", 0), std::string::npos) << c.name;
  }
  // Without an abort the same save goes through.
  g_work_abort_probe = nullptr;
  key_state_reset();
  EXPECT_EQ(dmf_write((dir.path() / "w.dmf").string(), 3), 1);
}

TEST_F(LongLoop, AbortedLoadLeavesNoWorkpiece) {
  make_grid(1100);
  const auto path = (dir.path() / "big.dmf").string();
  ASSERT_EQ(dmf_write(path, 1), 1);
  work_grid_reset();
  DmfFile f;
  ASSERT_EQ(dmf_file_read(path, &f), DmfStatus::ok);
  raise_at_look(1);
  EXPECT_EQ(dmf_load_into_grid(f), DmfStatus::aborted);
  EXPECT_EQ(g_work_grid.z, nullptr);
  EXPECT_EQ(g_work_grid.work_state, 0);
  EXPECT_TRUE(key_state_abort_raised()) << "the request stays for the run or the close that follows";
}
