#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/tool_tables.h"
#include "platform/qt/canvas.h"

// What the tool window shows, as plain functions over the tool tables: the name of a tool, the parameter
// panel, the sketch of a tool with its holder, the strip of eleven pockets around the browsed one, the
// window's layout and the browsing rules. Nothing here changes the current tool: the strip's sketches are
// made from the pocket records, so painting during a run leaves the run's tool alone.

inline constexpr int kStripCells = 11;
inline constexpr int kStripCentre = 5;

struct ToolWindowState {
  int browsed = 1;      // the pocket in the strip's centre ("Ready")
  int sketch_mode = 0;  // fit of the current-tool sketch: 0 holder, 1 stick-out, 2 the cutting part
  int press = 0;        // 1 ">>" held, -1 "<<" held, 0 none
  int ticks = 0;        // repeat ticks of a held arrow button
};
extern ToolWindowState g_tool_window;

// Back to the start values (a tool file was read, tests).
void tool_window_state_reset();

struct ToolWindowLayout {
  CanvasRect sketch;             // the current tool's area
  CanvasRect cell[kStripCells];  // strip cell i shows pocket browsed + i - 5
  CanvasRect forward, backward;  // ">>" and "<<"
  int number_width = 0;          // width of the pocket-number cell
};

// The layout of a client area of width w and height h.
ToolWindowLayout tool_window_layout(int w, int h);

// Where the window of width w and height h (its frame) goes: its top-left corner just below the owner's frame
// (left aligned), moved as little as needed to lie on the screen's available area; a window larger than the
// area keeps its top-left corner on it.
CanvasPoint tool_window_position(const CanvasRect& owner, int w, int h, const CanvasRect& available);

// Pocket p wrapped into 1..largest; 0 when largest is below 1.
int tool_pocket_wrap(int p, int largest);

// The pockets of the strip around the browsed pocket (all 0 for a largest pocket number below 1).
void tool_strip_pockets(int browsed, int largest, int out[kStripCells]);

// The name a tool is shown by: its own, else the name of its type; "No Tool" for an undefined record.
std::string tool_type_name(const ToolRecord& tool);

// The parameter label of index 0..23 (0..18 from the message file's table, 19..23 the T-slot cutter's).
std::string tool_param_label(int index);

// The window title for the pocket (the current tool's: holder note, tool file, move pitch).
std::string tool_window_title(int pocket);

// One step of the browsed pocket (+1 or -1, wrapping). Outside a run the browsed pocket becomes the
// pending tool number of the program; a run keeps its own.
void tool_window_step(int direction);

// The steps of "1-st" towards pocket 1, the shorter way round: +1 or -1, or 0 at pocket 1.
int tool_window_first_direction();

// The parameter panel of a pocket into area (cleared first).
void tool_draw_info(Canvas& c, const CanvasRect& area, int pocket);

// One line of a sketch: (radius, height) points in mm, heights up from the tool tip, the right half.
using SketchStroke = std::vector<std::pair<double, double>>;

// The outline of a tool from its records (tool_select is never called): the bottom (a flat tip, a cone or
// the oval's ellipse), the corner (a convex arc between the bottom and side angles, or a concave one), the
// side (a taper, the oval's corner, or the radius tool's full circle), the flute top, the neck and the shank
// up to top (mm). Consecutive equal points are dropped.
std::vector<SketchStroke> tool_sketch_outline(const ToolRecord& tool, const ToolLengthRecord& length,
                                              double top);

// A stroke in the sketch's pixels, the tool axis at axis_x and its tip on base_y (y grows downwards): on the
// right side, or mirrored on the left side last point first.
void tool_sketch_polyline_right(Canvas& c, const SketchStroke& stroke, int axis_x, int base_y, double scale,
                                const CanvasPen& pen);
void tool_sketch_polyline_left(Canvas& c, const SketchStroke& stroke, int axis_x, int base_y, double scale,
                               const CanvasPen& pen);

// The sketch of a pocket's tool and holder in r: skipped for a rectangle under 10 pixels or a tool of no
// size. fit_mode as ToolWindowState::sketch_mode (the strip's cells use 0).
void tool_draw_sketch(Canvas& c, const CanvasRect& r, int pocket, int fit_mode);

// The window: mode 1 the current tool's area, 2 the strip, 3 both.
void tool_draw_magazine(Canvas& c, const ToolWindowLayout& layout, int mode);
