#pragma once

#include <functional>

// The batch driver: carries out the command line's request once the main window exists (timer 7), with the
// same commands a user would choose, in a fixed order, and ends the program where the request says so.

struct BatchHost {
  std::function<void()> close_program;  // destroys the main window: the program ends
  std::function<void()> wait_run_end;   // serves events while a run pauses or waits, until it has ended
};
extern BatchHost g_batch_host;

// Carries out g_batch; each field is cleared as it is carried out.
void batch_run();
