/*
 * Paints temporary figures onto the image the caller passes in. Each figure opens its own painter
 * and clips to the view rectangle, so nothing spills outside the view. The box, light and gap
 * figures start from model coordinates and go through the current view projection, while the zoom
 * box and the cross take pixel positions directly.
 */
#include "shell/window/drag_figures.h"

#include <QPainter>
#include <QPen>

#include "display/view_setup.h"
#include "workpiece/grid_projection.h"
#include "workpiece/work_difference.h"
#include "workpiece/work_grid.h"

namespace {

QPoint project(double x, double y, double z) {
  std::int32_t sx = 0, sy = 0;
  view_project_int(x, y, z, sx, sy);
  return QPoint(sx, sy);
}

// The right and bottom limits are exclusive: left 0 and right 800 give columns 0 to 799.
QRect view_rect() {
  const ViewState& v = g_view_state;
  return QRect(v.rect_left, v.rect_top, v.rect_right - v.rect_left, v.rect_bottom - v.rect_top);
}

QPen dotted_red(int width) {
  QPen pen(QColor(255, 0, 0), width, Qt::DotLine);
  return pen;
}

}  // namespace

// X and Y count from the grid origin, Z is absolute: work_min[0] 10 and work_max[0] 110 give
// corners at X 0 and 100. Without a workpiece nothing is drawn.
void overlay_work_box(QImage& surface) {
  const WorkGrid& g = g_work_grid;
  if (g.work_state == 0) return;
  const double w = g.work_max[0] - g.work_min[0], h = g.work_max[1] - g.work_min[1];
  const double z[2] = {g.base_z, g.work_max[2]};
  QPainter p(&surface);
  p.setClipRect(view_rect());
  p.setPen(dotted_red(2));
  // One closed outline per height, the fifth point repeating the first; equal indices lie above
  // each other, which gives the four upright edges.
  QPoint c[2][5];
  for (int k = 0; k < 2; ++k) {
    c[k][0] = project(0, 0, z[k]);
    c[k][1] = project(w, 0, z[k]);
    c[k][2] = project(w, h, z[k]);
    c[k][3] = project(0, h, z[k]);
    c[k][4] = c[k][0];
    p.drawPolyline(c[k], 5);
  }
  for (int i = 0; i < 4; ++i) p.drawLine(c[0][i], c[1][i]);
}

void overlay_light_indicator(QImage& surface, int wide) {
  const ViewState& v = g_view_state;
  const double zoom = g_view_projection.zoom > 0.0 ? g_view_projection.zoom : 1.0;
  // Half the view height in model units, so the line keeps its screen size at any zoom: 600 pixels
  // at zoom 2 give 150, and the line runs from 50 to 150 times the light vector. A zoom of 0 or
  // less counts as 1 to keep the division valid.
  const double l = (v.rect_bottom - v.rect_top) / zoom / 2.0;
  const double* c = g_view_projection.center;
  const double* L = g_light.vector;
  QPainter p(&surface);
  p.setClipRect(view_rect());
  p.setPen(dotted_red(wide == 2 ? 2 : 1));
  p.drawLine(project(c[0] + l / 3 * L[0], c[1] + l / 3 * L[1], c[2] + l / 3 * L[2]),
             project(c[0] + l * L[0], c[1] + l * L[1], c[2] + l * L[2]));
}

void overlay_zoom_box(QImage& surface, int x0, int y0, int x1, int y1) {
  QPainter p(&surface);
  p.setClipRect(view_rect());
  p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
  const QPoint pts[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  p.drawPolyline(pts, 5);
}

void overlay_cross(QImage& surface, int x, int y) {
  QPainter p(&surface);
  p.setClipRect(view_rect());
  p.setPen(QPen(QColor(255, 0, 0), 1));
  p.drawLine(x - 2, y, x + 2, y);
  p.drawLine(x, y - 2, x, y + 2);
}

void overlay_gap(QImage& surface, const double point[3], const DiffMeasure& d) {
  // A gap of exactly 0 also leaves out the line to the nearest point.
  if (d.gap == 0.0) return;
  QPainter p(&surface);
  p.setClipRect(view_rect());
  p.setPen(QPen(d.gap > 0.0 ? QColor(0, 160, 255) : QColor(255, 0, 160), 1));
  const QPoint here = project(point[0], point[1], point[2]);
  p.drawLine(here, project(d.model_point[0], d.model_point[1], d.model_point[2]));
  if (d.distance != 0.0)
    p.drawLine(here, project(d.nearest_point[0], d.nearest_point[1], d.nearest_point[2]));
}
