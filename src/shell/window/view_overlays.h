#pragma once

#include "platform/qt/canvas.h"

class MainWindow;

// What the main window draws over the view and around it: the side panel and status line, the tool, the path
// of the run and the axis icon. Installs the paint hook, the run's tool, path and status-line hooks, the
// panel redraws and the tool display model (none of it in runs without display).
void view_overlays_install(MainWindow* window);

// A part of the back buffer that the run's partial redraw changed: shown at once, or, while the tool is drawn
// and follows the run, kept with the tool's area for its next move.
void view_overlay_present(MainWindow* window, const CanvasRect& r);
