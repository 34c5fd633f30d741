#pragma once

// One element of a path-reader plug-in's path, as the plug-in delivered it.
struct PathReaderElement {
  int line = 0;  // line number; 0: one more than the previous element
  int type = 0;  // 0 rapid, 1 line, 2 clockwise arc, 3 counter-clockwise arc; above 999 tool type - 1000
  int user = 0;  // not used by the interpreter
  double end[3] = {0, 0, 0};
  double center[3] = {0, 0, 0};
  int plane = 17;
  double feed = 0;  // mm/min; 0 keeps the modal feed
  int user2 = 0;
  int style = 0;  // path style 0..9
  int more = 0;   // 0: the path has ended
};
