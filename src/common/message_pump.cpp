/*
 * Lets long loops hand time to the window system at a limited rate and tells the shell when such
 * loops begin and end. g_pump holds the shared state, while the hooks do the toolkit's work; an
 * unset hook is skipped.
 */
#include "common/message_pump.h"

#include "platform/os_info.h"

PumpState g_pump;
std::function<void(bool dispatch)> g_pump_hook;
std::function<long long()> g_pump_clock = clock_ms;
std::function<void()> g_long_loop_begin_hook;
std::function<void()> g_long_loop_end_hook;
std::function<bool(const std::string& text, const std::string& caption)> g_ask_yes_no_hook;

void ui_pump_messages() {
  if (!g_pump.enabled || !kOsPumpAvailable) return;
  const long long now = g_pump_clock();
  const long long since = now - g_pump.last_ms;
  if (since >= 0 && since < kPumpIntervalMs) return;
  // The time is stored before the hook runs, so a pump call made from within it normally returns
  // at once.
  g_pump.last_ms = now;
  if (g_pump_hook) g_pump_hook(kOsPumpMayDispatch && g_pump.dispatch != 0);
}

UiLongLoop::UiLongLoop() {
  // Only the change from 0 to 1 calls the hook, so nested loops count without announcing
  // themselves again.
  if (g_pump.loop_depth++ == 0 && g_long_loop_begin_hook) g_long_loop_begin_hook();
}

UiLongLoop::~UiLongLoop() {
  if (--g_pump.loop_depth == 0 && g_long_loop_end_hook) g_long_loop_end_hook();
}

bool ui_long_loop_active() {
  return g_pump.loop_depth > 0;
}

int ui_ask_detail_display() {
  switch (g_pump.display_guidance) {
    case 2:
      return 1;
    case 1: {
      if (!g_ask_yes_no_hook) return 0;
      const bool yes = g_english
                           ? g_ask_yes_no_hook("Detail Display?", "Skip Displaying")
                           : g_ask_yes_no_hook("精度を上げても良いですか？", "現在表示が間引かれています");
      return yes ? 1 : 0;
    }
    default:
      return 0;
  }
}

void message_pump_reset() {
  g_pump = PumpState{};
  g_pump_hook = nullptr;
  g_pump_clock = clock_ms;
  g_long_loop_begin_hook = nullptr;
  g_long_loop_end_hook = nullptr;
  g_ask_yes_no_hook = nullptr;
}
