#include "shell/window/view_overlays.h"

#include <algorithm>
#include <iterator>

#include <QMetaObject>
#include <QRect>

#include "common/settings.h"
#include "common/tool_display_model.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "display/panels.h"
#include "display/path_overlay.h"
#include "display/render.h"
#include "display/shade_ramps.h"
#include "display/tool_overlay.h"
#include "display/view_setup.h"
#include "nc/nc_state.h"
#include "shell/actions/def_watch.h"
#include "shell/actions/nc_selection.h"
#include "shell/plugins/plugin_host.h"
#include "shell/run/run_controller.h"
#include "shell/window/main_window.h"
#include "shell/window/panel_exchange.h"
#include "shell/window/panel_refresh.h"
#include "shell/window/tool_window.h"
#include "shell/window/tool_window_model.h"
#include "workpiece/work_grid.h"

namespace {

MainWindow* g_window = nullptr;
int g_stops_paused = 0;  // the paused state the stop cells were last drawn for

QRect to_qrect(const CanvasRect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

CanvasRect cell_rect(int id) {
  return g_panel_layout.cell[id];
}

// Draws onto the window's client picture with the panel font and shows the area afterwards.
template <typename F>
void draw_on_window(F&& draw) {
  if (!g_window || g_window->no_display()) return;
  ImageCanvas c(g_window->surface());
  c.set_font(g_window->status_font());
  const CanvasRect r = draw(c);
  if (!r.empty()) g_window->show_surface(to_qrect(r));
}

CanvasRect axis_cells_rect() {
  return canvas_unite(cell_rect(kCellAxisLetter), cell_rect(kCellAxisValue + 2));
}

void panel_part(int part) {
  draw_on_window([part](Canvas& c) -> CanvasRect {
    switch (part) {
      case kPanelStatus:
        panel_draw_status_line(c);
        return canvas_unite(cell_rect(kCellStatusLabel),
                            CanvasRect{kPanelWidth, 0, c.width(), kStatusHeight});
      case kPanelStops:
        // A run that waits for an outside party leaves GO and ESC as they are.
        panel_draw_stop_cells(c, g_run.waiting ? -1 : g_run.pause_blink);
        g_stops_paused = g_nc_state.in.run_paused;
        return canvas_unite(cell_rect(kCellStopM01), cell_rect(kCellEsc));
      case kPanelAxes:
        panel_draw_axis_cells(c);
        panel_show_axes(c, 1);
        return axis_cells_rect();
      case kPanelMeasure:
        panel_draw_measure_axis_cells(c);
        panel_show_point(c);
        panel_show_measure(c);
        return canvas_unite(cell_rect(kCellMeasureLabel), cell_rect(kCellMeasureValue + kMeasureRadius3));
      case kPanelGoPane:
        panel_show_go_pane(c, g_panel_state.go_pane);
        return cell_rect(kCellGo);
      case kPanelWork:
        panel_show_work_extents(c);
        return canvas_unite(cell_rect(kCellWorkLabel), cell_rect(kCellWorkValue + kPanelWorkRows - 1));
      default:
        panel_exchange_offers();
        panel_draw(c);
        return panel_bounds();
    }
  });
}

bool meets(const CanvasRect& a, const CanvasRect& b) {
  return !a.empty() && !b.empty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

// A copy from the back buffer over the axis icon or the origin axes draws them again.
void touch_up_icon(const CanvasRect& r) {
  if (!meets(r, g_path_overlay.drawn)) return;
  draw_on_window([](Canvas& c) {
    view_draw_axis_icon(c);
    return g_path_overlay.drawn;
  });
}

void paint(QImage& back, QImage& surface) {
  ImageCanvas c(surface);
  c.set_font(g_window->status_font());
  panel_layout_set_client(surface.width(), surface.height());
  const bool panel = !g_view_state.reproject || g_view_state.window_restored;
  if (panel) {
    panel_exchange_offers();
    panel_draw(c);
    g_stops_paused = g_nc_state.in.run_paused;
  }
  view_paint(back, c, false);
  tool_overlay_forget();
  if (tool_overlay_active()) {
    tool_mesh_project(g_nc_state.control_point);
    tool_draw(c);
  }
  view_draw_axis_icon(c);
}

void tool_moved_to(const double point[3]) {
  draw_on_window([point](Canvas& c) {
    CanvasRect r = view_move_tool(c, g_window->back_buffer(), point);
    if (meets(r, g_path_overlay.drawn)) {
      view_draw_axis_icon(c);
      r = canvas_unite(r, g_path_overlay.drawn);
    }
    if (run_mode_follows_steps(g_run.mode) || g_run.mode == RunMode::idle) {
      panel_show_axes(c, 1);
      r = canvas_unite(r, axis_cells_rect());
    }
    return r;
  });
}

void tool_moved() {
  tool_moved_to(g_nc_state.control_point);
}

// The pens of the program's path reader when it supplies path colours: the colour of the element's path style
// (style 0 when the reader supplied fewer colours); null for the built-in reader or a reader without colours.
const CanvasPen* reader_path_pens() {
  static CanvasPen pens[3];
  const int slot = g_nc_selection.reader;
  if (!plugin_slot_loaded(kPluginReader, slot)) return nullptr;
  const PluginSlot& reader = g_plugins.family[kPluginReader][slot];
  const int count = std::min(reader.color_count, static_cast<int>(std::size(reader.colors)));
  if (count <= 0) return nullptr;
  int style = g_nc_state.path_element.style;
  if (style < 0 || style >= count) style = 0;
  view_make_path_pens(pens, reader.colors[style]);
  return pens;
}

void draw_path() {
  const RunMode mode = g_run.mode;
  const DisplayPens& p = g_display_pens;
  const CanvasPen* pens = nullptr;
  // The cutting and tool-tip paths of a path reader's program are drawn in the reader's colours; the
  // command-point path keeps its own pens.
  if (mode == RunMode::tip_path) {
    pens = p.top_path;
  } else if (mode == RunMode::point_path) {
    pens = p.control_path;
  } else if ((run_mode_follows_steps(mode) && g_settings.path_start) ||
             (mode == RunMode::result && g_settings.path_result)) {
    pens = p.cut_path;
  }
  if (!pens) return;
  if (mode != RunMode::point_path) {
    if (const CanvasPen* reader = reader_path_pens()) pens = reader;
  }
  g_path_overlay.point_path = mode == RunMode::point_path ? 1 : 0;
  g_path_overlay.show_points = g_settings.construction_point;
  draw_on_window([pens](Canvas& c) { return view_draw_move_path(c, pens[0], pens[1], pens[2]); });
}

void nc_pane(int, const std::string&) {
  g_panel_state.status_mode = kStatusRunning;
  panel_part(kPanelStatus);
  // The control point of the block before, also while the tool is not drawn; GO and ESC blank again once a
  // paused run goes on.
  panel_part(kPanelAxes);
  if (g_stops_paused != g_nc_state.in.run_paused) panel_part(kPanelStops);
}

// The current tool's display model follows every tool that becomes current.
void tool_redraw(int pocket) {
  view_make_tool_top_pen(g_current_tool.pen);
  ArborRecord holder;
  if (tool_pocket_valid(pocket)) holder = g_tool_tables.arbors[pocket];
  tool_mesh_build(holder, g_work_grid.allocated ? g_work_grid.pitch : 0.0);
  // The tool window follows once the selection is complete (the caller may set the current pocket after).
  if (g_window)
    QMetaObject::invokeMethod(
        g_window, [] { tool_window_refresh(); }, Qt::QueuedConnection);
}

}  // namespace

void view_overlay_present(MainWindow* window, const CanvasRect& r) {
  if (r.empty()) return;
  if (tool_overlay_active() && run_mode_follows_steps(g_run.mode)) {
    // The tool's next move copies the area together with its own.
    tool_overlay_merge(r);
    return;
  }
  window->present(to_qrect(r));
  touch_up_icon(r);
}

void view_overlays_install(MainWindow* window) {
  if (window->no_display()) return;
  g_window = window;
  g_panel_state.font = window->status_font();
  g_path_overlay.show_axes = g_settings.basic_axis;
  tool_mesh_alloc();
  g_tool_redraw_hook = tool_redraw;
  if (tool_pocket_valid(g_tool_tables.cur_pocket)) tool_redraw(g_tool_tables.cur_pocket);
  if (!g_nc_state.in.nc_path.empty()) g_panel_state.status_mode = kStatusSelected;
  g_main_window_hooks.paint_view = paint;
  g_panel_refresh_view = panel_part;
  g_run_ui.tool_moved = tool_moved;
  g_run_ui.tool_at = tool_moved_to;
  g_run_ui.draw_path = draw_path;
  g_run_ui.nc_pane = nc_pane;
  g_ttl_read_hook = [] {
    tool_window_state_reset();
    tool_window_refresh();
  };
  // The definition watch repaints the tool window and the drawn tool after it read a file.
  g_def_watch_host.tool_window = tool_window_refresh;
  g_def_watch_host.tool_moved = [] {
    if (g_work_grid.work_state > 0 && g_settings.tool_display) tool_moved();
  };
  tool_window_create();
}
