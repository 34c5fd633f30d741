/* A library that proves it was loaded: on load it creates the file named by MORVEX_TEST_MARKER. It looks
 * like a path reader, so that a host that loads it would also accept it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "export.h"

__attribute__((constructor)) static void tp_marker_loaded(void) {
  const char* path = getenv("MORVEX_TEST_MARKER");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (f) fclose(f);
}

TP_API void TP(MVREADSUFFIX)(char suffix[MV_SUFFIX_SIZE]) {
  strcpy(suffix, ".pth");
}
TP_API void TP(MVREADKIND)(int32_t* english, char kind[MV_KIND_SIZE]) {
  (void)english;
  strcpy(kind, "Marker");
}
TP_API void TP(MVREADPATH)(int32_t* line, int32_t* type, int32_t* user, double end[3], double center[3],
                           int32_t* plane, double* feed, int32_t* user2, int32_t* style, int32_t* more) {
  (void)line, (void)type, (void)user, (void)end, (void)center, (void)plane, (void)feed, (void)user2, (void)style;
  *more = 0;
}
