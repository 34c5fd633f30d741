/*
 * Turns a shared counter into per mille and reports it to a dialog or a window title through
 * g_progress_sink. progress_open resets the state and fixes the scale, progress_update reads the
 * counter and decides whether to show anything, and progress_close makes later updates do nothing.
 * Just the counter is atomic, so open, update and close must not run at the same time as one
 * another.
 */
#include "common/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

ProgressSink g_progress_sink;
ProgressState g_progress;

std::function<long long()> g_progress_clock = [] {
  using namespace std::chrono;
  return static_cast<long long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};

std::string progress_title(const std::string& caption, int permille) {
  char value[32];
  std::snprintf(value, sizeof value, ":%5.1f%c", permille * 0.1, '%');
  return caption + value;
}

unsigned progress_file_total(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A size that can't be read counts as 1, and one beyond 32 bits is capped so that the total does
  // not wrap.
  if (ec || size < 2) return 1;
  return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(size);
}

void progress_open(unsigned count, bool title_mode, const std::string& name, const std::string& caption) {
  ProgressState& p = g_progress;
  p.total = count < 2 ? 1 : count;
  p.factor = 1000.0 / p.total;
  p.counter.store(0);
  p.first_shown = false;
  p.permille = 0;
  p.last = 0;
  p.open = true;
  p.title_mode = title_mode;
  p.caption = title_mode && !name.empty() ? name : caption;
  if (title_mode) {
    if (g_progress_sink.set_title) g_progress_sink.set_title(p.caption);
    p.calls = 0;
    p.interval = 1;
    p.clock_ms = g_progress_clock();
  } else if (g_progress_sink.open_dialog) {
    g_progress_sink.open_dialog(p.caption);
  }
}

void progress_update() {
  ProgressState& p = g_progress;
  if (!p.open) return;
  p.permille = static_cast<int>(std::floor(progress_get() * p.factor + 0.5));
  if (!p.title_mode) {
    if (p.permille == 0 && !p.first_shown) {
      p.first_shown = true;
      if (g_progress_sink.dialog_value) g_progress_sink.dialog_value(0);
    } else if (p.permille > p.last) {
      p.last = p.permille;
      if (g_progress_sink.dialog_value) g_progress_sink.dialog_value(p.permille);
    }
    return;
  }
  if (p.permille == 0 && !p.first_shown) {
    p.first_shown = true;
    if (g_progress_sink.set_title) g_progress_sink.set_title(progress_title(p.caption, 0));
    return;
  }
  if (p.permille <= p.last) return;
  p.calls += 1;
  // calls counts updates that raised the value, and the jump is measured from the previous such
  // update, not from the last title shown.
  if (p.calls >= p.interval || p.permille - p.last > 200 || p.permille >= 1000) {
    if (g_progress_sink.set_title) g_progress_sink.set_title(progress_title(p.caption, p.permille));
    p.calls = 0;
    const long long now = g_progress_clock();
    const long long elapsed = std::max(now - p.clock_ms, 1LL);
    // Scales the interval towards one title per 700 ms: 1 call in 35 ms gives 20, so the next
    // title normally waits for 20 rising updates. elapsed is at least 1, which prevents a division
    // by zero.
    const long long next = static_cast<long long>(p.interval) * 700 / elapsed;
    p.interval = next < 1 ? 1 : (next > 1000000 ? 1000000 : static_cast<int>(next));
    p.clock_ms = now;
  }
  p.last = p.permille;
}

void progress_close() {
  ProgressState& p = g_progress;
  if (!p.open) return;
  p.open = false;
  if (!p.title_mode && g_progress_sink.close_dialog) g_progress_sink.close_dialog();
}
