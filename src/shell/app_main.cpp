/*
 * Shows an empty main window and returns the event loop's status.
 */
#include "shell/app_main.h"

#include <QApplication>
#include <QMainWindow>

int app_main(int argc, char** argv) {
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QMainWindow window;
  window.show();
  (void)argc;
  return app.exec();
}
