/* Test editor link: links to any file, rewrites the editor program to "test-editor" and keeps the last line
 * it was asked to jump to. */
#include <string.h>

#include "export.h"

static int g_last_line;

TP_API void TP(MVEDITORFINDWINDOW)(char* nc_file, int32_t* linked) {
  *linked = nc_file[0] != 0;
}

TP_API void TP(MVEDITOREXECPROGRAM)(char value[MV_NAME_SIZE]) {
  strcpy(value, "test-editor");
}

TP_API void TP(MVEDITORJUMP)(int32_t* line) {
  g_last_line = *line;
}

TP_API int tp_editor_last_line(void) {
  return g_last_line;
}
