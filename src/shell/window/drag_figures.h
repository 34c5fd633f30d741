#pragma once

#include <QImage>

struct DiffMeasure;

// Figures drawn over the window's picture (not into the back buffer) while the mouse works the view.

// The workpiece bounding box: the grid's corners at base Z and at top Z, red dotted, 2 pixels wide.
void overlay_work_box(QImage& surface);
// The light direction from the rotation centre, red dotted, 2 pixels wide when wide is 2, else 1.
void overlay_light_indicator(QImage& surface, int wide);
// The zoom box being dragged.
void overlay_zoom_box(QImage& surface, int x0, int y0, int x1, int y1);
// A red cross of +-2 pixels at a picked point.
void overlay_cross(QImage& surface, int x, int y);
// The gap to the basic model at a picked point (X, Y from the grid origin): a line to the model point in the
// plus (gap > 0) or minus colour and one to the nearest model point.
void overlay_gap(QImage& surface, const double point[3], const DiffMeasure& d);
