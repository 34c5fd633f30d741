/*
 * Picks the offset pair by range tests on c; c = 65 with f = 6 gives a = -3, b = -9.
 */
#include "shell/window/frame_metrics.h"

void ui_frame_metrics(int c, int f, int* a, int* b) {
  auto in = [c](int lo, int hi) { return c >= lo && c < hi; };
  if (in(70, 100) || in(170, 200) || in(270, 300)) {
    *a = 2;
    *b = 7;
  } else if (in(60, 70) || in(160, 170) || in(260, 270)) {
    *a = f > 4 ? 3 - f : 0;
    *b = 3 * *a;
  } else {
    *a = 4 - f;
    *b = 3 * *a;
  }
}
