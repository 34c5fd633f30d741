/* Test saver of ".hts" files: a text with the grid size, pitch, lowest and highest height. */
#include <stdio.h>
#include <string.h>

#include "export.h"

TP_API void TP(MVSAVESUFFIX)(char suffix[MV_SUFFIX_SIZE]) {
  strcpy(suffix, ".hts");
}

TP_API void TP(MVSAVEKIND)(int32_t* english, char kind[MV_KIND_SIZE]) {
  strcpy(kind, *english ? "Heights(*.hts)" : "高さ(*.hts)");
}

TP_API void TP(MVSAVESAVEWORK)(char* file, double max[3], double min[3], double* pitch, int32_t* nx, int32_t* ny,
                               float* heights, uint8_t* attributes, int32_t* line_numbers) {
  long i, n = (long)*nx * *ny;
  /* Both extremes start from the first cell, so the scan can begin at index 1. The grid must hold
     at least one cell, because heights[0] is read before n is used. */
  float lo = heights[0], hi = heights[0];
  FILE* f = fopen(file, "w");
  (void)max, (void)min, (void)attributes, (void)line_numbers;
  /* The function has no result to set, so a failed open shows only as an absent output file. */
  if (!f) return;
  for (i = 1; i < n; ++i) {
    if (heights[i] < lo) lo = heights[i];
    if (heights[i] > hi) hi = heights[i];
  }
  fprintf(f, "%d %d %.3f %.3f %.3f\n", *nx, *ny, *pitch, lo, hi);
  fclose(f);
}
