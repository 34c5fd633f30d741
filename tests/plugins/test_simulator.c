/* Test simulator: every call of MVSIMCUTWORK stamps a flat tool of the handed-over diameter straight along
 * the segment from start to end. Built with TP_FAIL_CODE it answers that ok to the first cut; with TP_MENU
 * its menu text is that string. */
#include <math.h>
#include <string.h>

#include "export.h"

#ifndef TP_MENU
#define TP_MENU "Test simulator"
#endif

static double g_min[3], g_pitch;
static int32_t g_nx, g_ny;
static float* g_z;
static float g_radius = 1;

TP_API void TP(MVSIMMENUITEM)(int32_t* english, char text[MV_KIND_SIZE]) {
  (void)english;
  strcpy(text, TP_MENU);
}

TP_API void TP(MVSIMPATHTYPE)(int32_t* arcs, int32_t* other_planes, int32_t* helix) {
  *arcs = 0;
  *other_planes = 0;
  *helix = 0;
}

TP_API void TP(MVSIMGETWORK)(double max[3], double min[3], double* pitch, int32_t* nx, int32_t* ny,
                             float* heights, uint8_t* attributes, int32_t* line_numbers, int32_t* ok) {
  (void)max, (void)attributes, (void)line_numbers;
  memcpy(g_min, min, sizeof g_min);
  g_pitch = *pitch;
  g_nx = *nx;
  g_ny = *ny;
  g_z = heights;
  *ok = 1;
}

TP_API void TP(MVSIMGETTOOL)(int32_t* type, float* d, float radius[2], float* e, float* f, float bottom[2],
                             float side[2], float extra[2], float* h, char name[MV_NAME_SIZE], float* shift,
                             int32_t* pen) {
  (void)type, (void)radius, (void)e, (void)f, (void)bottom, (void)side, (void)extra, (void)h, (void)name;
  (void)shift, (void)pen;
  g_radius = *d > 0 ? *d / 2 : 1;
}

TP_API void TP(MVSIMCUTWORK)(int32_t* line, int32_t* type, double start[3], double end[3], double center[3],
                             int32_t* plane, double* feed, MvPathElement* element, int32_t* ok) {
  int ix, iy;
  const double sx = end[0] - start[0], sy = end[1] - start[1], len2 = sx * sx + sy * sy;
  (void)line, (void)type, (void)center, (void)plane, (void)feed, (void)element;
#ifdef TP_FAIL_CODE
  *ok = TP_FAIL_CODE;
  return;
#endif
  /* A straight stamp: every cell within the radius of the segment comes down to the segment's height there. */
  for (iy = 0; iy < g_ny; ++iy)
    for (ix = 0; ix < g_nx; ++ix) {
      const double px = g_min[0] + ix * g_pitch - start[0], py = g_min[1] + iy * g_pitch - start[1];
      double t = len2 > 0 ? (px * sx + py * sy) / len2 : 0, dx, dy, z;
      float* cell = &g_z[(long)iy * g_nx + ix];
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      dx = px - t * sx;
      dy = py - t * sy;
      z = start[2] + t * (end[2] - start[2]);
      if (dx * dx + dy * dy <= (double)g_radius * g_radius && *cell > z) *cell = (float)z;
    }
  *ok = 1;
}
