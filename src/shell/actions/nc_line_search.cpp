/*
 * Finds a numbered line and its byte offset by reading a program file from the start and counting
 * line feeds. A separate search through the interpreter's levels gives the subprogram file that
 * negative line numbers refer to.
 */
#include "shell/actions/nc_line_search.h"

#include <cstdio>
#include <cstdlib>

#include "common/paths.h"
#include "nc/nc_state.h"

NcLineHit nc_line_search(const std::string& main_path, const std::string& subprogram_path, int line) {
  NcLineHit hit;
  hit.text = "not found";
  if (line == 0) return hit;
  const std::string& path = line > 0 ? main_path : subprogram_path;
  // Widening before llabs keeps the most negative int representable as a positive number.
  const long long want = std::llabs(static_cast<long long>(line));
  if (path.empty()) return hit;
  std::FILE* f = std::fopen(path_to_native(path).c_str(), "rb");
  if (!f) return hit;
  std::string current;
  long long number = 0, offset = 0, start = 0;
  bool at_end = false;
  while (!at_end) {
    const int c = std::fgetc(f);
    if (c == EOF) {
      at_end = true;
      if (current.empty() && offset == start) break;
    } else {
      ++offset;
      if (c != '\n') {
        current.push_back(static_cast<char>(c));
        continue;
      }
    }
    ++number;
    if (number == want) {
      while (!current.empty() && (current.back() == '\r' || current.back() == '\n')) current.pop_back();
      hit.found = true;
      hit.text = current;
      hit.offset = start;
      break;
    }
    current.clear();
    start = offset;
  }
  std::fclose(f);
  return hit;
}

std::string nc_subprogram_search_path() {
  const NcLineInput& in = g_nc_state.in;
  for (int k = 4; k >= 1; --k) {
    const std::string& name = in.levels[k].name;
    if (name.empty()) continue;
    if (name.front() == '/' || in.nc_folder.empty()) return name;
    return in.nc_folder + name;
  }
  return {};
}
