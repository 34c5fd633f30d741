#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP: the handler raises the abort request that the abort key raises (a run that is
// under way ends as if aborted) and wakes the event loop through a pipe; from the event loop the main window
// is then closed as a user would close it (during a long loop: after the loop has ended), so that the program
// ends normally.
class AppSignals : public QObject {
  Q_OBJECT
 public:
  AppSignals();
  ~AppSignals() override;
  // True when the handlers are in place.
  bool installed() const { return notifier_ != nullptr; }

 private:
  void woken();
  QSocketNotifier* notifier_ = nullptr;
};
