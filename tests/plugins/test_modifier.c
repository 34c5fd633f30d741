/* Test modifier: raises every painted cell by 1 mm, or every cell when none is painted. Built with
 * TP_SHRINK_NX it also lowers nx by one, with TP_NAN_PITCH it answers a NaN pitch, with TP_OK_ZERO an ok of 0,
 * with TP_REFUSE its INIT refuses. */
#include <math.h>
#include <string.h>

#include "export.h"

TP_API void TP(MVMODMENUITEM)(int32_t* english, char text[MV_KIND_SIZE]) {
  strcpy(text, *english ? "Raise painted cells" : "塗装部を上げる");
}

TP_API void TP(MVMODINIT)(int32_t* ok) {
#ifdef TP_REFUSE
  *ok = 0;
#else
  *ok = 1;
#endif
}

TP_API void TP(MVMODMODWORK)(double max[3], double min[3], double* pitch, int32_t* nx, int32_t* ny,
                             float* heights, uint8_t* attributes, int32_t* line_numbers, int32_t* ok) {
  long i, n = (long)*nx * *ny, painted = 0;
  (void)max, (void)min, (void)line_numbers;
  for (i = 0; i < n; ++i) painted += attributes[i] & 1;
  for (i = 0; i < n; ++i)
    if (!painted || (attributes[i] & 1)) heights[i] += 1.0f;
#ifdef TP_SHRINK_NX
  *nx -= 1;
#endif
#ifdef TP_NAN_PITCH
  *pitch = NAN;
#endif
  (void)pitch;
#ifdef TP_OK_ZERO
  *ok = 0;
#else
  *ok = 1;
#endif
}
