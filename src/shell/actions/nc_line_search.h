#pragma once

#include <string>

// The NC line that cut a picked point, read from the program file with its own file handle (a paused run's
// file is never touched).

struct NcLineHit {
  bool found = false;
  std::string text;      // the line without its CR/LF, or "not found"
  long long offset = 0;  // bytes before the line (the editor jump offset)
};

// Line |line| of main_path (line > 0) or of subprogram_path (line < 0, a subprogram's own line). Lines are
// read whole, whatever their length.
NcLineHit nc_line_search(const std::string& main_path, const std::string& subprogram_path, int line);

// The file of the subprogram whose lines the cells carry: the deepest subprogram level that names one,
// relative names taken in the NC program's folder; "" when none.
std::string nc_subprogram_search_path();
