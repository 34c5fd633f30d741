#pragma once

// The volume between the current heights and the other generation (the undo copy), in mm^3: negative for
// removed material. Inner points count one cell area, edge points half, corner points a quarter.
extern double g_work_volume_change;

// Computes g_work_volume_change from the current grid; leaves it unchanged without an other generation.
void work_cut_volume();
