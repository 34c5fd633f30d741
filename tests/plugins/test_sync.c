/* Test offset exchange: GET sets D offset 1 to 5 and the G54 X to 100 (with TP_NAN_OFFSET the H wear of offset
 * 999 to NaN) and asks for the write-back; PUT keeps the D offset 1 it was handed. */
#include <math.h>

#include "export.h"

static float g_put_d1;

TP_API void TP(MVSYNCGET)(float* d_offsets, float* d_wear, float* h_offsets, float* h_wear,
                          float* work_coordinates, int32_t* result) {
  (void)d_wear, (void)h_offsets;
  d_offsets[0] = 5.0f;
  work_coordinates[0] = 100.0f;
#ifdef TP_NAN_OFFSET
  h_wear[MV_OFFSETS - 1] = NAN;
#else
  (void)h_wear;
#endif
  *result = 1;
}

TP_API void TP(MVSYNCPUT)(float* d_offsets, float* d_wear, float* h_offsets, float* h_wear,
                          float* work_coordinates, int32_t* result) {
  (void)d_wear, (void)h_offsets, (void)h_wear, (void)work_coordinates;
  g_put_d1 = d_offsets[0];
  *result = 0;
}

TP_API float tp_sync_put_d1(void) {
  return g_put_d1;
}
