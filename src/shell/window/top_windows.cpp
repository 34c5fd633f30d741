/*
 * Counts the visible entries of Qt's top-level window list; an own without a window handle
 * excludes nothing.
 */
#include "shell/window/top_windows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

int env_count_top_windows(const QWidget* own) {
  const QWindow* mine = own ? own->windowHandle() : nullptr;
  int n = 0;
  for (const QWindow* w : QGuiApplication::topLevelWindows())
    if (w != mine && w->isVisible()) ++n;
  return n;
}
