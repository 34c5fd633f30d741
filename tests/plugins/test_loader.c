/* Test loader of ".box" files: one line "x0 y0 z0 x1 y1 z1 pitch" (any numbers, so that the host's checks can
 * be tried); the grid is filled with the top height z1, and with z0 in its first row. */
#include <stdio.h>
#include <string.h>

#include "export.h"

TP_API void TP(MVLOADSUFFIX)(char suffix[MV_SUFFIX_SIZE]) {
  strcpy(suffix, ".box");
}

TP_API void TP(MVLOADKIND)(int32_t* english, char kind[MV_KIND_SIZE]) {
  strcpy(kind, *english ? "Box(*.box)" : "箱(*.box)");
}

static int read_box(const char* file, double v[7]) {
  FILE* f = fopen(file, "r");
  int n = f ? fscanf(f, "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) : 0;
  if (f) fclose(f);
  return n == 7;
}

TP_API void TP(MVLOADGETWORKSIZE)(char* file, double max[3], double min[3], double* pitch) {
  double v[7];
  if (!read_box(file, v)) {
    *pitch = -1;
    return;
  }
  min[0] = v[0], min[1] = v[1], min[2] = v[2];
  max[0] = v[3], max[1] = v[4], max[2] = v[5];
  *pitch = v[6];
}

TP_API void TP(MVLOADLOADWORK)(char* file, double* pitch, int32_t* nx, int32_t* ny, float* heights,
                               uint8_t* attributes, int32_t* line_numbers) {
  double v[7];
  long i, n = (long)*nx * *ny;
  (void)pitch, (void)attributes, (void)line_numbers;
  if (!read_box(file, v)) return;
  for (i = 0; i < n; ++i) heights[i] = (float)(i < *nx ? v[2] : v[5]);
}
