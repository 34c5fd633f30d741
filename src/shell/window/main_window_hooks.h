#pragma once

#include <functional>

class QImage;
class QRect;

// Life-cycle hooks that later parts of the shell install; unset ones do nothing.
struct MainWindowHooks {
  // Paints the client picture: the view from the back buffer, panels, tool. Unset: the view alone
  // (view_paint).
  std::function<void(QImage& back_buffer, QImage& surface)> paint_view;
  // The view rectangle changed size (after the screen centre followed it): refit and the resize redraw.
  std::function<void(const QRect& view)> view_resized;
  // The window was restored from minimised at its old size.
  std::function<void()> restored;
  // The window moved or changed size (dock the companion windows).
  std::function<void()> dock_companions;
};
extern MainWindowHooks g_main_window_hooks;
