#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "workpiece/work_grid.h"
#include "workpiece/work_setup.h"

// A fresh n x n block at pitch 1 from (0, 0, 0) with its top at 10, undo buffers and no attributes.
inline void make_block(std::int32_t n) {
  work_grid_reset();
  work_setup_reset();
  work_grid_set_data_level(1);
  WorkGrid& g = g_work_grid;
  g.work_min[0] = g.work_min[1] = g.work_min[2] = 0.0;
  g.work_max[2] = 10.0;
  work_grid_set_size(n, n, 1.0);
  ASSERT_EQ(work_grid_alloc(1), 1);
  g.allocated = 1;
  work_after_load();
  work_clear_attributes();
}
