#pragma once

#include <QImage>
#include <QRect>

// The view as the clipboard copy, the quick image, the print and the image save take it: the view rectangle
// of the back buffer with the tool (when it is shown) at the control point and the axis icon drawn into it.
// The back buffer and what is recorded of the tool and icon on the window stay as they are.
QImage view_picture_with_overlays(const QImage& back, const QRect& view, const double control_point[3]);
