#pragma once

#include <functional>
#include <string>

#include "common/language.h"

// The message pump of long loops. A run, the workpiece offset, an STL import and other long loops execute
// inside one command on the UI thread; they call ui_pump_messages often, and it lets the window system in
// about every kPumpIntervalMs of loop time: the window keeps painting and the run keys (abort, stop, TAB)
// are seen, while user input that would start other commands is swallowed and pending timers do not fire.
// The toolkit side is installed by the shell as a hook, so that every layer may call the pump.

constexpr long long kPumpIntervalMs = 30;

struct PumpState {
  long long last_ms = 0;     // clock of the last pump
  int enabled = 0;           // pumping allowed (set by the main window unless the run shows nothing)
  int dispatch = 1;          // events other than the window's own may be delivered ("IME VERSION" not "OLD")
  int display_guidance = 2;  // "DISPLAY GUIDANCE": 0 never, 1 ask, 2 always redraw in detail
  int loop_depth = 0;        // long loops under way (UiLongLoop)
};
extern PumpState g_pump;

// The toolkit's pump: handle the pending events once (dispatch as g_pump.dispatch says).
extern std::function<void(bool dispatch)> g_pump_hook;
// The clock the pump reads (clock_ms; tests replace it).
extern std::function<long long()> g_pump_clock;

// Pumps when enabled and at least kPumpIntervalMs have passed since the last pump (or the clock went back).
void ui_pump_messages();

// Marks a long loop while it lives: the shell's event filter swallows user input and latches the run keys;
// the outermost loop forgets keys pressed before it began. Hooks: begin and end of the outermost loop.
extern std::function<void()> g_long_loop_begin_hook;
extern std::function<void()> g_long_loop_end_hook;
class UiLongLoop {
 public:
  UiLongLoop();
  ~UiLongLoop();
  UiLongLoop(const UiLongLoop&) = delete;
  UiLongLoop& operator=(const UiLongLoop&) = delete;
};
bool ui_long_loop_active();

// Asks a Yes/No question (text, caption) owned by the main window; installed by the shell. Unset, or in runs
// that show nothing, the answer is No.
extern std::function<bool(const std::string& text, const std::string& caption)> g_ask_yes_no_hook;

// Whether a thinned display may be redrawn in full detail: "DISPLAY GUIDANCE" 2 yes, 0 no, 1 asks
// "Detail Display?" (caption "Skip Displaying") or its Japanese pair. 1 yes, 0 no.
int ui_ask_detail_display();

// Back to the initial state, hooks removed (tests).
void message_pump_reset();
