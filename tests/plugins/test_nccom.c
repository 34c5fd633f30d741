/* Test NC-comment plug-in: a comment "TOOL type d r h" defines the tool of pocket 0; "STOP" answers 2 (never
 * ask again in this run); the file entry does nothing. Counts its comment calls (tp_nccom_calls). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "export.h"

static int g_calls;

TP_API void TP(MVNCCOMTOOL)(char* text, int32_t* type, float* d, float radius[2], float* e, float* f,
                            float bottom[2], float side[2], float extra[2], float* h, char name[MV_NAME_SIZE],
                            float* shift, int32_t* pen, int32_t* result) {
  int t;
  float dd, r, hh;
  (void)e, (void)f, (void)bottom, (void)side, (void)extra, (void)shift, (void)pen, (void)name;
  ++g_calls;
  *result = 0;
  if (strncmp(text, "STOP", 4) == 0) {
    *result = 2;
  } else if (sscanf(text, "TOOL %d %f %f %f", &t, &dd, &r, &hh) == 4) {
    *type = t;
    *d = dd;
    radius[0] = r;
    *h = hh;
    *result = 1;
  }
}

TP_API int tp_nccom_calls(void) {
  return g_calls;
}
