/* Test path reader of ".pth" files, one element a line:
 *   START x y z            start point (before the first element)
 *   TOOL type d r h        the first tool (plug-in type code, diameter, corner radius, flute length)
 *   G0 x y z | G1 x y z f  rapid, line at feed f
 *   G2 x y z i j f | G3 …  arc in XY with the centre (i, j) absolute
 *   T n                    tool change to pocket n
 *   RAW type               an element of that raw type code (to test the host's checks)
 * Built with TP_NO_PATH it lacks MVREADPATH, with TP_REFUSE its INIT refuses. */
#include <stdio.h>
#include <string.h>

#include "export.h"

static FILE* g_file;
static int g_line;

TP_API void TP(MVREADSUFFIX)(char suffix[MV_SUFFIX_SIZE]) {
  strcpy(suffix, ".pth");
}

TP_API void TP(MVREADINIT)(int32_t* ok) {
#ifdef TP_REFUSE
  *ok = 0;
#else
  *ok = 1;
#endif
}

TP_API void TP(MVREADKIND)(int32_t* english, char kind[MV_KIND_SIZE]) {
  strcpy(kind, *english ? "Test path(*.pth)" : "テストパス(*.pth)");
}

TP_API void TP(MVREADPATHCOLOR)(int32_t* count, uint32_t colors[MV_PATH_COLORS]) {
  *count = 2;
  colors[0] = 0x000000FFu;
  colors[1] = 0x0000FF00u;
}

#ifndef TP_NO_PATH
static int next_line(char* buf, int size) {
  while (g_file && fgets(buf, size, g_file)) {
    ++g_line;
    if (buf[0] != '\n' && buf[0] != '#') return 1;
  }
  return 0;
}
#endif

/* The number of lines of the open file (every line counts as one element). */
TP_API void TP(MVREADTOTALBLOCK)(int32_t unused, int32_t* total) {
  long at;
  int c, n = 0;
  (void)unused;
  *total = 0;
  if (!g_file) return;
  at = ftell(g_file);
  rewind(g_file);
  while ((c = fgetc(g_file)) != EOF) n += c == '\n';
  fseek(g_file, at, SEEK_SET);
  *total = n;
}

TP_API void TP(MVREADOPEN)(char* nc_file) {
  if (g_file) fclose(g_file);
  g_file = fopen(nc_file, "r");
  g_line = 0;
}

/* Reads the header lines (START, TOOL) without consuming the first element. */
static void scan_header(const char* word, char* out, int size) {
  long at;
  char buf[256];
  out[0] = 0;
  if (!g_file) return;
  at = ftell(g_file);
  rewind(g_file);
  while (fgets(buf, sizeof buf, g_file))
    if (strncmp(buf, word, strlen(word)) == 0) {
      snprintf(out, (size_t)size, "%s", buf + strlen(word));
      break;
    }
  fseek(g_file, at, SEEK_SET);
}

TP_API void TP(MVREADTOOL)(int32_t* type, float* d, float radius[2], float* e, float* f, float bottom[2],
                           float side[2], float extra[2], float* h, char name[MV_NAME_SIZE], float* shift,
                           int32_t* pen) {
  char text[256];
  int t = -1;
  float dd = 0, r = 0, hh = 0;
  (void)e, (void)f, (void)bottom, (void)side, (void)extra, (void)shift;
  scan_header("TOOL ", text, sizeof text);
  if (sscanf(text, "%d %f %f %f", &t, &dd, &r, &hh) != 4) t = -1;
  *type = t;
  *d = dd;
  radius[0] = r;
  *h = hh;
  *pen = 3;
  strcpy(name, "path tool");
}

TP_API void TP(MVREADSTARTPOINT)(double point[3]) {
  char text[256];
  double x, y, z;
  scan_header("START ", text, sizeof text);
  if (sscanf(text, "%lf %lf %lf", &x, &y, &z) == 3) point[0] = x, point[1] = y, point[2] = z;
}

#ifndef TP_NO_PATH
TP_API void TP(MVREADPATH)(int32_t* line, int32_t* type, int32_t* user, double end[3], double center[3],
                           int32_t* plane, double* feed, int32_t* user2, int32_t* style, int32_t* more) {
  char buf[256];
  int g, n;
  double x, y, z, i, j, f = 0;
  (void)user, (void)user2;
  *more = 0;
  while (next_line(buf, sizeof buf)) {
    *line = g_line;
    *plane = 17;
    *style = 1;
    *feed = 0;
    if (strncmp(buf, "START", 5) == 0 || strncmp(buf, "TOOL", 4) == 0) continue;
    if (sscanf(buf, "T %d", &n) == 1) {
      *type = MV_PATH_TOOL + n;
      *more = 1;
      return;
    }
    if (sscanf(buf, "RAW %d", &n) == 1) {
      *type = n;
      *more = 1;
      return;
    }
    if (sscanf(buf, "G%d %lf %lf %lf", &g, &x, &y, &z) != 4) continue;
    end[0] = x, end[1] = y, end[2] = z;
    if (g == 2 || g == 3) {
      if (sscanf(buf, "G%d %lf %lf %lf %lf %lf %lf", &g, &x, &y, &z, &i, &j, &f) != 7) continue;
      center[0] = i, center[1] = j, center[2] = z;
    } else if (g == 1) {
      sscanf(buf, "G%d %lf %lf %lf %lf", &g, &x, &y, &z, &f);
    }
    *type = g;
    *feed = f;
    *more = 1;
    return;
  }
}
#endif

TP_API void TP(MVREADCLOSE)(void) {
  if (g_file) fclose(g_file);
  g_file = NULL;
}
