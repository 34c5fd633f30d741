#pragma once

#include <atomic>
#include <functional>
#include <string>

// The one progress display of long operations (a run, the NC check, loading STL data, the workpiece offset):
// a small dialog over the view, or in runs that show nothing the main window's title "%s:%5.1f%c". The
// operation advances a counter (also from worker threads); the display shows it in per mille of a total
// fixed when it opens.

// Where the display goes; installed by the shell.
struct ProgressSink {
  std::function<void(const std::string& caption)> open_dialog;  // show the dialog with this title
  std::function<void(int permille)> dialog_value;               // bar and "%5.1f%" text
  std::function<void()> close_dialog;
  std::function<void(const std::string& title)> set_title;  // no-display runs: the main window's title
};
extern ProgressSink g_progress_sink;

struct ProgressState {
  std::atomic<unsigned> counter{0};
  unsigned total = 1;
  double factor = 1000.0;
  int permille = 0;
  int last = 0;
  bool first_shown = false;
  bool open = false;
  bool title_mode = false;  // no-display: progress in the window title
  std::string caption;
  int calls = 0;
  int interval = 1;
  long long clock_ms = 0;
};
extern ProgressState g_progress;

// Opens the display with a total of count (below 2 counts as 1). title_mode: the run shows nothing, the
// caption is name when set (else the caption by language) and the title becomes the caption.
void progress_open(unsigned count, bool title_mode, const std::string& name, const std::string& caption);

// The total for a file: its size in bytes (below 2 counts as 1).
unsigned progress_file_total(const std::string& path);

inline void progress_add(unsigned n) {
  g_progress.counter.fetch_add(n, std::memory_order_relaxed);
}
inline void progress_increment() {
  progress_add(1);
}
inline unsigned progress_get() {
  return g_progress.counter.load(std::memory_order_relaxed);
}

// Shows the current state: the dialog when the value grew; the title at most about once per 700 ms (always
// at 0, on a jump of more than 200 per mille and at 1000).
void progress_update();

// Closes the dialog (the title of a no-display run stays as it is).
void progress_close();

// The title text "caption:  12.5%" for a value in per mille.
std::string progress_title(const std::string& caption, int permille);

// Clock used for the title throttle (tests replace it).
extern std::function<long long()> g_progress_clock;
