#pragma once

#include <string>

class Canvas;

// "STL CHECK": every facet of an STL file drawn over the view as a closed red 1-pixel outline, the vertices
// turned by the load rotation when it is on and projected relative to the grid origin. pump (optional) runs
// once per facet. Returns the number of facets drawn (0 when the file is not a readable STL).
int stl_draw_wire(Canvas& canvas, const std::string& path, void (*pump)() = nullptr);
