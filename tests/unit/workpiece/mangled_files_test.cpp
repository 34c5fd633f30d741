// Damaged files never crash the readers: truncations and flipped bytes of good files give a result or a
// refusal, and nothing is read past the data (the sanitizer build checks that).
#include <random>

#include <gtest/gtest.h>

#include "platform/lzms.h"
#include "support/test_support.h"
#include "workpiece/dmf.h"
#include "workpiece/stl_read.h"
#include "workpiece/work_grid.h"

namespace {

// Every third copy (0, 3, 6 and so on) is cut to a random length from 0 to the full size, and the
// others get one to four random bytes written at random places. The seed fixes the std::mt19937
// sequence, so a failing copy comes back on the next run. A copy can equal the original, when the
// cut keeps the full length or a new byte matches the old, so callers must accept success too.
std::vector<std::string> mangled(const std::string& good, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string b = good;
    if (i % 3 == 0) {
      b.resize(rng() % (good.size() + 1));
    } else {
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < flips && !b.empty(); ++k) b[rng() % b.size()] = static_cast<char>(rng());
    }
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

TEST(MangledFiles, DmfAndDmfzReadersRefuseOrLoad) {
  test_support::TempDir dir;
  work_grid_reset();
  WorkGrid& g = g_work_grid;
  ASSERT_TRUE(work_grid_set_size(17, 9, 0.5));
  ASSERT_EQ(work_grid_alloc(1), 1);
  for (int k = 0; k < g.cells; ++k) {
    g.z[k] = static_cast<float>(k % 11);
    g.attr[k] = static_cast<std::uint8_t>(k);
    g.line[k] = k;
  }
  g.work_state = 2;
  for (bool compressed : {false, true}) {
    const auto path = (dir.path() / "good.dmf").string();
    ASSERT_EQ(dmf_write(path, 3, compressed), 1);
    const std::string good = test_support::read_file(path);
    for (const auto& bad : mangled(good, 150, compressed ? 11 : 12)) {
      const auto p = dir.write("bad.dmf", bad);
      DmfFile f;
      if (dmf_file_read(p.string(), &f) == DmfStatus::ok) {
        // A damaged header can still claim a large grid, so the load gets a budget of 64 MiB and
        // may answer no_memory.
        g.memory_budget = 64u << 20;
        const DmfStatus s = dmf_load_into_grid(f);
        EXPECT_TRUE(s == DmfStatus::ok || s == DmfStatus::no_memory || s == DmfStatus::broken);
      }
    }
  }
  work_grid_reset();
}

TEST(MangledFiles, StlReaderRefusesOrReads) {
  MORVEX_SKIP_WITHOUT_SHARED_DATA();
  const auto dir = test_support::shared_data_dir() / "stl";
  for (const char* name : {"cube_ascii.stl", "20mm-xyz-cube.stl"}) {
    const std::string good = test_support::read_file(dir / name);
    ASSERT_FALSE(good.empty()) << name;
    for (const auto& bad : mangled(good, 200, 5)) {
      std::vector<StlFacet> facets;
      const auto* b = reinterpret_cast<const std::uint8_t*>(bad.data());
      // The form is detected anew for each copy, because a changed byte can turn a file of one
      // form into another.
      const StlReadStatus s = stl_parse(b, bad.size(), stl_detect_format_bytes(b, bad.size()), facets);
      EXPECT_TRUE(s == StlReadStatus::ok || s == StlReadStatus::broken) << name;
      if (s == StlReadStatus::broken) {
        // A refusal must not hand out the facets read before the damage.
        EXPECT_TRUE(facets.empty());
      }
    }
  }
}
