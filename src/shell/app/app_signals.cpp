/*
 * Turns a signal into an ordinary event: the handler writes one byte to a pipe, and a socket
 * notifier on the read end calls woken from the event loop, where closing a window is allowed. The
 * constructor makes the pipe before it sets the handlers; the destructor restores the default
 * actions before it closes the pipe.
 */
#include "shell/app/app_signals.h"
#include "shell/app/signal_name.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/key_state.h"
#include "shell/window/main_window.h"

namespace {

int g_signal_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void app_on_signal(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  g_last_signal = signal;
  key_state_raise_abort();
  if (g_signal_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signal_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

AppSignals::AppSignals() {
  // Non-blocking, so that a full pipe cannot hang the handler and the read loop in woken ends once
  // the pipe is empty.
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &AppSignals::woken);
  struct sigaction sa {};
  sa.sa_handler = app_on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (const int signal : kSignals) sigaction(signal, &sa, nullptr);
}

AppSignals::~AppSignals() {
  if (!notifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &sa, nullptr);
  delete notifier_;
  notifier_ = nullptr;
  close(g_signal_pipe[0]);
  close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

void AppSignals::woken() {
  char bytes[64];
  while (read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
  // A close during a long loop becomes the abort already raised, and the close follows the loop's end.
  if (g_main_window) g_main_window->close();
}
